#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// A recorded day and the name of its photo as recorded.
struct DayPhoto
{
    QDate day; // invalid when the stored date is not a date
    QString fileName;

    bool operator==(const DayPhoto&) const = default;
};

// The photo of every recorded day in date order; with `afterRowId` >= 0 only the days recorded
// after the row of that number. Opens its own connection; raises the store's errors.
QList<DayPhoto> ReadDayPhotos(const QString& storePath, qint64 afterRowId = -1);

// Calls `visit` with the photo name of every recorded day from `from` to `to`, both included, in
// date order. Opens its own connection; raises the store's errors, and lets what `visit` raises
// through.
void ForEachPhotoBetween(const QString& storePath, const QDate& from, const QDate& to,
                         const std::function<void(const QString& fileName)>& visit);

// The number of the row recorded last (row numbers grow as days are recorded); 0 for an empty
// store. Opens its own connection; raises the store's errors.
qint64 LastRecordedRowId(const QString& storePath);

// When more recorded days than one name the photo `fileName`: the first of them in the order of
// recording; otherwise an invalid date. Raises as above.
QDate FirstDayOfSharedPhoto(const QString& storePath, const QString& fileName);
// The same for every photo name that more days than one share.
QHash<QString, QDate> FirstDaysOfSharedPhotos(const QString& storePath);
