/*
 * Reads Pod_Date, Pod_Title, Pod_Disc and Pod_Photo of the POD rows with the given rowids, keyed
 * by rowid, through the caller's open connection.
 */
#include "store/ListedDays.h"

#include "store/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

QHash<qint64, ListedDay> ReadListedDays(StoreConnection& connection, const QList<qint64>& rowIds)
{
    // The ids go in groups of at most 500, one placeholder each; e.g. 1200 ids run three
    // statements of 500, 500 and 200.
    constexpr qsizetype Chunk = 500;
    QHash<qint64, ListedDay> read;
    read.reserve(rowIds.size());
    for (qsizetype first = 0; first < rowIds.size(); first += Chunk) {
        const qsizetype count = qMin(Chunk, rowIds.size() - first);
        QStringList marks;
        for (qsizetype k = 0; k < count; ++k)
            marks << u"?"_s;
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        if (!query.prepare(u"select rowid, Pod_Date, Pod_Title, Pod_Disc, Pod_Photo from POD "
                           u"where rowid in ("_s +
                           marks.join(u',') + u')'))
            ThrowStoreError(query.lastError());
        for (qsizetype k = first; k < first + count; ++k)
            query.addBindValue(rowIds.at(k));
        if (!query.exec())
            ThrowStoreError(query.lastError());
        // A rowid with no row is absent from the result, and an id given twice ends up as one
        // entry.
        while (query.next())
            read.insert(query.value(0).toLongLong(),
                        {query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString(), query.value(4).toString()});
        if (query.lastError().isValid())
            ThrowStoreError(query.lastError());
    }
    return read;
}
