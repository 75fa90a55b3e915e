#pragma once

#include "harvest/PageSnapshot.h"
#include "store/DayTexts.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// The texts of one day page as the page gives them (not yet in stored form).
struct DayPageTexts
{
    QString title;
    QString dateText;    // SPAN 0
    QString where;       // SPAN 1
    QString when;        // SPAN 2
    QString who;         // SPAN 3
    QString description; // SPAN 4
    QString related;     // SPAN 5 when its class is "titlesbody", else empty
    QString photoFileName;

    bool operator==(const DayPageTexts&) const = default;
};

// Reads a day page: nothing when the page has fewer than six SPANs or when the title or one of
// the SPANs it reads gives no text.
std::optional<DayPageTexts> ReadDayPageTexts(const PageSnapshot& page);

// The target of the first link (in document order) that `matches`; empty when none does.
QString FirstLinkHref(const PageSnapshot& page,
                      const std::function<bool(const PageSnapshot::Link&)>& matches);
// The target of the first link whose target holds "sm_wallpaper".
QString PhotoLinkHref(const PageSnapshot& page);
// The target of the first link whose inner HTML holds "next" (lower case only).
QString NextDayLink(const PageSnapshot& page);
// The part of a link target after its last "/" (all of it when it holds none).
QString PhotoFileNameOf(const QString& href);

// The day a page is recorded under, from the date the page claims and the day its address
// names (invalid when the address names none). No page can be dated after `newestPossible` (the
// date that is today somewhere on Earth): such a claim gives way to the address's day, and
// without one (or when that day is just as impossible) the page is unreadable (an invalid day).
// `noted` is set when the recorded day is not the page's claim, or when the claim lies more
// than one day from the address's day.
struct RecordedDay
{
    QDate day;
    bool noted = false;
};
RecordedDay DayToRecord(const QDate& claimed, const QDate& addressDay, const QDate& newestPossible);

// The longest text a day keeps, in characters: far above any real day's texts (a few hundred).
inline constexpr qsizetype MaxDayTextChars = 64 * 1024;

// The row of a day: every text in stored form except the photo file name, which is kept as
// found; Date holds the day's date text in stored form. A text longer than MaxDayTextChars
// keeps its first MaxDayTextChars characters (a letter outside the basic plane is kept whole
// or not at all).
DayTexts StoredDayTexts(const DayPageTexts& page);

// The columns whose texts StoredDayTexts cuts, each with its length on the page
// ("Pod_Title 1048576"), separated by ", "; empty when none is cut.
QString OverlongTexts(const DayPageTexts& page);
