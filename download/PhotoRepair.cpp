#include "download/PhotoRepair.h"

#include "download/PhotoUrls.h"
#include "store/DateForms.h"
#include "store/PhotoFileName.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

bool isMissingOrEmpty(const QString& path)
{
    const QFileInfo info(path);
    return !info.isFile() || info.size() == 0;
}

} // namespace

QList<MissingPhoto> FindMissingPhotos(const QString& storePath, const QString& baseFolder)
{
    QList<MissingPhoto> missing;
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"Select Pod_Date, Pod_Photo from POD order by Pod_Date"_s))
        ThrowStoreError(query.lastError());
    const QDir base(baseFolder);
    while (query.next()) {
        const QDate day = DateFromStoreText(query.value(0).toString());
        const QString name = query.value(1).toString();
        if (!IsPlainPhotoFileName(name))
            continue;
        if (isMissingOrEmpty(base.filePath(NormalPhotoFolder + name)))
            missing.append({day, name, false});
        if (isMissingOrEmpty(base.filePath(LargePhotoFolder + name)))
            missing.append({day, name, true});
    }
    return missing;
}
