#pragma once

#include "store/SearchIndex.h"

#include <QString>
#include <memory>

class QSqlQuery;
class StoreConnection;

// The rows of table POD that may hold a search text, read one at a time in table order, for a
// search that compares every row itself. Each row holds the searched columns of the kind in
// SearchedColumn order: every one for a full-text search, the date, title, description and
// photo name for a photo-name search. SQLite passes a row when a searched column holds the text
// in plain ASCII (LIKE folds the case of ASCII letters only), has a letter outside ASCII (which
// may fold to the text), or, for a stored text, a "#" other than the escapes of the quotes (which
// may stand for anything). Outside those a column is plain ASCII read as it stands, so a row that
// fails cannot hold the text. Every row passes for a text with a quote or "#" in it, which the
// escapes may hide, and for the empty text.
class SearchCandidates
{
public:
    // Runs the read through an open connection; `folded` is the text as SearchFolded gives it.
    // Raises the store's errors.
    SearchCandidates(StoreConnection& connection, SearchKind kind, const QString& folded);
    ~SearchCandidates();
    SearchCandidates(const SearchCandidates&) = delete;
    SearchCandidates& operator=(const SearchCandidates&) = delete;

    // Moves to the next row; false after the last. Raises the store's errors when a row cannot
    // be read.
    bool next();
    // Whether the column of the current row has a value.
    bool hasValue(SearchedColumn column) const;
    // The column of the current row as stored (null where it has no value).
    QString text(SearchedColumn column) const;
    // The rowid of the current row.
    qint64 rowId() const;

private:
    std::unique_ptr<QSqlQuery> m_query;
    int m_columns;
};
