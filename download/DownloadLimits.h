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
    // The least pace a photo is fetched at: the time all attempts at one photo may take
    // together is the size limit at this pace (64 MB at 50 KB/s: about 22 minutes), and a run
    // counts a transfer as progress only while bytes arrive at least this fast.
    qint64 leastPaceBytesPerSecond = 50 * 1024;
    // Redirects followed within one attempt; more is a redirect loop.
    int maxRedirects = 10;
};

// The time all attempts at one photo may take together, in milliseconds (at least 10 s).
inline qint64 PhotoTimeLimitMs(const DownloadLimits& limits)
{
    const qint64 pace = limits.leastPaceBytesPerSecond > 0 ? limits.leastPaceBytesPerSecond : 1;
    const qint64 ms =
        limits.maxPhotoBytes / pace * 1000 + limits.maxPhotoBytes % pace * 1000 / pace;
    return ms < 10000 ? 10000 : ms;
}
