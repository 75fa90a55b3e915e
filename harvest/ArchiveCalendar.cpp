#include "harvest/ArchiveCalendar.h"

using namespace Qt::StringLiterals;

bool IsInArchiveGap(const QDate& day)
{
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
    return u"http://"_s + publisherHost + u"/cgi-bin/pod/PhotoOfTheDay.cgi?month="_s +
           two(day.month()) + u"&day="_s + two(day.day()) + u"&year="_s + two(day.year() - 2000);
}
