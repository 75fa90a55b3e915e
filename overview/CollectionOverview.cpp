#include "overview/CollectionOverview.h"

#include "store/ArchiveDays.h"

#include <algorithm>

namespace {

// The state byte of a day before the archive's first day.
constexpr char OutsideArchive = char(0xff);

const StateCounts NoCounts{};

} // namespace

CollectionOverview::CollectionOverview(const QList<RecordedDay>& recorded, const QDate& today)
    : m_origin(FirstArchiveDay.year(), 1, 1), m_today(today)
{
    QDate last = today;
    for (const RecordedDay& day : recorded)
        last = std::max(last, day.day);
    last = std::max(last, FirstArchiveDay);
    m_lastYear = last.year();
    const QDate end(m_lastYear, 12, 31);
    const qint64 days = m_origin.daysTo(end) + 1;
    m_states = QByteArray(days, OutsideArchive);
    m_faults = QByteArray(days, 0);

    // The recorded days first, as a mark in the fault bytes: bit 7 set.
    for (const RecordedDay& day : recorded) {
        if (!day.day.isValid() || day.day < FirstArchiveDay)
            continue;
        m_faults[indexOf(day.day)] =
            char(0x80 | (quint8(day.large) & 0x7) << 4 | (quint8(day.normal) & 0xf));
    }

    m_yearCounts.resize(m_lastYear - firstYear() + 1);
    QDate day = FirstArchiveDay;
    for (qint64 at = indexOf(day); at < days; ++at, day = day.addDays(1)) {
        const quint8 faults = quint8(m_faults.at(at));
        const bool isRecorded = faults & 0x80;
        const OverviewState state = ClassifyOverviewDay(
            day, today, isRecorded, PhotoFault(faults & 0xf), PhotoFault((faults >> 4) & 0x7));
        m_states[at] = char(state);
        ++m_yearCounts[day.year() - firstYear()][int(state)];
        ++m_totals[int(state)];
    }
}

bool CollectionOverview::contains(const QDate& day) const
{
    if (!day.isValid() || day < FirstArchiveDay || isEmpty())
        return false;
    return indexOf(day) < m_states.size();
}

OverviewState CollectionOverview::state(const QDate& day) const
{
    return contains(day) ? OverviewState(m_states.at(indexOf(day))) : OverviewState::NoPage;
}

PhotoFault CollectionOverview::normalFault(const QDate& day) const
{
    return contains(day) ? PhotoFault(quint8(m_faults.at(indexOf(day))) & 0xf) : PhotoFault::None;
}

PhotoFault CollectionOverview::largeFault(const QDate& day) const
{
    return contains(day) ? PhotoFault((quint8(m_faults.at(indexOf(day))) >> 4) & 0x7)
                         : PhotoFault::None;
}

const StateCounts& CollectionOverview::yearCounts(int year) const
{
    if (isEmpty() || year < firstYear() || year > m_lastYear)
        return NoCounts;
    return m_yearCounts.at(year - firstYear());
}
