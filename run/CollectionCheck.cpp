/*
 * Checks every recorded day's photo, in both its normal and large size, against the fixity records
 * in the store, then writes a checksum manifest of what it found. Days that share a photo are
 * folded into one entry, so each file is looked at once and all those days get the same result.
 * Files never seen before get a first-seen record, and a change of state is stored as a mark. Both
 * are written before the run returns, even when it is stopped. With captions, the sidecars are
 * checked as well, and in a deep check their bytes are compared against freshly built XMP;
 * `Folder` keeps a directory descriptor open so that each lookup is made relative to it.
 */
#include "run/CollectionCheck.h"

#include "base/PhotoUrls.h"
#include "base/SafeFileWrite.h"
#include "captions/DayCaption.h"
#include "captions/DaySidecars.h"
#include "captions/SidecarFile.h"
#include "captions/SidecarName.h"
#include "captions/SidecarXmp.h"
#include "run/PhotoFileLook.h"
#include "store/DayPhotos.h"
#include "store/PhotoFileName.h"
#include "store/RecordStore.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// 8 << 20 is 8 MiB, the most a sidecar may hold and still be read for comparison.
constexpr qint64 MaxSidecarBytes = 8 << 20;

// A photo folder, open for looking at many files in it by name.
class Folder
{
public:
    // When the folder cannot be opened the descriptor stays -1, and both lookups then fall back to
    // the full path so the error names it.
    explicit Folder(const QString& path)
        : m_path(path),
          m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted so that the descriptor is closed by one owner only.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    FileFacts look(const QString& name, bool checkEnd, bool hash, qint64* bytesRead) const
    {
        // A folder that cannot be opened (missing) holds nothing; the whole path says why.
        if (m_fd < 0)
            return LookAtPhotoFile(m_path + name, checkEnd, hash, bytesRead);
        // A name without a slash is resolved against the open descriptor, not walked from the root
        // each time.
        return LookAtPhotoFileAt(m_fd, QFile::encodeName(name), checkEnd, hash, bytesRead);
    }
    // A regular file of at least one byte, not followed through a link.
    bool hasFile(const QString& name) const
    {
        // With no descriptor it uses AT_FDCWD and the joined path; AT_SYMLINK_NOFOLLOW makes a
        // link count as no file, and an empty file also counts as absent.
        struct stat info = {};
        const QByteArray bytes = QFile::encodeName(m_fd < 0 ? m_path + name : name);
        return ::fstatat(m_fd < 0 ? AT_FDCWD : m_fd, bytes.constData(), &info,
                         AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(info.st_mode) && info.st_size > 0;
    }

private:
    QString m_path;
    int m_fd;
};

// Escapes a name the way sha256sum's check format reads it. The backslash is done first so the
// escapes added after it are not doubled; for example, a name with a newline in it is written with
// the two characters \n in its place. The caller then starts the line with a backslash.
QByteArray escapedName(const QString& path, bool& escaped)
{
    QByteArray bytes = QFile::encodeName(path);
    escaped = bytes.contains('\\') || bytes.contains('\n') || bytes.contains('\r');
    if (escaped) {
        bytes.replace("\\", "\\\\");
        bytes.replace("\n", "\\n");
        bytes.replace("\r", "\\r");
    }
    return bytes;
}

// Any size other than Normal goes to lg_wallpaper/.
QString relativePath(PhotoSize size, const QString& name)
{
    // Relative to pod/pictures/, where the manifest lies.
    return (size == PhotoSize::Normal ? u"normal/"_s : u"lg_wallpaper/"_s) + name;
}

} // namespace

// A caption state that was not checked counts as fine, so only a missing or out-of-date sidecar is
// a problem.
bool CheckedDay::hasProblem() const
{
    return state() != DayState::Whole ||
           (captions != CaptionState::Current && captions != CaptionState::NotChecked);
}

// A check that was stopped is never whole, even when it found no problem.
bool CollectionCheckReport::whole() const
{
    return !stopped && problems.isEmpty();
}

// `files` is indexed by int(FileState); the sum covers every state except Whole.
int CollectionCheckReport::problemFiles() const
{
    int count = 0;
    for (int state = 0; state < FileStateCount; ++state)
        if (FileState(state) != FileState::Whole)
            count += files[state];
    return count;
}

