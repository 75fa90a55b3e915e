#pragma once

#include <QDate>
#include <QUrl>

// What one harvest run is asked to do: where it starts, where it stops, and what it does with
// each day it reads. The caller builds one for each run; nothing of it outlives the run.
struct HarvestRequest
{
    // The day page the run starts at.
    QUrl firstPage;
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
