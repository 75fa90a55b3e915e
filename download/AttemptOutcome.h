#pragma once

#include "download/FetchFailure.h"
#include "download/PhotoCheck.h"

#include <curl/curl.h>

// What one attempt at a photo file brought, as the worker saw it when the transfer ended.
struct AttemptFacts
{
    CURLcode code = CURLE_OK;  // how the transfer ended
    long status = 0;           // the HTTP status, 0 when no answer came
    BodyFacts body;            // what arrived; looked at only for a complete 2xx answer
    bool overLimit = false;    // the body ran past the size limit and was cut off
    qint64 retryAfterSecs = 0; // the answer's Retry-After, 0 when it gave none
    qint64 timeLeftMs = 0;     // of the time all attempts at the photo share, after this one
    int maxRetryAfterSecs = 0; // the longest Retry-After waited for in this run
    QString lastUrl;           // the address the transfer ended at (a redirect's target)
};

// What became of the attempt.
enum class AttemptVerdict {
    Photo,  // a complete photo arrived
    Failed, // it failed; another attempt may follow (a lasting failure is tried once more only)
    GivenUp // it failed, and no further attempt at the address is made in this run
};

struct AttemptOutcome
{
    AttemptVerdict verdict = AttemptVerdict::Failed;
    FetchFailure failure;    // why it failed; no reason for a photo
    qint64 leastPauseMs = 0; // the wait before the next attempt that the publisher asked for

    bool operator==(const AttemptOutcome&) const = default;
};

// The outcome of one attempt and its cause, by the answer's status, its body, the transfer's
// result and the time left for the photo.
AttemptOutcome ClassifyAttempt(const AttemptFacts& facts);
