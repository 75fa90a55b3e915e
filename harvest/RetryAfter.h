#pragma once

#include <QByteArray>
#include <QDateTime>

// The wait a Retry-After header asks for, in whole seconds: the header is either a number of
// seconds or an HTTP date. 0 when the header is absent, unreadable or names a time gone by.
qint64 RetryAfterSeconds(const QByteArray& value, const QDateTime& now);
