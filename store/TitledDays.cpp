/*
 * Reads the date, title and photo name of each POD row over its own connection, converts each
 * stored date with DateFromStoreText and drops rows whose date does not read. Errors from exec or
 * from stepping through the rows go to ThrowStoreError.
 */
#include "store/TitledDays.h"

#include "store/DateForms.h"
#include "store/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

QList<TitledDay> ReadTitledDays(const QString& storePath, const std::atomic<bool>& stop, int newest)
{
    StoreConnection connection(storePath);
    connection.open();
    QList<TitledDay> days;
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    QString statement = u"select Pod_Date, Pod_Title, Pod_Photo from POD"_s;
    // The stored date sorts as the day does.
    if (newest > 0)
        statement += u" order by Pod_Date desc limit %1"_s.arg(newest);
    if (!query.exec(statement))
        ThrowStoreError(query.lastError());
    while (query.next()) {
        // The stop flag is read only at list sizes 0, 1024, 2048 and so on, so a stop can take
        // effect up to 1023 days late.
        if ((days.size() & 1023) == 0 && stop)
            break;
        const QDate day = DateFromStoreText(query.value(0).toString());
        if (!day.isValid())
            continue;
        days.append({day, query.value(1).toString(), query.value(2).toString()});
    }
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return days;
}
