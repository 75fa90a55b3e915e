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

// Runs one search through an open connection and returns the days in the order the database
// gives them. The text is matched anywhere inside a column ("%" on both sides). It goes into
// the statement as a bound value: in its stored form for the columns that hold stored text,
// and as typed for the date and the photo file name, which are stored as they are.
// Raises StoreProviderError or StoreEngineError when the statement fails, PodError when a
// stored text (the date, the title or the description) cannot be read back.
QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text);
