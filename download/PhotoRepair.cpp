#include "download/PhotoRepair.h"

#include "base/PhotoUrls.h"
#include "download/PhotoCheck.h"
#include "store/PhotoFileName.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether the file at `path` needs fetching: missing, empty or cut short; `cut` tells the last.
bool needsFetching(const QString& path, bool& cut)
{
    const QFileInfo info(path);
    cut = false;
    if (!info.isFile() || info.size() == 0)
        return true;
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
        if (needsFetching(base.filePath(NormalPhotoFolder + name), cut))
            missing.append({photo.day, name, false, cut});
        if (needsFetching(base.filePath(LargePhotoFolder + name), cut))
            missing.append({photo.day, name, true, cut});
    }
    return missing;
}
