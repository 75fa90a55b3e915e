#pragma once

#include "base/DurationText.h"
#include "download/PhotoTally.h"
#include "harvest/HarvestProgress.h"

#include <QString>

class PodContext;

// Where a harvest stands, on one line: the days done of the days to go, the photos fetched of
// those queued, and the time left once there is an estimate. While the run's last day is not
// known: the days done, the photos and the pace, and no total.
QString ProgressText(const PodContext& context, const HarvestProgress& progress,
                     const PhotoTally& photos);

// The pace of a harvest, "12 days a minute"; "" while there is no estimate.
QString ProgressPace(const PodContext& context, qint64 msPerDay);

// What a run did: the days recorded, already recorded and failed, and the photos fetched,
// substituted, failed and still to fetch, on two lines.
QString RunSummaryText(const PodContext& context, const HarvestTally& days,
                       const PhotoTally& photos);
