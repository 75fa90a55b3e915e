#include "download/PhotoRepair.h"

#include "base/PhotoUrls.h"
#include "download/PhotoCheck.h"
#include "store/PhotoFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Whether the file at `path` needs fetching: missing, empty, not an image (another day's
// caption, a web page) or cut short; `cut` and `notImage` tell the last two.
bool needsFetching(const QString& path, bool& cut, bool& notImage)
{
    const QFileInfo info(path);
    cut = false;
    notImage = false;
    if (!info.isFile() || info.size() == 0)
        return true;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) &&
        SniffImageFormat(file.read(ImageHeadBytes)) == ImageFormat::None) {
        notImage = true;
        return true;
    }
    cut = PhotoFileIsCut(path);
    return cut;
}

} // namespace

QList<MissingPhoto> FindMissingPhotos(const QString& storePath, const QString& baseFolder,
                                      qint64 afterRowId)
{
    QList<MissingPhoto> missing;
    const QDir base(baseFolder);
    for (const DayPhoto& photo : ReadDayPhotos(storePath, afterRowId)) {
        const QString& name = photo.fileName;
        if (!IsPlainPhotoFileName(name))
            continue;
        bool cut = false;
        bool notImage = false;
        if (needsFetching(base.filePath(NormalPhotoFolder + name), cut, notImage))
            missing.append({photo.day, name, false, cut, notImage});
        if (needsFetching(base.filePath(LargePhotoFolder + name), cut, notImage))
            missing.append({photo.day, name, true, cut, notImage});
    }
    return missing;
}
