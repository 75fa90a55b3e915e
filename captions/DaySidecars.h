#pragma once

#include "base/WorkingPaths.h"
#include "captions/CaptionTally.h"
#include "store/DayTexts.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class RecordedPhotos;

// The sidecars of a day's photo name: beside the normal photo, then beside the large
// wallpaper, under the name `photos` gives it (RecordedPhotos::SidecarName). Empty when the name
// is not a plain photo file name (IsPlainPhotoFileName): no photo file, and so no sidecar, could
// stand for it; and when no sidecar name is left for it.
QStringList SidecarPaths(const WorkingPaths& paths, const QString& photoName,
                         const RecordedPhotos& photos);

// Writes the sidecars of a recorded day whose file is missing or says something other than the
// day's row (`row`, stored forms; its page on `publisherHost`); a sidecar that already says it
// is left alone (with whatever another program added to it), whether or not its photo has come
// yet. When several recorded days name the
// same photo, its sidecars belong to the first of them: unless `firstDayOfPhoto`, a sidecar
// that holds another recorded day of the same photo is left alone.
// A sidecar is written only where nothing stands or a sidecar does (a link is replaced, never
// followed): a photo or any other file keeps its place, a pipe or device is not opened, and each
// such clash is counted with its reason. Once written, the photo's sidecar under its other name
// (the long name of an older archive, or a short name another photo now shares) is taken away
// when it holds nothing but this program's caption of the photo's day. The sidecars of other
// recorded photos whose name this day's photo changes are moved the same way. A sidecar that
// cannot be written is counted with its reason; nothing is raised.
// The recorded photos are read from the store, or taken from `recorded` when given (a harvest
// keeps them for its run), which then counts this day too.
CaptionTally WriteDaySidecars(const WorkingPaths& paths, const QDate& day, const DayTexts& row,
                              const QString& publisherHost, bool firstDayOfPhoto = false,
                              RecordedPhotos* recorded = nullptr);

// Writes the sidecars of every recorded day that are missing or out of date, as
// WriteDaySidecars does; of days that share a photo, the first recorded one is written.
// `stopRequested`, asked before each day, ends it early. Raises the store's errors.
CaptionTally RepairSidecars(const WorkingPaths& paths, const QString& publisherHost,
                            const std::function<bool()>& stopRequested = {});
