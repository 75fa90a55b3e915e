#pragma once

#include "base/WorkingPaths.h"

#include <QDate>
#include <QList>
#include <QString>

// The photo files that are whole but no longer the bytes recorded when they were kept (the user
// may have edited them): fetched again only when asked, the user's file kept beside the new one.

struct ChangedPhoto
{
    QDate day; // the first recorded day that names the file
    QString fileName;
    bool large = false;

    bool operator==(const ChangedPhoto&) const = default;
};

// The recorded files that are regular, whole images of another size than recorded, or of the
// size recorded but found changed by the last deep check and still not the bytes recorded (read
// again now). Files missing, empty or cut are not among them (the plain repair fetches those).
// In date order, the normal file before the large one. Raises the store's errors.
QList<ChangedPhoto> FindChangedPhotos(const WorkingPaths& paths);

// Keeps the file at `path` (a regular file, never followed through a link) under a new name
// beside it: NAME.changed, or NAME.changed.2, .3, ... when that is taken by something else. A
// name already holding this very file (the same inode) is used again. Nothing is ever written
// over. Made as a hard link, or as a copy where the file system has none. Returns the name kept
// (without its folder), or "" with the reason in `error`.
QString KeepChangedCopy(const QString& path, QString* error = nullptr);
