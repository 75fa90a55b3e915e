#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The answer to a HEAD request: the HTTP status (0 when none came) and the answer's Retry-After
// header ("" without one).
struct PageHead
{
    long status = 0;
    QByteArray retryAfter;
};

// Asks for a page's head with a HEAD request that follows redirects: the answer of the last
// address. No answer (status 0) when the server cannot be reached within `timeoutMs`, or when
// `stop` returns true while the request is going on (it is asked about once a second).
PageHead AskPageHead(const QString& url, const std::function<bool()>& stop, long timeoutMs);

// The HTTP status of a page, asked with a HEAD request that follows redirects: 404 tells that
// a day is not published yet. 0 when the server cannot be reached in time, or when `stop`
// returns true while the request is going on (it is asked about once a second).
long PageStatus(const QString& url, const std::function<bool()>& stop = {});
