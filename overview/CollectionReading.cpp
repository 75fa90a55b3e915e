/*
 * Turns fixity rows into per-day file states by looking at each photo on disk. LookAtRecordedDays
 * builds the two folder paths once and calls LookAtDayFile on both copies of each row's photo.
 * LookAtDayFile takes a cheap look first and a fuller one only when the size cannot settle the
 * matter, then classifies the result against the record.
 */
#include "overview/CollectionReading.h"

#include "base/PhotoUrls.h"
#include "run/PhotoFileLook.h"
#include "store/PhotoFileName.h"

#include <QDir>

FileState LookAtDayFile(const QString& path, const std::optional<FixityRecord>& record)
{
    FileFacts facts = LookAtPhotoFile(path, false, false);
    // The second look, with its first flag set, is taken only for a non-empty regular file whose
    // size is unrecorded or differs from the record's.
    if (facts.kind == FileFacts::Kind::Regular && facts.size > 0 &&
        (!record || facts.size != record->bytes))
        facts = LookAtPhotoFile(path, true, false);
    const RecordedFacts recorded = record ? record->facts() : RecordedFacts{};
    const FileState state = ClassifyFile(facts, record ? &recorded : nullptr);
    // A record marked Changed outlives a check that finds the file Whole, so only a deeper check
    // can clear it.
    if (state == FileState::Whole && record && record->state == FileState::Changed)
        return FileState::Changed;
    return state;
}

QList<RecordedDay> LookAtRecordedDays(const QList<DayFixity>& rows, const QString& baseFolder,
                                      const std::atomic<bool>& stop)
{
    const QDir base(baseFolder);
    const QString normal = base.filePath(NormalPhotoFolder);
    const QString large = base.filePath(LargePhotoFolder);
    QList<RecordedDay> days;
    for (const DayFixity& day : rows) {
        if (stop)
            break;
        // A name that is not a plain file name is never joined to the folder paths.
        if (!IsPlainPhotoFileName(day.photo)) {
            days.append({day.day, FileState::Missing, FileState::Missing});
            continue;
        }
        days.append({day.day, LookAtDayFile(normal + day.photo, day.normal),
                     LookAtDayFile(large + day.photo, day.large)});
    }
    return days;
}
