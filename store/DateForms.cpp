/*
 * Formats dates in fixed, locale-independent forms and reads the stored ISO form back.
 */
#include "store/DateForms.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString UsDateText(const QDate& day)
{
    return day.toString(u"MM/dd/yyyy"_s);
}

QString CompactDateText(const QDate& day)
{
    return day.toString(u"yyyyMMdd"_s);
}

QString LongUsDateText(const QDate& day)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, u"MMMM d, yyyy"_s);
}

QString StoreDateText(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

QDate DateFromStoreText(const QString& text)
{
    // Only the first ten characters are read, so a stored value with a time after the date still
    // parses.
    return QDate::fromString(text.left(10), Qt::ISODate);
}
