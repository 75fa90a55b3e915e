#pragma once

#include "store/DayTexts.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class QSqlError;

// The file name of the record store in the working folder.
inline const QString DefaultStorePath = QStringLiteral("pod.mdb");

// One connection to the record store, opened just before its statements and closed right
// after (RAII: the destructor closes it). Each open connection has a name of its own, so any
// number may exist at once. open() never creates a missing database file.
class StoreConnection
{
public:
    explicit StoreConnection(QString path = DefaultStorePath);
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    void setPath(const QString& path) { m_path = path; }
    const QString& path() const { return m_path; }
    // How long a statement waits for another connection's lock before it fails with
    // StoreBusyError; counts from the next open(). DefaultBusyWaitMs unless set.
    void setBusyWaitMs(int ms) { m_busyWaitMs = ms; }
    static constexpr int DefaultBusyWaitMs = 1000;

    // Opens the connection; raises StoreEngineError when the file is missing or cannot be
    // opened as a database.
    void open();
    void close();
    bool isOpen() const { return !m_name.isEmpty(); }
    QSqlDatabase database() const;

private:
    QString m_path;
    QString m_name;
    int m_busyWaitMs = DefaultBusyWaitMs;
};

// Raises the right kind of error for a failed statement: StoreProviderError for a statement
// the database refused, StoreBusyError for a store held by another connection past the wait,
// StoreEngineError for any other failure of the file or engine.
[[noreturn]] void ThrowStoreError(const QSqlError& error);
// True when the error is one the database refused (constraint, type, SQL).
bool IsProviderError(const QSqlError& error);
// True when the error says the store is held by another connection (SQLITE_BUSY, SQLITE_LOCKED).
bool IsBusyError(const QSqlError& error);

// The journal the store at `path` keeps, chosen once at start: "wal" on a local file system,
// where readers never hold up a writer nor a writer a reader; "delete" (the rollback journal) on
// a network file system, where SQLite's shared memory of the write-ahead log cannot be trusted.
// A store another program holds keeps the journal it has. Returns the journal in use; raises
// the store's errors only when the store cannot be opened.
QString ChooseStoreJournal(const QString& path = DefaultStorePath);
// True when the file system holding `path` is a network one (NFS, SMB/CIFS, a FUSE mount such
// as sshfs, AFS, 9p, Ceph, GlusterFS).
bool IsOnNetworkFileSystem(const QString& path);

// How many days are being written into a store by this process at this moment. The search
// index's background build lets them go first: it starts no write while one is pending.
int DayWritesPending();

// The newest recorded day, or 12 March 2001 for an empty table. Opens its own connection.
QDate LatestRecordedDate(const QString& path = DefaultStorePath);
// The newest recorded day not later than `last`, or 12 March 2001 when there is none.
QDate LatestRecordedDateUpTo(const QDate& last, const QString& path = DefaultStorePath);
// The nearest recorded day before the day (step < 0) or after it (step > 0); an invalid date
// when there is none. Opens its own connection.
QDate RecordedDayBeside(const QDate& day, int step, const QString& path = DefaultStorePath);
// Every recorded day whose stored date reads as a date, oldest first. Opens its own connection.
QList<QDate> RecordedDays(const QString& path = DefaultStorePath);
// True when a row for the day exists. Opens its own connection.
bool IsDateRecorded(const QDate& day, const QString& path = DefaultStorePath);
// The same through an open connection.
bool IsDayRecorded(StoreConnection& connection, const QDate& day);
// The rows (stored forms, the photo name as found) of the days from `from` to `to`, both
// included, in date order, through an open connection. Raises the store's errors when the
// statement fails; a row that cannot be read ends the list there.
QList<DayTexts> StoredDaysBetween(StoreConnection& connection, const QDate& from, const QDate& to);
// The stored texts of a day's row (stored forms, the photo name as found), nothing when the day
// has no row. Opens its own connection; raises the store's errors.
std::optional<DayTexts> ReadRecordedDay(const QDate& day, const QString& path = DefaultStorePath);
// Calls `visit` with every recorded day whose stored date reads as a date and its row (stored
// forms), in the order the days were recorded, until it returns false. Opens its own
// connection; raises the store's errors.
void ForEachRecordedDay(const std::function<bool(const QDate&, const DayTexts&)>& visit,
                        const QString& path = DefaultStorePath);
// Inserts one day's row through an open connection. `texts` holds the stored forms of the
// texts (title, where, when, who, description, related) and the photo file name; the day
// goes into Pod_Date. Returns the row as written (the day's date in Pod_Date, an empty text as
// ''), which is what reading the day back gives. Raises StoreProviderError or StoreEngineError
// (StoreBusyError when another connection holds the store), and then writes nothing.
// The day's entry in the search index is written with it; when that write fails for any other
// reason than a busy store (a damaged index), the row is written all the same, the index is
// marked out of step (MarkSearchIndexDamaged) and `indexError`, when given, says why.
DayTexts InsertDay(StoreConnection& connection, const DayTexts& texts, const QDate& day,
                   QString* indexError = nullptr);
// Makes table POD in a new database through an open connection. Raises PodError ("Cannot
// create table POD: " and the database's reason) when it cannot.
void CreateDayTable(StoreConnection& connection);