// Each line is the hash, two spaces, then the path under pod/pictures/. The reserve of 100 bytes
// per record is only a size estimate.
QByteArray ManifestText(const QList<FixityRecord>& records)
{
    QByteArray text;
    text.reserve(records.size() * 100);
    for (const FixityRecord& record : records) {
        bool escaped = false;
        const QByteArray name = escapedName(relativePath(record.size, record.name), escaped);
        if (escaped)
            text += '\\';
        text += record.sha256;
        text += "  ";
        text += name;
        text += '\n';
    }
    return text;
}

// `stop` is polled before each file, and `progress` is called every 256 files and once at the
// last.
CollectionCheckReport CheckCollection(const WorkingPaths& paths,
                                      const CollectionCheckOptions& options,
                                      const CheckProgress& progress,
                                      const std::function<bool()>& stop)
{
    CollectionCheckReport report;
    report.deep = options.deep;
    const QString storePath = paths.store();
    StoreConnection connection(storePath);
    connection.open();
    report.table = PrepareFixityTable(connection);

    const QList<DayFixity> days = ReadDayFixity(storePath);

    // Each photo once, however many days name it: its records are the same for all of them.
    struct Photo
    {
        const DayFixity* first;
        FileState normal = FileState::Missing;
        FileState large = FileState::Missing;
        CaptionState captions = CaptionState::NotChecked;
    };
    QList<Photo> photos;
    // A day whose photo is not a plain file name keeps -1 and is counted later as a day without a
    // photo.
    QList<qsizetype> photoOfDay(days.size(), -1);
    {
        QHash<QString, qsizetype> seen;
        seen.reserve(days.size());
        for (qsizetype i = 0; i < days.size(); ++i) {
            if (!IsPlainPhotoFileName(days[i].photo))
                continue;
            // When days 0 and 2 both name x.jpg, both map to photo 0, and only day 0's records are
            // read.
            const auto at = seen.constFind(days[i].photo);
            if (at != seen.constEnd()) {
                photoOfDay[i] = *at;
                continue;
            }
            photoOfDay[i] = photos.size();
            seen.insert(days[i].photo, photos.size());
            photos.append({&days[i]});
        }
    }

    // Two files per photo: 3 photos give a total of 6, and progress is reported at 6.
    const qint64 total = photos.size() * 2;
    QList<FixityRecord> firstSeen;
    QList<FixityRecord> recorded; // what the manifest lists
    QList<FixityMark> marks;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Truncated to whole seconds, as the records store them.
    const QDateTime nowSeconds = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    const Folder normalFolder(paths.normalPhotos());
    const Folder largeFolder(paths.largePhotos());
    qint64 done = 0;
    for (Photo& photo : photos) {
        const QString& name = photo.first->photo;
        for (const PhotoSize size : {PhotoSize::Normal, PhotoSize::Large}) {
            if (stop && stop()) {
                report.stopped = true;
                break;
            }
            const bool normal = size == PhotoSize::Normal;
            const Folder& folder = normal ? normalFolder : largeFolder;
            const std::optional<FixityRecord>& rec =
                normal ? photo.first->normal : photo.first->large;
            // The size is enough for a recorded file in the quick check; its end is looked at
            // when the size differs, and a file without a record is read whole to be recorded.
            FileFacts facts = folder.look(name, false, options.deep, &report.bytesRead);
            const bool sizeDiffers = rec && facts.size != rec->bytes;
            // In a quick check, a non-empty regular file is looked at again with its end checked
            // when it has no record or its size differs. It is hashed only when it has no record,
            // so that it can be recorded.
            if (!options.deep && facts.kind == FileFacts::Kind::Regular && facts.size > 0 &&
                (!rec || sizeDiffers))
                facts = folder.look(name, true, !rec, &report.bytesRead);
            const RecordedFacts recordedFacts = rec ? rec->facts() : RecordedFacts{};
            FileState state = ClassifyFile(facts, rec ? &recordedFacts : nullptr);
            // What a deep check found changed stays so until the bytes are read again.
            if (!options.deep && state == FileState::Whole && rec &&
                rec->state == FileState::Changed)
                state = FileState::Changed;
            if (state == FileState::NotRecorded) {
                FixityRecord added;
                added.size = size;
                added.name = name;
                added.bytes = facts.size;
                added.sha256 = facts.sha256;
                added.kept = nowSeconds;
                added.checked = nowSeconds;
                added.origin = FixityOrigin::FirstSeen;
                added.state = FileState::Whole;
                // Without a valid hash the file stays NotRecorded and is left out of the manifest.
                if (IsSha256Hex(added.sha256)) {
                    firstSeen.append(added);
                    recorded.append(added);
                    state = FileState::Whole;
                }
            } else if (rec) {
                recorded.append(*rec);
                if (rec->state != state)
                    marks.append({size, name, state});
            }
            (normal ? photo.normal : photo.large) = state;
            ++report.files[int(state)];
            if (progress && (++done % 256 == 0 || done == total))
                progress(done, total);
        }
        if (report.stopped)
            break;
    }
    report.firstSeen = int(firstSeen.size());
    // Written before the early return, so the files already checked keep their records when the
    // run is stopped.
    RecordFixities(connection, firstSeen);
    MarkFixityStates(connection, marks, nowSeconds);
    if (report.stopped)
        return report;

    // The sidecars: of the days that share a photo, the first recorded one's texts.
    if (options.captions) {
        QHash<QString, QByteArray> expected;
        // Only a deep check builds the expected sidecars, each from the first recorded day of its
        // photo. A caption that fails to build leaves empty bytes, and empty bytes skip the
        // comparison.
        if (options.deep) {
            ForEachRecordedDay(
                [&](const QDate& day, const DayTexts& row) {
                    if (IsPlainPhotoFileName(row.Photo) && !expected.contains(row.Photo)) {
                        try {
                            expected.insert(row.Photo, SidecarXmp(CaptionOfDay(
                                                           row, day, options.publisherHost)));
                        } catch (const std::exception&) {
                            expected.insert(row.Photo, QByteArray());
                        }
                    }
                    return true;
                },
                storePath);
        }
        // The sidecar names the captions code chooses: the short one unless two recorded photos
        // would share it. A photo left without a name (its names are other photos') has none.
        QList<DayPhoto> dayPhotos;
        dayPhotos.reserve(days.size());
        for (const DayFixity& day : days)
            dayPhotos.append({day.day, day.photo});
        // In this block `recorded` names the sidecar chooser, while the manifest further down
        // still uses the outer list of records.
        const RecordedPhotos recorded(dayPhotos);
        for (Photo& photo : photos) {
            const QString& name = photo.first->photo;
            const QString sidecar = recorded.SidecarName(name);
            // A photo with no sidecar name counts as current; otherwise both folders must hold a
            // non-empty regular file by that name.
            photo.captions =
                sidecar.isEmpty() || (normalFolder.hasFile(sidecar) && largeFolder.hasFile(sidecar))
                    ? CaptionState::Current
                    : CaptionState::Missing;
            if (photo.captions == CaptionState::Current && options.deep) {
                const QByteArray& want = expected.value(name);
                // Any sidecar path whose bytes differ from the expected bytes marks the photo out
                // of date.
                for (const QString& path : SidecarPaths(paths, name, recorded))
                    if (!want.isEmpty() && ReadRegularFile(path, MaxSidecarBytes) != want)
                        photo.captions = CaptionState::OutOfDate;
            }
        }
    }

    // Each day that shares a photo is counted on its own, with that photo's states.
    for (qsizetype i = 0; i < days.size(); ++i) {
        if (photoOfDay[i] < 0) {
            ++report.daysWithoutPhoto;
            continue;
        }
        const Photo& photo = photos[photoOfDay[i]];
        ++report.days;
        CheckedDay checked;
        checked.day = days[i].day;
        checked.photo = days[i].photo;
        checked.normal = photo.normal;
        checked.large = photo.large;
        checked.captions = photo.captions;
        if (checked.captions == CaptionState::Missing ||
            checked.captions == CaptionState::OutOfDate)
            ++report.daysWithoutCaptions;
        if (checked.hasProblem())
            report.problems.append(checked);
        else
            ++report.wholeDays;
    }

    // The manifest: the records of the recorded days' files as they stand now.
    const QByteArray manifest = ManifestText(recorded);
    const QString manifestPath = paths.file(ManifestFileName);
    // When the manifest on disk already matches and is not a link, nothing is written and the
    // manifest counts as written.
    if (ReadRegularFile(manifestPath, manifest.size()) == manifest &&
        !IsSymbolicLink(manifestPath)) {
        report.manifestWritten = true;
    } else {
        QString error;
        // On failure the error text is kept for the report.
        report.manifestWritten = WriteFileReplacing(manifestPath, manifest, &error);
        report.manifestError = error;
    }
    return report;
}
