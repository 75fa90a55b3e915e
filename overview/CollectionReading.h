#pragma once

#include "overview/CollectionOverview.h"
#include "store/FixityStore.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

// The state of the photo file at `path` against its fixity record, by the quick check's rule
// (run/CollectionCheck.h): its size for a recorded file, its image end as well when the size
// differs or it has no record; never following a link. A file a deep check found changed
// stays changed until one finds it whole again.
FileState LookAtDayFile(const QString& path, const std::optional<FixityRecord>& record);

// Every recorded day of `rows` (ReadDayFixity) with the states of its photo files under
// `baseFolder` (the working folder), in the rows' order. A day whose photo name is not a plain
// file name has both files missing: no file could stand for it. Stops early (with what it has)
// when `stop` becomes true.
QList<RecordedDay> LookAtRecordedDays(const QList<DayFixity>& rows, const QString& baseFolder,
                                      const std::atomic<bool>& stop);
