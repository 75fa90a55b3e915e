#pragma once

#include <QDate>
#include <QList>
#include <QString>

class StoreConnection;

// One recorded day that a search found, with the texts the result list shows, read back from
// their stored form.
struct FoundDay
{
    QDate Day;       // Pod_Date as a date value; invalid when the stored text is not a date
    QString DayText; // Pod_Date as stored, for a row whose date cannot be read
    QString Title;   // Pod_Title
    QString Disc;    // Pod_Disc
    QString Photo;   // Pod_Photo, as stored

    bool operator==(const FoundDay&) const = default;
};

// Which columns a search looks at.
enum class SearchKind {
    PhotoName, // the quick search: the photo file name only
    FullText,  // every column of the day
};

// The longest search text: a longer one is not searched for (the caller says so).
inline constexpr int MaxSearchTextLength = 256;

// A text as searches compare it: compatibility forms unified (full-width letters, ligatures),
// accents and other marks dropped, a few letters that have no decomposition written plainly
// (ł, ø, đ, ß, æ, œ, ı) and the case folded. "Kraków" and "KRAKOW" both give "krakow".
QString SearchFolded(const QString& text);

// Runs one search through an open connection and returns the days in table order. The text
// is found anywhere inside a column as the user reads it: the stored texts are compared in
// their shown (decoded) form, the date and the photo file name as they are, all through
// SearchFolded, and every character of the text stands for itself (no wildcards). An empty
// text finds every day where a searched column has a value. A stored text that does not read
// back is compared as stored.
// Raises StoreProviderError or StoreEngineError when the statement fails, PodError when a
// shown text of a found day (the date, the title or the description) cannot be read back.
QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text);
