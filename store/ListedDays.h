#pragma once

#include <QHash>
#include <QList>
#include <QString>

class StoreConnection;

// The texts a list of days shows of one row of table POD, as stored.
struct ListedDay
{
    QString Date;  // Pod_Date
    QString Title; // Pod_Title
    QString Disc;  // Pod_Disc
    QString Photo; // Pod_Photo
};

// The listed texts of the rows with these rowids, by rowid (a rowid without a row is left out),
// through an open connection, a few hundred rows a statement. Raises the store's errors.
QHash<qint64, ListedDay> ReadListedDays(StoreConnection& connection, const QList<qint64>& rowIds);
