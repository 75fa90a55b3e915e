#include "captions/DaySidecars.h"

#include "captions/SidecarFile.h"
#include "captions/SidecarXmp.h"
#include "store/PhotoFileName.h"
#include "store/RecordStore.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The largest sidecar read back to see which day it belongs to.
constexpr qint64 MaxSidecarBytes = 8 << 20;

// The sidecar at `path` holds another recorded day that names the same photo.
bool heldByAnotherDay(const QString& path, const QDate& day, const QString& photoName,
                      const QString& storePath)
{
    const std::optional<QByteArray> bytes = ReadRegularFile(path, MaxSidecarBytes);
    if (!bytes)
        return false;
    const std::optional<DayCaption> held = ReadSidecarXmp(*bytes);
    if (!held)
        return false;
    const QDate heldDay = QDate::fromString(held->date, Qt::ISODate);
    if (!heldDay.isValid() || heldDay == day)
        return false;
    try {
        const std::optional<DayTexts> other = ReadRecordedDay(heldDay, storePath);
        return other && other->Photo == photoName;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QStringList SidecarPaths(const WorkingPaths& paths, const QString& photoName)
{
    if (!IsPlainPhotoFileName(photoName))
        return {};
    return {paths.normalPhotos() + photoName + SidecarSuffix,
            paths.largePhotos() + photoName + SidecarSuffix};
}

CaptionTally WriteDaySidecars(const WorkingPaths& paths, const QDate& day, const DayTexts& row,
                              const QString& publisherHost, bool firstDayOfPhoto)
{
    CaptionTally tally;
    const QStringList files = SidecarPaths(paths, row.Photo);
    if (files.isEmpty())
        return tally;
    QByteArray bytes;
    try {
        bytes = SidecarXmp(CaptionOfDay(row, day, publisherHost));
    } catch (const std::exception& e) {
        for (const QString& file : files)
            tally.CountFailure(file, QString::fromLocal8Bit(e.what()));
        return tally;
    }
    for (const QString& file : files) {
        if (ReadRegularFile(file, bytes.size()) == bytes)
            continue;
        if (!firstDayOfPhoto && heldByAnotherDay(file, day, row.Photo, paths.store()))
            continue;
        const QString error = ReplaceFile(file, bytes);
        if (error.isEmpty())
            ++tally.written;
        else
            tally.CountFailure(file, error);
    }
    return tally;
}

CaptionTally RepairSidecars(const WorkingPaths& paths, const QString& publisherHost,
                            const std::function<bool()>& stopRequested)
{
    CaptionTally tally;
    QSet<QString> photosSeen;
    ForEachRecordedDay(
        [&](const QDate& day, const DayTexts& row) {
            if (stopRequested && stopRequested())
                return false;
            if (!photosSeen.contains(row.Photo)) {
                photosSeen.insert(row.Photo);
                tally.Add(WriteDaySidecars(paths, day, row, publisherHost, true));
            }
            return true;
        },
        paths.store());
    return tally;
}
