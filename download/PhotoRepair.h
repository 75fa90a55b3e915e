#pragma once

#include <QDate>
#include <QList>
#include <QString>

// One photo file of a recorded day that is missing or empty in the photo folders.
struct MissingPhoto
{
    QDate day;
    QString fileName;
    bool large = false; // the large wallpaper (else the normal photo)

    bool operator==(const MissingPhoto&) const = default;
};

// The photo files of every recorded day whose normal or large file is missing or empty under
// `baseFolder` (the working folder), in date order, the normal file before the large one.
// Days whose photo name is not a plain file name are skipped: no file could stand for them.
// Raises StoreEngineError/StoreProviderError when the record store fails.
QList<MissingPhoto> FindMissingPhotos(const QString& storePath, const QString& baseFolder);
