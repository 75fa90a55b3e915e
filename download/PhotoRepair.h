#pragma once

// The store's reads the repair goes by: the row recorded last, the photos more days share.
#include "store/DayPhotos.h"

#include <QDate>
#include <QList>
#include <QString>

// One photo file of a recorded day that is missing, empty or cut short in the photo folders.
struct MissingPhoto
{
    QDate day;
    QString fileName;
    bool large = false; // the large wallpaper (else the normal photo)
    bool cut = false;   // on disk, but cut short (an image without its end)
    bool notImage = false; // on disk, but no image at all (a web page, a caption file)

    bool operator==(const MissingPhoto&) const = default;
};

// The photo files of every recorded day whose normal or large file is missing, empty, not an
// image (no image signature) or cut short (PhotoFileIsCut) under
// `baseFolder` (the working folder), in date order, the normal file before the large one.
// Days whose photo name is not a plain file name are skipped: no file could stand for them.
// Raises StoreEngineError/StoreProviderError when the record store fails.
// With `afterRowId` >= 0 only the days recorded after the row of that number are looked at.
QList<MissingPhoto> FindMissingPhotos(const QString& storePath, const QString& baseFolder,
                                      qint64 afterRowId = -1);
