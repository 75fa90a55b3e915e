/*
 * Reads table POD for the photo each recorded day names (all days, or a date range, in date
 * order), the last row number, and which photo names more than one day shares. Each function opens
 * its own StoreConnection for the one query it runs and turns any query failure into the store's
 * error through ThrowStoreError. A row number from LastRecordedRowId can be passed as the
 * afterRowId of a later ReadDayPhotos, so that it reads only the days recorded since.
 */
#include "store/DayPhotos.h"

#include "store/DateForms.h"
#include "store/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

QList<DayPhoto> ReadDayPhotos(const QString& storePath, qint64 afterRowId)
{
    QList<DayPhoto> photos;
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    // Any negative afterRowId, the default -1 included, reads every day; otherwise only rows with
    // a larger rowid are read.
    const bool recent = afterRowId >= 0;
    query.prepare(recent
                      ? u"Select Pod_Date, Pod_Photo from POD where rowid > ? order by Pod_Date"_s
                      : u"Select Pod_Date, Pod_Photo from POD order by Pod_Date"_s);
    if (recent)
        query.addBindValue(afterRowId);
    if (!query.exec())
        ThrowStoreError(query.lastError());
    while (query.next())
        photos.append({DateFromStoreText(query.value(0).toString()), query.value(1).toString()});
    return photos;
}

void ForEachPhotoBetween(const QString& storePath, const QDate& from, const QDate& to,
                         const std::function<void(const QString& fileName)>& visit)
{
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare(
            u"Select Pod_Photo from POD Where Pod_Date >= ? AND Pod_Date <= ? order by Pod_Date"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(from));
    query.addBindValue(StoreDateText(to));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    while (query.next())
        visit(query.value(0).toString());
    // next() returns false on a failed step as well as at the end, so the error is checked once
    // the rows run out.
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
}

qint64 LastRecordedRowId(const QString& storePath)
{
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"Select max(rowid) from POD"_s))
        ThrowStoreError(query.lastError());
    // max() over an empty table gives one NULL row, which converts to 0.
    return query.next() ? query.value(0).toLongLong() : 0;
}

QDate FirstDayOfSharedPhoto(const QString& storePath, const QString& fileName)
{
    StoreConnection connection(storePath);
    connection.open();
    QSqlQuery query(connection.database());
    // Two rows are enough to tell a name that one day uses from one that several days share.
    query.prepare(u"Select Pod_Date from POD where Pod_Photo = ? order by rowid limit 2"_s);
    query.addBindValue(fileName);
    if (!query.exec())
        ThrowStoreError(query.lastError());
    if (!query.next())
        return QDate();
    const QDate first = DateFromStoreText(query.value(0).toString());
    // A second row means the name is shared; the first row, with the lowest rowid, is the day
    // recorded first.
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
