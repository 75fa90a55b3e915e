#pragma once

#include <QDate>
#include <QtGlobal>

// The state of one day of the archive as the overview of the whole collection shows it, from
// the worst to the best of what a recorded day can be, then the days without a row.
enum class OverviewState : quint8 {
    Whole = 0,        // recorded, both photo files on disk and whole
    PhotoMissing = 1, // recorded, but a photo file is missing, empty, cut short or not a file
    Changed = 2,      // recorded, both files whole, but one is not the file that was fetched
    NotRecorded = 3,  // the publisher has a page for it, the collection has no row
    NoPage = 4,       // the publisher has no page for it (the gap in spring 2001)
    NotPublished = 5, // after today
};
constexpr int OverviewStateCount = 6;

// What is wrong with one photo file of a recorded day.
enum class PhotoFault : quint8 {
    None = 0,
    Missing = 1,  // nothing under its name (or no name a file could have)
    Empty = 2,    // a file of no bytes
    Cut = 3,      // an image without its end
    Changed = 4,  // whole, but not the bytes that were fetched
    NotAFile = 5, // a link, a folder or anything but a regular file stands under its name
};

// The state of `day` in the overview, `today` being the last day that can be published.
// `recorded`: the collection has a row for the day; `normal` and `large`: what is wrong with
// its two photo files (looked at only for a recorded day). A recorded day counts as recorded
// whatever the calendar says (a row for a day after today, or in the gap, shows what its files
// are); a missing, empty, cut or foreign file outweighs a changed one.
OverviewState ClassifyOverviewDay(const QDate& day, const QDate& today, bool recorded,
                                  PhotoFault normal = PhotoFault::None,
                                  PhotoFault large = PhotoFault::None);
