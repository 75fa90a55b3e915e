#pragma once

#include <QtGlobal>

// The photo files of a run, by what became of them: queued, fetched, saved in the small size
// in place of a missing large one, failed, and still waiting or being fetched.
struct PhotoTally
{
    int queued = 0;
    int fetched = 0;
    int substituted = 0;
    int failed = 0;
    int pending = 0;

    // What happened since `start` was taken: the files queued and fetched since then, the
    // substituted and failed ones added since (entries retried meanwhile count no more), and
    // all the files still pending.
    PhotoTally Since(const PhotoTally& start) const
    {
        PhotoTally run;
        run.queued = qMax(0, queued - start.queued);
        run.fetched = qMax(0, fetched - start.fetched);
        run.substituted = qMax(0, substituted - start.substituted);
        run.failed = qMax(0, failed - start.failed);
        run.pending = pending;
        return run;
    }
};
