#include "run/CollectionCheck.h"

#include "base/PhotoUrls.h"
#include "base/SafeFileWrite.h"
#include "captions/DayCaption.h"
#include "captions/DaySidecars.h"
#include "captions/SidecarFile.h"
#include "captions/SidecarXmp.h"
#include "run/PhotoFileLook.h"
#include "store/PhotoFileName.h"
#include "store/RecordStore.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MaxSidecarBytes = 8 << 20;

struct FileKey
{
    PhotoSize size;
    QString name;
    bool operator==(const FileKey&) const = default;
};

size_t qHash(const FileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.size), key.name);
}

// A regular file of at least one byte, not followed through a link.
bool isPresentFile(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size > 0;
}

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

QString relativePath(PhotoSize size, const QString& name)
{
    // Relative to pod/pictures/, where the manifest lies.
    return (size == PhotoSize::Normal ? u"normal/"_s : u"lg_wallpaper/"_s) + name;
}

} // namespace

bool CheckedDay::hasProblem() const
{
    return state() != DayState::Whole ||
           (captions != CaptionState::Current && captions != CaptionState::NotChecked);
}

bool CollectionCheckReport::whole() const
{
    return !stopped && problems.isEmpty();
}

int CollectionCheckReport::problemFiles() const
{
    int count = 0;
    for (int state = 0; state < FileStateCount; ++state)
        if (FileState(state) != FileState::Whole)
            count += files[state];
    return count;
}

QByteArray ManifestText(const QList<FixityRecord>& records)
{
    QList<std::pair<QString, const FixityRecord*>> sorted;
    sorted.reserve(records.size());
    for (const FixityRecord& record : records)
        sorted.append({relativePath(record.size, record.name), &record});
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray text;
    text.reserve(sorted.size() * 100);
    for (const auto& [path, record] : sorted) {
        bool escaped = false;
        const QByteArray name = escapedName(path, escaped);
        if (escaped)
            text += '\\';
        text += record->sha256;
        text += "  ";
        text += name;
        text += '\n';
    }
    return text;
}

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

    // Each file once, however many days name it.
    QHash<FileKey, FileState> found;
    QList<std::pair<FileKey, const std::optional<FixityRecord>*>> files;
    for (const DayFixity& day : days) {
        if (!IsPlainPhotoFileName(day.photo))
            continue;
        for (const auto& [size, record] :
             {std::pair{PhotoSize::Normal, &day.normal}, std::pair{PhotoSize::Large, &day.large}}) {
            const FileKey key{size, day.photo};
            if (found.contains(key))
                continue;
            found.insert(key, FileState::Missing);
            files.append({key, record});
        }
    }

    const qint64 total = files.size();
    QList<FixityRecord> firstSeen;
    QList<FixityMark> marks;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime nowSeconds(
        now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
    qint64 done = 0;
    for (const auto& [key, record] : files) {
        if (stop && stop()) {
            report.stopped = true;
            break;
        }
        const QString path =
            (key.size == PhotoSize::Normal ? paths.normalPhotos() : paths.largePhotos()) + key.name;
        const std::optional<FixityRecord>& rec = *record;
        // The size is enough for a recorded file in the quick check; its end is looked at when
        // the size differs, and a file without a record is read whole to be recorded.
        FileFacts facts = LookAtPhotoFile(path, false, options.deep, &report.bytesRead);
        const bool sizeDiffers = rec && facts.size != rec->bytes;
        if (!options.deep && facts.kind == FileFacts::Kind::Regular && facts.size > 0 &&
            (!rec || sizeDiffers))
            facts = LookAtPhotoFile(path, true, !rec, &report.bytesRead);
        const RecordedFacts recorded = rec ? rec->facts() : RecordedFacts{};
        FileState state = ClassifyFile(facts, rec ? &recorded : nullptr);
        // What a deep check found changed stays so until the bytes are read again.
        if (!options.deep && state == FileState::Whole && rec && rec->state == FileState::Changed)
            state = FileState::Changed;
        if (state == FileState::NotRecorded) {
            FixityRecord added;
            added.size = key.size;
            added.name = key.name;
            added.bytes = facts.size;
            added.sha256 = facts.sha256;
            added.kept = nowSeconds;
            added.checked = nowSeconds;
            added.origin = FixityOrigin::FirstSeen;
            added.state = FileState::Whole;
            if (IsSha256Hex(added.sha256)) {
                firstSeen.append(added);
                state = FileState::Whole;
            }
        } else if (rec && rec->state != state) {
            marks.append({key.size, key.name, state});
        }
        found[key] = state;
        ++report.files[int(state)];
        if (progress && (++done % 256 == 0 || done == total))
            progress(done, total);
    }
    report.firstSeen = int(firstSeen.size());
    RecordFixities(connection, firstSeen);
    MarkFixityStates(connection, marks, nowSeconds);
    if (report.stopped)
        return report;

    // The sidecars: of the days that share a photo, the first recorded one's texts.
    QHash<QString, CaptionState> captions;
    if (options.captions) {
        QHash<QString, QByteArray> expected;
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
        for (const DayFixity& day : days) {
            if (captions.contains(day.photo))
                continue;
            const QStringList sidecars = SidecarPaths(paths, day.photo);
            if (sidecars.isEmpty())
                continue;
            CaptionState state = CaptionState::Current;
            for (const QString& sidecar : sidecars) {
                if (!isPresentFile(sidecar)) {
                    state = CaptionState::Missing;
                    break;
                }
                if (options.deep) {
                    const QByteArray& want = expected.value(day.photo);
                    if (!want.isEmpty() && ReadRegularFile(sidecar, MaxSidecarBytes) != want)
                        state = CaptionState::OutOfDate;
                }
            }
            captions.insert(day.photo, state);
        }
    }

    for (const DayFixity& day : days) {
        if (!IsPlainPhotoFileName(day.photo)) {
            ++report.daysWithoutPhoto;
            continue;
        }
        ++report.days;
        CheckedDay checked;
        checked.day = day.day;
        checked.photo = day.photo;
        checked.normal = found.value({PhotoSize::Normal, day.photo});
        checked.large = found.value({PhotoSize::Large, day.photo});
        checked.captions = captions.value(day.photo, CaptionState::NotChecked);
        if (checked.captions == CaptionState::Missing ||
            checked.captions == CaptionState::OutOfDate)
            ++report.daysWithoutCaptions;
        if (checked.hasProblem())
            report.problems.append(checked);
        else
            ++report.wholeDays;
    }

    // The manifest, from the records as they stand now.
    const QByteArray manifest = ManifestText(ReadFixityRecords(storePath));
    const QString manifestPath = paths.file(ManifestFileName);
    if (ReadRegularFile(manifestPath, manifest.size()) == manifest &&
        !IsSymbolicLink(manifestPath)) {
        report.manifestWritten = true;
    } else {
        QString error;
        report.manifestWritten = WriteFileReplacing(manifestPath, manifest, &error);
        report.manifestError = error;
    }
    return report;
}
