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
