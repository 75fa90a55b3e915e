#include "download/AttemptOutcome.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

AttemptOutcome outcome(AttemptVerdict verdict, TFailReason reason, long status = 0)
{
    AttemptOutcome result;
    result.verdict = verdict;
    result.failure.Reason = reason;
    result.failure.Status = int(status);
    return result;
}

} // namespace

AttemptOutcome ClassifyAttempt(const AttemptFacts& facts)
{
    const long status = facts.status;
    const CURLcode code = facts.code;
    using enum AttemptVerdict;
    if (code == CURLE_OK && status >= 200 && status < 300) {
        switch (CheckPhotoBody(facts.body)) {
        case BodyVerdict::Photo:
            return AttemptOutcome{Photo, FetchFailure(), 0};
        case BodyVerdict::NotImage:
            return outcome(Failed, TFailReason::frNotImage, status);
        case BodyVerdict::CutShort:
            return outcome(Failed, TFailReason::frCutShort, status);
        }
    }
    if (facts.overLimit || code == CURLE_FILESIZE_EXCEEDED)
        return outcome(GivenUp, TFailReason::frTooLarge, status);
    if (status == 404 || status == 410)
        return outcome(GivenUp, TFailReason::frNotFound, status);
    if (code == CURLE_TOO_MANY_REDIRECTS)
        return outcome(Failed, TFailReason::frRedirectLoop, status);
    if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // Only http and https are followed: a redirect to file: (or any other scheme) stays
        // what it is on every attempt.
        AttemptOutcome offWeb = outcome(GivenUp, TFailReason::frRedirectedOffWeb, status);
        const QString scheme = QUrl(facts.lastUrl).scheme();
        offWeb.failure.Detail = (scheme.isEmpty() ? u"?"_s : scheme) + u':';
        return offWeb;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        // The photo's time is used up (curl may end a moment early, and less than a second is
        // worth no new attempt): no further attempt in this run.
        return outcome(facts.timeLeftMs < 1000 ? GivenUp : Failed, TFailReason::frTooSlow, status);
    }
    if (code == CURLE_PARTIAL_FILE)
        return outcome(Failed, TFailReason::frCutShort, status);
    if (code == CURLE_WRITE_ERROR)
        return outcome(Failed, TFailReason::frNotSaved, status);
    if (status >= 400) {
        // Only a busy publisher's wait is heeded.
        const qint64 retryAfter = status == 429 || status == 503 ? facts.retryAfterSecs : 0;
        if (retryAfter > facts.maxRetryAfterSecs) {
            // Not worth waiting for in this run; the entry is kept for the next one.
            AttemptOutcome later = outcome(GivenUp, TFailReason::frRetryLater, status);
            later.failure.RetryAfterSecs = retryAfter;
            return later;
        }
        AttemptOutcome busy = outcome(Failed, TFailReason::frHttpStatus, status);
        if (retryAfter > 0)
            busy.leastPauseMs = retryAfter * 1000;
        return busy;
    }
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        return outcome(Failed, TFailReason::frHostNotFound);
    if (code == CURLE_COULDNT_CONNECT)
        return outcome(Failed, TFailReason::frConnectionRefused);
    return outcome(Failed, TFailReason::frNetwork, status);
}
