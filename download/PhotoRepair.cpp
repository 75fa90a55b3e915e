#include "download/PhotoRepair.h"

#include "base/PhotoUrls.h"
#include "download/PhotoCheck.h"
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
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    const bool recent = afterRowId >= 0;
    query.prepare(recent
                      ? u"Select Pod_Date, Pod_Photo from POD where rowid > ? order by Pod_Date"_s
                      : u"Select Pod_Date, Pod_Photo from POD order by Pod_Date"_s);
    if (recent)
        query.addBindValue(afterRowId);
    if (!query.exec())
        ThrowStoreError(query.lastError());
    const QDir base(baseFolder);
    while (query.next()) {
        const QDate day = DateFromStoreText(query.value(0).toString());
        const QString name = query.value(1).toString();
        if (!IsPlainPhotoFileName(name))
            continue;
        bool cut = false;
        if (needsFetching(base.filePath(NormalPhotoFolder + name), cut))
            missing.append({day, name, false, cut});
        if (needsFetching(base.filePath(LargePhotoFolder + name), cut))
            missing.append({day, name, true, cut});
    }
    return missing;
}

qint64 LastRecordedRowId(const QString& storePath)
{
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"Select max(rowid) from POD"_s))
        ThrowStoreError(query.lastError());
    return query.next() ? query.value(0).toLongLong() : 0;
}

QDate FirstDayOfSharedPhoto(const QString& storePath, const QString& fileName)
{
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    query.prepare(u"Select Pod_Date from POD where Pod_Photo = ? order by rowid limit 2"_s);
    query.addBindValue(fileName);
    if (!query.exec())
        ThrowStoreError(query.lastError());
    if (!query.next())
        return QDate();
    const QDate first = DateFromStoreText(query.value(0).toString());
    return query.next() ? first : QDate();
}

QHash<QString, QDate> FirstDaysOfSharedPhotos(const QString& storePath)
{
    QHash<QString, QDate> days;
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    // SQLite gives the bare column of the row that holds min(rowid).
    if (!query.exec(u"Select Pod_Photo, Pod_Date, min(rowid) from POD group by Pod_Photo "
                    "having count(*) > 1"_s))
        ThrowStoreError(query.lastError());
    while (query.next())
        days.insert(query.value(0).toString(), DateFromStoreText(query.value(1).toString()));
    return days;
}
