#pragma once

#include "store/FixityState.h"

#include <QDate>
#include <QtGlobal>
#include <optional>

// The state of one day of the archive as the overview of the whole collection shows it: the
// three states of a recorded day, then the days without a row.
enum class OverviewState : quint8 {
    Whole = 0,        // recorded, both photo files on disk and whole
    PhotoMissing = 1, // recorded, but a photo file is missing, empty, cut short or not a file
    Changed = 2,      // recorded, both files whole, but one is not the file that was fetched
    NotRecorded = 3,  // the publisher has a page for it, the collection has no row
    NoPage = 4,       // the publisher has no page for it (before the archive, or its gap)
    NotPublished = 5, // after today
};
constexpr int OverviewStateCount = 6;

// The state of `day` in the overview, `today` being the last day that can be published.
// `recorded`: the state of the day's photo files when the collection has a row for it
// (ClassifyDay of store/FixityState.h), nothing when it has none. A recorded day shows what its
// files are whatever the calendar says (a row for a day after today, or in the gap); a file
// without a fixity record yet counts as whole, as nothing was found wrong with it.
OverviewState ClassifyOverviewDay(const QDate& day, const QDate& today,
                                  std::optional<DayState> recorded);
