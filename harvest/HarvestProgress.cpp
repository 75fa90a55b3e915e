#include "harvest/HarvestProgress.h"

#include "store/ArchiveDays.h"

namespace {

// Days are counted from the first one on which the estimate rests.
constexpr int DaysBeforeEstimate = 3;

} // namespace

int ArchiveDayCount(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return 0;
    qint64 days = first.daysTo(last) + 1;
    // The gap's days that fall inside the range.
    const QDate gapFirst = FirstArchiveDay.addDays(1);
    const QDate gapLast = ArchiveResumeDay.addDays(-1);
    const QDate from = qMax(first, gapFirst);
    const QDate to = qMin(last, gapLast);
    if (from <= to)
        days -= from.daysTo(to) + 1;
    return int(days);
}

qint64 EstimateMsLeft(int done, int toGo, qint64 elapsedMs)
{
    if (done < DaysBeforeEstimate || elapsedMs < 0)
        return -1;
    const int left = qMax(0, toGo - done);
    return elapsedMs * left / done;
}

qint64 EstimateMsPerDay(int done, qint64 elapsedMs)
{
    if (done < DaysBeforeEstimate || elapsedMs < 0)
        return -1;
    return elapsedMs / done;
}
