/*
 * Holds the date rules of the publisher's archive: a gap with no days between FirstArchiveDay and
 * ArchiveResumeDay, stepping to the next day past that gap but not beyond today, the day page's
 * address, and recognising the publisher's pages.
 */
#include "harvest/ArchiveCalendar.h"

using namespace Qt::StringLiterals;

bool IsInArchiveGap(const QDate& day)
{
    // Both ends are excluded, so FirstArchiveDay and ArchiveResumeDay are themselves archive days.
    return day > FirstArchiveDay && day < ArchiveResumeDay;
}

QDate NextHarvestDate(const QDate& day, const QDate& today)
{
    QDate n = day.addDays(1);
    if (IsInArchiveGap(n))
        n = ArchiveResumeDay;
    if (n > today)
        n = today;
    return n;
}

QString DayPageUrl(const QDate& day, const QString& publisherHost)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    // Month and day are padded to two digits, and the year is given minus 2000: 3 March 2007 gives
    // month=03&day=03&year=07.
    return u"http://"_s + publisherHost + u"/cgi-bin/pod/PhotoOfTheDay.cgi?month="_s +
           two(day.month()) + u"&day="_s + two(day.day()) + u"&year="_s + two(day.year() - 2000);
}

PickerDateCheck CheckedPickerDate(const QDate& date, const QDate& today)
{
    // Any date before ArchiveResumeDay except FirstArchiveDay goes to FirstArchiveDay with the
    // flag set; a future date becomes today, unflagged.
    if (date < ArchiveResumeDay && date != FirstArchiveDay)
        return {FirstArchiveDay, true};
    if (date > today)
        return {today, false};
    return {date, false};
}

bool IsPublisherPageUrl(const QString& url, const QString& publisherHost)
{
    const QString site = u"http://"_s + publisherHost;
    if (url == site + u"/pod/index.html"_s)
        return true;
    return url.contains(site + u"/cgi-bin/pod/PhotoOfTheDay.cgi?"_s);
}
