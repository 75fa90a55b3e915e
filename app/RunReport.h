#pragma once

#include "download/PhotoTally.h"
#include "harvest/HarvestProgress.h"

#include <QString>

class PodContext;

// A time span as the user reads it: "1 h 5 min", "12 min", "40 s".
QString DurationText(const PodContext& context, qint64 ms);

// Where a harvest stands, on one line: the days done of the days to go, the photos fetched of
// those queued, and the time left once there is an estimate.
QString ProgressText(const PodContext& context, const HarvestProgress& progress,
                     const PhotoTally& photos);

// What a run did: the days recorded, already recorded and failed, and the photos fetched,
// substituted, failed and still to fetch, on two lines.
QString RunSummaryText(const PodContext& context, const HarvestTally& days,
                       const PhotoTally& photos);
