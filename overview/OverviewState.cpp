/*
 * Maps a day to the state the overview shows for it: a recorded day by its files alone, and any
 * other day by the archive calendar and today.
 */
#include "overview/OverviewState.h"

#include "base/ArchiveCalendar.h"

OverviewState ClassifyOverviewDay(const QDate& day, const QDate& today,
                                  std::optional<DayState> recorded)
{
    if (recorded) {
        switch (*recorded) {
        case DayState::Whole:
        case DayState::NotRecorded:
            return OverviewState::Whole;
        case DayState::Changed:
            return OverviewState::Changed;
        case DayState::Cut:
        case DayState::Missing:
            return OverviewState::PhotoMissing;
        }
        return OverviewState::PhotoMissing;
    }
    // Checked before `today`, so a day in the gap that is also after today shows as having no
    // page.
    if (day < FirstArchiveDay || IsInArchiveGap(day))
        return OverviewState::NoPage;
    if (day > today)
        return OverviewState::NotPublished;
    return OverviewState::NotRecorded;
}
