#include "overview/OverviewState.h"

#include "base/ArchiveCalendar.h"

namespace {

bool isMissing(PhotoFault fault)
{
    return fault != PhotoFault::None && fault != PhotoFault::Changed;
}

} // namespace

OverviewState ClassifyOverviewDay(const QDate& day, const QDate& today, bool recorded,
                                  PhotoFault normal, PhotoFault large)
{
    if (recorded) {
        if (isMissing(normal) || isMissing(large))
            return OverviewState::PhotoMissing;
        if (normal == PhotoFault::Changed || large == PhotoFault::Changed)
            return OverviewState::Changed;
        return OverviewState::Whole;
    }
    if (IsInArchiveGap(day))
        return OverviewState::NoPage;
    if (day > today)
        return OverviewState::NotPublished;
    return OverviewState::NotRecorded;
}
