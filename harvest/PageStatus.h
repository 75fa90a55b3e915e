#pragma once

#include <QString>
#include <functional>

// The HTTP status of a page, asked with a HEAD request that follows redirects: 404 tells that
// a day is not published yet. 0 when the server cannot be reached in time, or when `stop`
// returns true while the request is going on (it is asked about once a second).
long PageStatus(const QString& url, const std::function<bool()>& stop = {});
