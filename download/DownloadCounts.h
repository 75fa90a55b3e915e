#pragma once

#include <QtGlobal>

// What the download displays show, as numbers: the workers by state and the queue's entries
// still to do. The window's status bar and tray tool-tip put them into words.
struct DownloadCounts
{
    int workerCount = 0;    // workers in the pool
    quint8 busyMask = 0;    // bit i set: worker i is fetching a file
    quint8 waitingMask = 0; // bit i set: worker i waits to try its file again
    int toDo = 0;           // entries still to do (waiting, being fetched or failed)
    int downloading = 0;    // entries being fetched whose worker is not waiting to retry
    int retrying = 0;       // entries whose worker waits to try them again

    bool operator==(const DownloadCounts&) const = default;
};
