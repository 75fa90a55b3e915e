#pragma once

#include <QtGlobal>

// Why the last attempt at a file failed.
enum TFailReason : quint8 {
    frNone = 0,
    frNotImage,          // the body is not a photo (wrong type or no image signature)
    frCutShort,          // fewer bytes than announced, or a JPEG without its end marker
    frTooLarge,          // the body is over the size limit
    frRedirectLoop,      // more redirects than allowed
    frTooSlow,           // the transfer crawled below the speed limit
    frRetryLater,        // 429 or 503 asking for a wait longer than the program waits
    frHttpStatus,        // any other error status
    frNotFound,          // 404
    frNetwork,           // the server could not be reached or the connection broke
    frNotSaved,          // the file could not be written or put in place
    frHostNotFound,      // the server's name could not be resolved
    frConnectionRefused, // the server did not take the connection
    frLastReason = frConnectionRefused
};

// A failure as the queue keeps it for the list and the unattended run's report.
struct FetchFailure
{
    quint8 Reason = frNone;
    int Status = 0;            // the HTTP status, where one was given
    qint64 RetryAfterSecs = 0; // frRetryLater: the wait the server asked for

    bool operator==(const FetchFailure&) const = default;
};
