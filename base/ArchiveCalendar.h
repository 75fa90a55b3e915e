#pragma once

#include "store/ArchiveDays.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The publisher's archive calendar (its first days are in store/ArchiveDays.h).

// True for the days of the gap (14 March to 20 April 2001).
bool IsInArchiveGap(const QDate& day);

// The newest date a publisher anywhere can have a page for: the date that is already today
// somewhere on Earth, which is the date at UTC+14 (the easternmost time zone) at `nowUtc`.
QDate NewestDateOnEarth(const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());

// The day to fetch after `day`: the next calendar day, past the gap, never later than `today`.
QDate NextHarvestDate(const QDate& day, const QDate& today = QDate::currentDate());

// The day a collection starts at: `from` when given, else the day after `latest` (the newest
// recorded day); brought past the archive's start and its gap. Invalid when it lies after `today`.
QDate CollectionStartDay(const QDate& latest, const QDate& today, const QDate& from = QDate());

// The address of a day's page on the publisher's host (host[:port]).
QString DayPageUrl(const QDate& day, const QString& publisherHost);

// What a date picker must show instead of `date` to stay inside the archive: a day before the
// archive or in its gap becomes the first archive day (and the user is told: `refused`), a
// day after `today` becomes today (silently).
struct PickerDateCheck
{
    QDate date;
    bool refused = false;
};
PickerDateCheck CheckedPickerDate(const QDate& date, const QDate& today = QDate::currentDate());

// True when `hostPort` names a web host with an optional port, as --publisher-host takes it:
// "publisher.example", "Publisher.Example.:80", "127.0.0.1:8471", "[::1]:8080". Not a scheme,
// a path, a query, a user, blanks, an empty host or a port outside 1 to 65535.
bool IsHostAndPort(const QString& hostPort);
// The form the browser gives a host and port: the host in lower case and without a trailing
// dot, the port as written ("Publisher.Example.:80" gives "publisher.example:80"). Empty when
// `hostPort` is not a host with an optional port.
QString NormalHostAndPort(const QString& hostPort);

// True when the Get tab's browser may load `url`: the publisher's index page, or the day-page
// script with a query, on the publisher's own site. The address is taken apart from its start:
// scheme http, the same host (in any case, with or without a trailing dot) and the same
// effective port (80 when none is written), then the exact path.
bool IsPublisherPageUrl(const QString& url, const QString& publisherHost);
// True when the publisher may send a request for one of its pages on to `url`: any path on its
// own site over http, or on its host over https (http and https of one host are one publisher).
bool IsPublisherRedirectTarget(const QString& url, const QString& publisherHost);
// The same as IsPublisherPageUrl, also for the https form of a page on the publisher's host.
bool IsPublisherPageUrlOverWeb(const QString& url, const QString& publisherHost);

// The day a day-page address names in its query ("month=03&day=13&year=01"), or an invalid
// date when it names none.
QDate DayOfPageUrl(const QString& url);
