#pragma once

#include "download/FetchFailure.h"

#include <QString>
#include <QtGlobal>

// What a queued file is: the normal-size photo, the large wallpaper, or (only inside a worker)
// the small wallpaper fetched in place of a missing large one.
enum class TSizeKind : quint8 { skNormal = 0, skLarge = 1, skSmallForLarge = 2 };

// Where a queued file stands. Waiting, fetching and failed entries are the unfinished ones.
enum class TDownloadState : quint8 {
    dsWaiting = 0,
    dsFetching = 1,
    dsFailed = 2,
    dsSubstituted = 3
};

// One file in the download queue.
struct TDownloadInfo
{
    // Unique among the entries present; 64 bits, so it never wraps.
    quint64 Id = 0;
    QString Url;
    QString FileName;
    TSizeKind SizeKind = TSizeKind::skNormal;
    TDownloadState State = TDownloadState::dsWaiting;
    // Earlier runs in which this file failed (kept in photo.nqf).
    quint8 RunsFailed = 0;
    // Why the file failed, once it has; while a worker waits to try it again, why the last
    // attempt failed.
    FetchFailure Failure;
    // When more recorded days than one name this file: the first of them (a Julian day), whose
    // photo a file on disk with other bytes is; SharedWithUnknownDay when the store could not
    // tell (the file on disk is kept all the same); 0 otherwise.
    qint64 SharedWithDay = 0;
    static constexpr qint64 SharedWithUnknownDay = -1;
    // While a worker waits to try the file again: when, in ms since the epoch; 0 otherwise.
    qint64 RetryAtMs = 0;
    // A waiting entry whose host was given up in this run: it is not handed out again before
    // the next run (or a retry the user asks for), and stays queued.
    bool Held = false;
};
