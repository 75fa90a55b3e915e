/*
 * Builds the whole overview once, at construction, and then answers every query by array lookup. A
 * day's index is its distance in days from 1 January of the archive's first year, and it is the
 * same for both byte arrays. The constructor first packs each recorded day's two file states into
 * m_files. It then walks from FirstArchiveDay to the last year's end, classifying each day and
 * counting it by year and in total. Queries go through contains, so a default-constructed overview
 * or a day it does not hold falls back to NoPage or Whole.
 */
#include "overview/CollectionOverview.h"

#include "store/ArchiveDays.h"

#include <algorithm>

namespace {

// The state byte of a day before the archive's first day.
constexpr char OutsideArchive = char(0xff);
// The mark of a recorded day in its file byte.
constexpr quint8 RecordedMark = 0x80;

// yearCounts returns a reference, so the empty answer for a year outside the overview must outlive
// every call; a namespace-level constant does.
const StateCounts NoCounts{};

} // namespace

CollectionOverview::CollectionOverview(const QList<RecordedDay>& recorded, const QDate& today)
    : m_origin(FirstArchiveDay.year(), 1, 1), m_today(today)
{
    QDate last = today;
    for (const RecordedDay& day : recorded)
        last = std::max(last, day.day);
    // The last year covers today, any later recorded day, and at least the archive's first day, so
    // the arrays always reach the first year's end.
    last = std::max(last, FirstArchiveDay);
    m_lastYear = last.year();
    const QDate end(m_lastYear, 12, 31);
    // For example, from 1 January of a common year to 31 December of a following leap year, daysTo
    // gives 730, so there are 731 slots.
    const qint64 days = m_origin.daysTo(end) + 1;
    m_states = QByteArray(days, OutsideArchive);
    m_files = QByteArray(days, 0);

    // The recorded days first, in the file bytes.
    for (const RecordedDay& day : recorded) {
        // indexOf would be negative for a day before the archive, so such days are skipped; a
        // duplicate day overwrites the earlier one's byte.
        if (!day.day.isValid() || day.day < FirstArchiveDay)
            continue;
        // A normal state of value 2 and a large state of value 1 pack as 0x80 | 0x08 | 0x02 =
        // 0x8A.
        m_files[indexOf(day.day)] =
            char(RecordedMark | (quint8(day.large) & 0x7) << 3 | (quint8(day.normal) & 0x7));
    }

    m_yearCounts.resize(m_lastYear - firstYear() + 1);
    QDate day = FirstArchiveDay;
    // The walk starts at the first archive day's index, so earlier slots keep OutsideArchive and
    // are counted nowhere.
    for (qint64 at = indexOf(day); at < days; ++at, day = day.addDays(1)) {
        const quint8 files = quint8(m_files.at(at));
        std::optional<DayState> recordedState;
        // An unmarked day passes an empty optional, so ClassifyOverviewDay judges it by its date
        // against today alone.
        if (files & RecordedMark)
            recordedState = ClassifyDay(FileState(files & 0x7), FileState((files >> 3) & 0x7));
        const OverviewState state = ClassifyOverviewDay(day, today, recordedState);
        m_states[at] = char(state);
        ++m_yearCounts[day.year() - firstYear()][int(state)];
        ++m_totals[int(state)];
    }
}

bool CollectionOverview::contains(const QDate& day) const
{
    // A default overview has no arrays and an invalid origin, so it must be refused before
    // indexOf; the size check refuses days after the last year's end.
    if (!day.isValid() || day < FirstArchiveDay || isEmpty())
        return false;
    return indexOf(day) < m_states.size();
}

OverviewState CollectionOverview::state(const QDate& day) const
{
    return contains(day) ? OverviewState(m_states.at(indexOf(day))) : OverviewState::NoPage;
}

FileState CollectionOverview::normalState(const QDate& day) const
{
    return contains(day) ? FileState(quint8(m_files.at(indexOf(day))) & 0x7) : FileState::Whole;
}

FileState CollectionOverview::largeState(const QDate& day) const
{
    return contains(day) ? FileState((quint8(m_files.at(indexOf(day))) >> 3) & 0x7)
                         : FileState::Whole;
}

const StateCounts& CollectionOverview::yearCounts(int year) const
{
    if (isEmpty() || year < firstYear() || year > m_lastYear)
        return NoCounts;
    return m_yearCounts.at(year - firstYear());
}
