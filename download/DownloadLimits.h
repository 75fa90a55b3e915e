#pragma once

#include <QtGlobal>

// How politely and how far a worker goes with one file. The defaults are what the program uses;
// tests shorten the times so that faults take seconds.
struct DownloadLimits
{
    // A body larger than this is abandoned.
    qint64 maxPhotoBytes = qint64(64) * 1024 * 1024;
    // Pauses between the attempts of one file: the first, doubling up to the cap, with jitter.
    int firstRetryPauseMs = 1000;
    int maxRetryPauseMs = 60000;
    // A Retry-After longer than this gives the file up for this run.
    int maxRetryAfterSeconds = 600;
    // A transfer slower than this many bytes a second for this long is a failed attempt.
    int lowSpeedBytesPerSecond = 1024;
    int lowSpeedSeconds = 30;
    // Redirects followed within one attempt; more is a redirect loop.
    int maxRedirects = 10;
};
