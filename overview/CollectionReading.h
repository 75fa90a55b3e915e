#pragma once

#include "overview/CollectionOverview.h"

#include <QList>
#include <QString>
#include <atomic>

// What is wrong with the photo file at `path`, looked at without following a link: missing,
// something other than a regular file, empty, or cut short (its first and last bytes read).
PhotoFault LookAtPhotoFile(const QString& path);

// Every recorded day with what is wrong with its photo files under `baseFolder` (the working
// folder), in date order. A day whose photo name is not a plain file name has both files
// missing: no file could stand for it. Stops early (with what it has) when `stop` becomes
// true. Opens its own connection; raises the store's errors.
QList<RecordedDay> ReadRecordedDays(const QString& storePath, const QString& baseFolder,
                                    const std::atomic<bool>& stop);
