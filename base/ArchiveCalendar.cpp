/*
 * Plans which archive days to fetch and checks publisher addresses. The date functions keep days
 * inside the archive and step past the gap between FirstArchiveDay and ArchiveResumeDay;
 * CollectionStartDay builds on NextHarvestDate. Addresses are parsed strictly by QUrl and compared
 * as a Site from siteOf, so host case, a trailing dot and an omitted port 80 do not matter.
 */
#include "base/ArchiveCalendar.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

bool IsInArchiveGap(const QDate& day)
{
    // Both ends are exclusive, so FirstArchiveDay and ArchiveResumeDay are themselves archive
    // days.
    return day > FirstArchiveDay && day < ArchiveResumeDay;
}

QDate NewestDateOnEarth(const QDateTime& nowUtc)
{
    // The easternmost time zone is 14 hours ahead of UTC.
    constexpr int EasternmostOffsetSeconds = 14 * 3600;
    // At 10:00 UTC or later, adding 14 hours crosses midnight, so the result is the day after the
    // UTC date.
    return nowUtc.toUTC().addSecs(EasternmostOffsetSeconds).date();
}

QDate NextHarvestDate(const QDate& day, const QDate& today)
{
    QDate n = day.addDays(1);
    if (IsInArchiveGap(n))
        n = ArchiveResumeDay;
    // When `day` is already today, the next day is clamped back to today, so repeated calls stay
    // on today.
    if (n > today)
        n = today;
    return n;
}

QDate CollectionStartDay(const QDate& latest, const QDate& today, const QDate& from)
{
    QDate day = from.isValid() ? from : NextHarvestDate(latest, today);
    if (day < FirstArchiveDay)
        day = FirstArchiveDay;
    if (IsInArchiveGap(day))
        day = ArchiveResumeDay;
    // A start after today means nothing is left to collect, and an invalid date signals it.
    return day > today ? QDate() : day;
}

QString DayPageUrl(const QDate& day, const QString& publisherHost)
{
    // Month 3 gives "03"; year 2002 minus 2000 gives "02".
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    return u"http://"_s + publisherHost + u"/cgi-bin/pod/PhotoOfTheDay.cgi?month="_s +
           two(day.month()) + u"&day="_s + two(day.day()) + u"&year="_s + two(day.year() - 2000);
}

PickerDateCheck CheckedPickerDate(const QDate& date, const QDate& today)
{
    // FirstArchiveDay itself passes; any earlier day, and any day before ArchiveResumeDay, is
    // refused.
    if (date < ArchiveResumeDay && date != FirstArchiveDay)
        return {FirstArchiveDay, true};
    if (date > today)
        return {today, false};
    return {date, false};
}

namespace {

const QString IndexPagePath = u"/pod/index.html"_s;
const QString DayPagePath = u"/cgi-bin/pod/PhotoOfTheDay.cgi"_s;

// The site part of an address as the browser compares it: host in lower case without a
// trailing dot, and the port with http's default filled in.
struct Site
{
    QString host;
    int port = -1;
    bool operator==(const Site&) const = default;
};

Site siteOf(const QUrl& url)
{
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    // port(80) makes an unwritten port equal to an explicit :80.
    return {host, url.port(80)};
}

QUrl publisherUrl(const QString& hostPort)
{
    return QUrl(u"http://"_s + hostPort + u'/', QUrl::StrictMode);
}

// A number of one or two digits (a four-digit year is taken as written).
int queryNumber(const QUrlQuery& query, const QString& key)
{
    const QString text = query.queryItemValue(key);
    // Only lengths 1, 2 and 4 pass: "3" gives 3, "2002" gives 2002, while "123" or a missing key
    // gives -1.
    if (text.isEmpty() || text.size() > 4 || text.size() == 3)
        return -1;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    return text.toInt();
}

} // namespace

bool IsHostAndPort(const QString& hostPort)
{
    if (hostPort.isEmpty())
        return false;
    for (const QChar c : hostPort) {
        if (c.isSpace() || c == u'/' || c == u'\\' || c == u'?' || c == u'#' || c == u'@')
            return false;
    }
    const QUrl url = publisherUrl(hostPort);
    if (!url.isValid() || url.host().isEmpty() || url.host() == u"."_s)
        return false;
    // A port that is written must be a number from 1 to 65535 (QUrl takes ":" alone as none).
    if (hostPort.endsWith(u':'))
        return false;
    // port() is -1 when no port is written, so only a written 0 is refused here.
    return url.port() != 0;
}

QString NormalHostAndPort(const QString& hostPort)
{
    if (!IsHostAndPort(hostPort))
        return {};
    const QUrl url = publisherUrl(hostPort);
    const Site site = siteOf(url);
    // An IPv6 address keeps its brackets.
    QString normal = site.host.contains(u':') ? u'[' + site.host + u']' : site.host;
    // The written port, not the 80 that siteOf fills in, so a host given without a port stays
    // without one.
    if (url.port() > 0)
        normal += u':' + QString::number(url.port());
    return normal;
}

bool IsPublisherPageUrl(const QString& url, const QString& publisherHost)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != u"http"_s)
        return false;
    if (siteOf(address) != siteOf(publisherUrl(publisherHost)))
        return false;
    const QString path = address.path(QUrl::FullyEncoded);
    // The index page must be bare; the day script needs a query, and a fragment is allowed on it.
    if (path == IndexPagePath)
        return !address.hasQuery() && !address.hasFragment();
    return path == DayPagePath && address.hasQuery();
}

bool IsPublisherRedirectTarget(const QString& url, const QString& publisherHost)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !address.userInfo().isEmpty())
        return false;
    const Site publisher = siteOf(publisherUrl(publisherHost));
    if (address.scheme() == u"http"_s)
        return siteOf(address) == publisher;
    // Over https only the host must match, and any port is accepted.
    return address.scheme() == u"https"_s && siteOf(address).host == publisher.host;
}

bool IsPublisherPageUrlOverWeb(const QString& url, const QString& publisherHost)
{
    if (IsPublisherPageUrl(url, publisherHost))
        return true;
    QUrl address(url, QUrl::StrictMode);
    if (address.scheme() != u"https"_s || !IsPublisherRedirectTarget(url, publisherHost))
        return false;
    // Its http form on the publisher's site answers the rest.
    address.setScheme(u"http"_s);
    // The publisher's written port, or -1 for none, so the rebuilt http address passes the site
    // check in IsPublisherPageUrl.
    address.setPort(publisherUrl(publisherHost).port());
    return IsPublisherPageUrl(address.toString(QUrl::FullyEncoded), publisherHost);
}

QDate DayOfPageUrl(const QString& url)
{
    const QUrlQuery query{QUrl(url)};
    const int month = queryNumber(query, u"month"_s);
    const int day = queryNumber(query, u"day"_s);
    int year = queryNumber(query, u"year"_s);
    if (month < 0 || day < 0 || year < 0)
        return {};
    // A two-digit year counts from 2000 ("01" gives 2001), and a four-digit one stays as written;
    // an impossible month or day gives an invalid QDate.
    if (year < 100)
        year += 2000;
    return QDate(year, month, day);
}
