#pragma once

#include "store/FixityState.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QSqlDatabase;
class StoreConnection;

// The fixity record: for every photo file kept in the photo folders (the normal photo under
// pod/pictures/normal/, the large wallpaper under pod/pictures/lg_wallpaper/), its size and
// SHA-256 when it was kept, so that a later check can tell a file still whole from one cut,
// emptied, lost or changed. It lives in table PodFixity of pod.mdb, beside table POD, which it
// never changes: a file is known by its size and name (the name POD's Pod_Photo gives a day;
// several days naming one file share its record). A store without the table is one from before
// records were kept: it opens and works as ever, and the table is made by the first record or
// check (RecordFixity, PrepareFixityTable); reads treat a missing table as empty.
//
//   PodFixity (Fix_Size INTEGER   0 the normal photo, 1 the large wallpaper,
//              Fix_Name TEXT      the file's name in its folder,
//              Fix_Bytes INTEGER  its size when kept,
//              Fix_Sha256 TEXT    its SHA-256 when kept, 64 lowercase hex digits,
//              Fix_Kept TEXT      when it was kept (or first seen), yyyy-MM-ddTHH:mm:ssZ (UTC),
//              Fix_Origin INTEGER 0 fetched by the program, 1 first seen by a check,
//              Fix_State INTEGER  the file's state when last looked at (FileState),
//              Fix_Checked TEXT   when that was, as Fix_Kept,
//              primary key (Fix_Size, Fix_Name))

enum class FixityOrigin : quint8 {
    Fetched = 0,   // hashed from the bytes as a download worker wrote them
    FirstSeen = 1, // found on disk by a check, without a record (kept before records were kept)
};

struct FixityRecord
{
    PhotoSize size = PhotoSize::Normal;
    QString name;
    qint64 bytes = 0;
    QByteArray sha256; // lowercase hex
    QDateTime kept;    // UTC, whole seconds
    FixityOrigin origin = FixityOrigin::Fetched;
    FileState state = FileState::Whole; // as last looked at
    QDateTime checked;                  // when; the time kept until a check looks

    RecordedFacts facts() const { return {bytes, sha256}; }
    bool operator==(const FixityRecord&) const = default;
};

// A recorded day (row of POD) with the records of its two files, as the view of the whole
// collection and the check read them.
struct DayFixity
{
    QDate day;
    QString photo; // Pod_Photo
    std::optional<FixityRecord> normal;
    std::optional<FixityRecord> large;
};

// The day's state from its records alone, without looking at the disk: a file without a
// record counts as NotRecorded, else its state when last looked at. Quick enough for every day
// of the collection at once.
DayState RecordedDayState(const DayFixity& day);

// What PrepareFixityTable found.
enum class FixityTableHealth {
    Sound,  // the table was there and readable
    Made,   // there was none: made empty (a store from before records were kept, or one whose
            // table was dropped)
    Remade, // it was not the table this program makes (columns, key): dropped and made again
            // empty; or it held rows it cannot read, which were dropped (the others stay)
};

// True when the store has table PodFixity.
bool HasFixityTable(const QSqlDatabase& db);
// Makes the table when missing, and again when damaged, through an open connection. Raises the
// store's errors.
FixityTableHealth PrepareFixityTable(StoreConnection& connection);

// Records a kept file (replacing the record of the same size and name), making the table when
// missing. Opens its own connection unless given one; raises the store's errors.
void RecordFixity(const QString& storePath, const FixityRecord& record);
void RecordFixity(StoreConnection& connection, const FixityRecord& record);
// Several records in one transaction (a check's first-seen files).
void RecordFixities(StoreConnection& connection, const QList<FixityRecord>& records);

// Every record, by size and name; empty when the store has no table. Rows that cannot be read
// are left out. Opens its own connection; raises the store's errors.
QList<FixityRecord> ReadFixityRecords(const QString& storePath);
// The record of one file, nothing when there is none.
std::optional<FixityRecord> ReadFixityRecord(const QString& storePath, PhotoSize size,
                                             const QString& name);

// Every recorded day in date order with the records of its files (one statement). Opens its own
// connection; raises the store's errors.
QList<DayFixity> ReadDayFixity(const QString& storePath);

// A file's state as a check found it, to be kept in its record.
struct FixityMark
{
    PhotoSize size = PhotoSize::Normal;
    QString name;
    FileState state = FileState::Whole;
};
// Notes the states a check found, at `checked`, in one transaction; marks for files without a
// record change nothing.
void MarkFixityStates(StoreConnection& connection, const QList<FixityMark>& marks,
                      const QDateTime& checked);

// The form of Fix_Kept and Fix_Checked.
QString FixityTimeText(const QDateTime& time);
QDateTime FixityTimeFromText(const QString& text);
// True for 64 lowercase hex digits.
bool IsSha256Hex(const QByteArray& text);
