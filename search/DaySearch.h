#pragma once

#include "store/SearchIndex.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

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

// The longest search text: a longer one is not searched for (the caller says so).
inline constexpr int MaxSearchTextLength = 256;

// What a typed search text looks for: the text itself, or, when the whole text (blanks around
// it aside) stands in double quotes (straight "..." or typographic “...”) with something
// between them, the text between the quotes as it is. Quotes anywhere else are searched for.
QString SearchedPhrase(const QString& typed);

// Runs one search through an open connection and returns the days in table order. The text
// is found anywhere inside a column as the user reads it: the stored texts are compared in
// their shown (decoded) form, the date and the photo file name as they are, all through
// SearchFolded, and every character of the text stands for itself (no wildcards). An empty
// text finds every day where a searched column has a value. A stored text that does not read
// back is compared as stored.
// Raises StoreProviderError or StoreEngineError when the statement fails, PodError when a
// shown text of a found day (the date, the title or the description) cannot be read back.
QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text);

// The same search answered through the store's search index: the rowids of the days found in
// table order, the same days in the same order as FindDays. Nothing when the index cannot
// answer (not in step with table POD, or a text SQLite cannot hold). Raises PodError as
// FindDays does, before any day is read.
std::optional<QList<qint64>> FindDayRowsIndexed(StoreConnection& connection, SearchKind kind,
                                                const QString& text);
// The rowids of the days a search finds, in table order: through the index when it can answer,
// by FindDays' scan otherwise (an index that fails is marked damaged, MarkSearchIndexDamaged).
QList<qint64> FindDayRows(StoreConnection& connection, SearchKind kind, const QString& text);
// The found days of these rows, in the given order, as FindDays gives them.
QList<FoundDay> ReadFoundDays(StoreConnection& connection, const QList<qint64>& rowIds);
