#pragma once

#include "base/WorkingPaths.h"
#include "store/FixityStore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>

// The check of the whole collection: every recorded day's two photo files against their
// fixity records, and the captions beside them.
//
// The quick check goes by the store and the files' sizes: a file missing, empty, not a regular
// file (a link or a folder, never followed), or of another size than recorded; a file whose
// size differs (or that has no record) is also looked at for its image end, so that one cut
// short is told from one changed. Its sidecars must be there. The deep check reads every photo
// file once: its SHA-256 against the record and its image end; and every sidecar against what
// the day's row says now.
//
// A file found whole without a record (kept before records were kept) is read and recorded
// as "first seen". The states found are kept in the records (for the view of the collection).
// Then pod/pictures/manifest-sha256.txt is written: one line per recorded file in the form
// `sha256sum -c` reads, paths relative to pod/pictures, to a new file renamed into place (and
// only when its content changes).

inline const QString ManifestFileName = QStringLiteral("pod/pictures/manifest-sha256.txt");

struct CollectionCheckOptions
{
    bool deep = false;
    bool captions = true;  // the sidecars are written (Settings): check them
    QString publisherHost; // the days' page addresses in the sidecars (deep check)
};

// What a day's sidecars are.
enum class CaptionState : quint8 { Current, Missing, OutOfDate, NotChecked };

struct CheckedDay
{
    QDate day;
    QString photo;
    FileState normal = FileState::Whole;
    FileState large = FileState::Whole;
    CaptionState captions = CaptionState::NotChecked;

    DayState state() const { return ClassifyDay(normal, large); }
    bool hasProblem() const;
};

struct CollectionCheckReport
{
    bool deep = false;
    FixityTableHealth table = FixityTableHealth::Sound;
    int days = 0;             // recorded days looked at
    int wholeDays = 0;        // both files whole and the captions in order
    int daysWithoutPhoto = 0; // recorded days that name no photo file (not looked at)
    int daysWithoutCaptions = 0;
    std::array<int, FileStateCount> files{}; // photo files by state (a shared file once)
    int firstSeen = 0;                       // files recorded for the first time by this check
    QList<CheckedDay> problems;              // the days with a problem, in date order
    bool manifestWritten = false;
    QString manifestError; // why the manifest could not be written
    qint64 bytesRead = 0;
    bool stopped = false; // asked to stop before the end: nothing counted is complete

    // Everything whole: the exit status 0.
    bool whole() const;
    int problemFiles() const;
};

// Called now and then with the files looked at so far and their number.
using CheckProgress = std::function<void(qint64 done, qint64 total)>;

// Checks the collection of the working folder at `paths`. `stop`, asked between files, ends it
// early. Raises the store's errors when the store cannot be read or written (the check cannot
// run).
CollectionCheckReport CheckCollection(const WorkingPaths& paths,
                                      const CollectionCheckOptions& options,
                                      const CheckProgress& progress = {},
                                      const std::function<bool()>& stop = {});

// The manifest's lines for the records, in their order (sha256sum's form; a name with a
// backslash or a line break is written escaped, as sha256sum does).
QByteArray ManifestText(const QList<FixityRecord>& records);
