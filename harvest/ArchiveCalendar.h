#pragma once

#include <QDate>
#include <QString>

// The publisher's archive calendar: it starts on 13 March 2001 and has no pages from
// 14 March to 20 April 2001.
inline const QDate FirstArchiveDay{2001, 3, 13};
inline const QDate ArchiveResumeDay{2001, 4, 21};
// What an empty table reports as its newest day: the day before the first one.
inline const QDate BeforeFirstArchiveDay{2001, 3, 12};

// True for the days of the gap (14 March to 20 April 2001).
bool IsInArchiveGap(const QDate& day);

// The day to fetch after `day`: the next calendar day, past the gap, never later than `today`.
QDate NextHarvestDate(const QDate& day, const QDate& today = QDate::currentDate());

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

// True when the Get tab's browser may load `url`: the publisher's index page exactly, or any
// address that holds the publisher's day-page prefix.
bool IsPublisherPageUrl(const QString& url, const QString& publisherHost);
