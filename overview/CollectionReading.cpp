#include "overview/CollectionReading.h"

#include "base/PhotoUrls.h"
#include "download/PhotoCheck.h"
#include "store/DayPhotos.h"
#include "store/PhotoFileName.h"

#include <QDir>
#include <QFileInfo>

PhotoFault LookAtPhotoFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return PhotoFault::NotAFile;
    if (!info.exists())
        return PhotoFault::Missing;
    if (!info.isFile())
        return PhotoFault::NotAFile;
    if (info.size() == 0)
        return PhotoFault::Empty;
    return PhotoFileIsCut(path) ? PhotoFault::Cut : PhotoFault::None;
}

QList<RecordedDay> ReadRecordedDays(const QString& storePath, const QString& baseFolder,
                                    const std::atomic<bool>& stop)
{
    const QDir base(baseFolder);
    const QString normal = base.filePath(NormalPhotoFolder);
    const QString large = base.filePath(LargePhotoFolder);
    QList<RecordedDay> days;
    for (const DayPhoto& photo : ReadDayPhotos(storePath)) {
        if (stop)
            break;
        if (!photo.day.isValid())
            continue;
        if (!IsPlainPhotoFileName(photo.fileName)) {
            days.append({photo.day, PhotoFault::Missing, PhotoFault::Missing});
            continue;
        }
        days.append({photo.day, LookAtPhotoFile(normal + photo.fileName),
                     LookAtPhotoFile(large + photo.fileName)});
    }
    return days;
}
