#pragma once

#include <QDate>

// What one harvest run is asked to do: where it starts, where it stops, and what it does with
// each day it reads. The caller builds one for each run; nothing of it outlives the run.
struct HarvestRequest
{
    // The day the run starts at; its page is on the publisher's host of the options.
    QDate firstDay;
    // The newest recorded day as the caller's plan found it (CollectionPlan::newestRecorded;
    // invalid when the store could not be read). When the run starts at the day after it, a
    // missing first page means that nothing newer is published yet, not a failure.
    QDate newestRecorded;
    // The last day the run harvests; the run stops after it (invalid: no limit).
    QDate lastDay;
    // What the run does with each day: the log line, the row, the photo.
    bool logDays = true;
    bool recordDays = true;
    bool queuePhotos = true;
    // Whether the end of the run at the archive's last day, or at once because the collection
    // is up to date, is told (ArchiveEndReached, UpToDate); a quiet run ends without either.
    bool announceEnd = true;
};
