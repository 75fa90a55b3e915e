#include "harvest/RetryAfter.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

qint64 RetryAfterSeconds(const QByteArray& value, const QDateTime& now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return 0;
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return qMax<qint64>(0, seconds);
    // An HTTP date is always in English and in GMT, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
    QDateTime when =
        QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
    if (!when.isValid())
        return 0;
    when.setTimeZone(QTimeZone::utc());
    return qMax<qint64>(0, now.secsTo(when));
}
