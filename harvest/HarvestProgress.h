#pragma once

#include <QDate>
#include <QtGlobal>

// Where a harvest stands: the days read, and the days it has to go through once its last day
// is known (0 while it is not: the publisher's last day is learnt only from its pages), with an
// estimate of the time left (-1 while there is none) and the pace (-1 until a few days are read).
struct HarvestProgress
{
    int daysDone = 0;
    int daysToGo = 0;
    qint64 msLeft = -1;
    qint64 msPerDay = -1;

    bool endKnown() const { return daysToGo > 0; }
    bool operator==(const HarvestProgress&) const = default;
};

// What a harvest made of the days it read.
struct HarvestTally
{
    int recorded = 0;
    int already = 0;
    int failed = 0;
};

// The archive's days from `first` to `last`, both included, without the archive's gap; 0 when
// `last` comes before `first`.
int ArchiveDayCount(const QDate& first, const QDate& last);

// The time left for `toGo` days when `done` of them took `elapsedMs`; -1 until a few days are
// done, as the first ones say little about the pace.
qint64 EstimateMsLeft(int done, int toGo, qint64 elapsedMs);
// The time one day took on average when `done` days took `elapsedMs`; -1 until a few days are
// done, as for the time left.
qint64 EstimateMsPerDay(int done, qint64 elapsedMs);
