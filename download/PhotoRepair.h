#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

// One photo file of a recorded day that is missing, empty or cut short in the photo folders.
struct MissingPhoto
{
    QDate day;
    QString fileName;
    bool large = false; // the large wallpaper (else the normal photo)
    bool cut = false;   // on disk, but cut short (an image without its end)

    bool operator==(const MissingPhoto&) const = default;
};

// The photo files of every recorded day whose normal or large file is missing, empty or cut short
// (PhotoFileIsCut) under
// `baseFolder` (the working folder), in date order, the normal file before the large one.
// Days whose photo name is not a plain file name are skipped: no file could stand for them.
// Raises StoreEngineError/StoreProviderError when the record store fails.
// With `afterRowId` >= 0 only the days recorded after the row of that number are looked at.
QList<MissingPhoto> FindMissingPhotos(const QString& storePath, const QString& baseFolder,
                                      qint64 afterRowId = -1);

// The number of the row recorded last (row numbers grow as days are recorded); 0 for an empty
// store. Raises as above.
qint64 LastRecordedRowId(const QString& storePath);

// When more recorded days than one name the photo `fileName`: the first of them in the order of
// recording; otherwise an invalid date. Raises as above.
QDate FirstDayOfSharedPhoto(const QString& storePath, const QString& fileName);
// The same for every photo name that more days than one share.
QHash<QString, QDate> FirstDaysOfSharedPhotos(const QString& storePath);
