#pragma once

#include "overview/OverviewState.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <array>

// A recorded day and the states of its two photo files.
struct RecordedDay
{
    QDate day;
    FileState normal = FileState::Whole;
    FileState large = FileState::Whole;
};

// The number of days in each state.
using StateCounts = std::array<int, OverviewStateCount>;

// Every day from the first of January of the archive's first year to the last of December of
// the year of its last day (today, or the newest recorded day when that is later), with its
// state, and the number of days in each state by year and in all. The days before the
// archive's first day are outside it: they have no state and are not counted. A value, cheap to
// copy: a byte or two a day.
class CollectionOverview
{
public:
    CollectionOverview() = default;
    // The overview of these recorded days (in any order; days before the archive are left
    // out), with `today` as the last day that can be published.
    CollectionOverview(const QList<RecordedDay>& recorded, const QDate& today);

    bool isEmpty() const { return m_states.isEmpty(); }
    int firstYear() const { return m_origin.year(); }
    int lastYear() const { return m_lastYear; }
    // The day the overview was made for.
    QDate today() const { return m_today; }
    // True for a day of the archive the overview holds (from its first day to the year's end).
    bool contains(const QDate& day) const;
    // The state of a day it contains.
    OverviewState state(const QDate& day) const;
    // The states of the photo files of a recorded day it contains (Whole for other days).
    FileState normalState(const QDate& day) const;
    FileState largeState(const QDate& day) const;

    // The days of a year (its days before the archive's first day left out) and of all years.
    const StateCounts& yearCounts(int year) const;
    const StateCounts& totals() const { return m_totals; }

private:
    qint64 indexOf(const QDate& day) const { return m_origin.daysTo(day); }

    QDate m_origin; // the first of January of the first year
    QDate m_today;
    int m_lastYear = 0;
    QByteArray m_states; // an OverviewState a day, OutsideArchive before the first day
    // A recorded day: bit 7, the normal file's state in bits 0-2, the large one's in bits 3-5.
    QByteArray m_files;
    QList<StateCounts> m_yearCounts;
    StateCounts m_totals{};
};
