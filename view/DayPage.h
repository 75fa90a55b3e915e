#pragma once

#include "store/DayTexts.h"
#include "view/PageTemplate.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>
#include <utility>

class StoreConnection;

// What a rendered page shows: the day's texts and its recorded calendar neighbours. Every text
// is decoded from its stored form, except the photo file name, which is stored as found. The dates
// are kept as date values; a neighbour without a row has an invalid date and empty texts.
struct DayPage
{
    QDate day;
    DayTexts current;
    QDate previousDay;
    DayTexts previous;
    QDate nextDay;
    DayTexts next;
};

// The days a page links to lie in this range: the day before and the day after, except across
// the archive's gap, where 13 March and 21 April 2001 are each other's neighbours.
std::pair<QDate, QDate> NeighbourRange(const QDate& day);

// Reads the day's row and its neighbours through the connection, which is opened here and
// closed again on every path. Nothing when the day has no row. Raises the store's errors,
// PodError("Query Database Error!") when the neighbour range holds no row or more than three,
// and PodError for a stored text that does not decode.
std::optional<DayPage> ReadDayPage(StoreConnection& connection, const QDate& day);

// The words a rendered page puts around the day's texts, in the user's language. The template
// names them by placeholder; one without these placeholders shows its own words.
struct PageLabels
{
    QString language = QStringLiteral("en"); // the page's lang attribute
    QString previousDay = QStringLiteral("Previous day");
    QString nextDay = QStringLiteral("Next day");
    QString where = QStringLiteral("Where");
    QString when = QStringLiteral("When");
    QString who = QStringLiteral("Who");
    QString related = QStringLiteral("Related");
    QString largeWallpaper = QStringLiteral("Large wallpaper");
    QString openLargeWallpaper = QStringLiteral("Open the large wallpaper");
    QString photoNotDownloaded =
        QStringLiteral("The photo of this day has not been downloaded yet.");
    // Shown in place of the day's texts when they would make a page over MaxDayPageBytes; %1 is
    // the size that page would have had, in megabytes.
    QString textsTooLong = QStringLiteral(
        "The texts of this day are too long to show (they would make a page of %1 MB).");
    // The language the day's date is written in ("JANUARY 31, 2002", "2002年1月31日").
    QLocale dateLocale = QLocale(QLocale::English, QLocale::UnitedStates);
};

// The placeholders of the page template and their values, in the order they are filled. The
// title is plain text and goes in HTML-escaped; the other texts are HTML as the page gave it.
// #PRE# and #NEXT# name the neighbours' pages, or the day's own page when there is no
// recorded neighbour; #PRELINK# and #NEXTLINK# are the whole links, and empty then. The
// labels go in escaped for where the template uses them: #LB_WHERE#, #LB_WHEN#, #LB_WHO#,
// #LB_RELATED# and #LB_NOPHOTO# inside a quoted style sheet string, the others as HTML text.
// A `description` that is not null goes in place of the day's description, as it is.
QList<TemplateField> PageFields(const DayPage& page, const PageLabels& labels = {},
                                const QByteArray& description = QByteArray());

// The day and its neighbours' dates without the day's texts; the photo file name stays unless
// it is longer than any file name.
DayPage WithoutTexts(const DayPage& page);

// The largest page a day is rendered into, far above any real day's (a few kilobytes): a day
// whose texts would make a larger page is shown without them.
inline constexpr qsizetype MaxDayPageBytes = 2 * 1024 * 1024;

// Renders a recorded day into its page file "POD" + yyyyMMdd + ".HTM" in the template's folder,
// replacing any file of that name. Returns false, writing nothing, when the day has no row.
// A page that would be larger than MaxDayPageBytes is written without the day's texts, and
// with labels.textsTooLong where the description goes.
// Raises PodError when the template cannot be read or the page cannot be written, and the
// errors of ReadDayPage.
bool WriteDayPage(StoreConnection& connection, const QString& templatePath, const QDate& day,
                  const PageLabels& labels = {});
