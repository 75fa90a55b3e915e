#pragma once

#include "store/DayTexts.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class StoreConnection;

// The search index: derived data beside table POD, which it never changes and from which it
// can always be rebuilt. Table PodSearchText holds, for each row of POD under the same rowid,
// the day as stored, a checksum of the row as stored, why its shown texts (date, title,
// description) cannot be read back (null when they can), and each searched column as a search
// compares it: the shown text of a stored text, the date and photo name as they are, all
// through SearchFolded, null where POD has no value. PodSearchIndex is an SQLite FTS5 table
// with the trigram tokenizer over those folded columns, so any text of three characters or
// more is found through it as a substring.

// The searched columns in the order a search looks at them.
enum SearchedColumn {
    SearchedDate,
    SearchedTitle,
    SearchedDisc,
    SearchedPhoto,
    SearchedWhere,
    SearchedWhen,
    SearchedWho,
    SearchedRelated,
    SearchedColumnCount
};

// Which columns a search looks at.
enum class SearchKind {
    PhotoName, // the quick search: the photo file name only
    FullText,  // every column of the day
};

// What the index holds for one row of POD. Pure, so any thread may make it.
struct IndexedRow
{
    QString folded[SearchedColumnCount]; // null where POD has no value
    QString unreadable;                  // null when the shown texts read back
    qint64 checksum = 0;
};
IndexedRow IndexedRowOf(const DayTexts& stored);
// A checksum of a row as stored; a null text and an empty one differ.
qint64 StoredRowChecksum(const DayTexts& stored);

// True when both tables of the index exist.
bool HasSearchIndex(const QSqlDatabase& db);
// Writes the index of one POD row (rowid `rowId`) through an open connection, replacing what
// the index held for that rowid. Call it inside the transaction that writes the row. Does
// nothing when the store has no index yet (the next start builds it). Raises the store's
// errors.
void WriteIndexedRow(const QSqlDatabase& db, qint64 rowId, const DayTexts& stored);

// True when the index's tables are all there, the full-text table can be opened and it holds
// as many texts as PodSearchText, up to the same rowid. A damaged index (an internal table of
// the full-text index dropped, its contents out of step with PodSearchText) is not whole.
bool IsSearchIndexWhole(const QSqlDatabase& db);

// Makes what the index holds of each row, in the order given. The builder hands this work to a
// thread of the lowest priority; by default it is done where SyncSearchIndex runs.
using IndexRowMaker = std::function<QList<IndexedRow>(const QList<DayTexts>& stored)>;

// Brings the index of the store at `path` in step with table POD: makes the tables when
// missing, damaged (IsSearchIndexWhole, MarkSearchIndexDamaged) or when `rebuild` asks, writes
// the rows that are missing or differ and drops those whose row is gone. The store is held only
// for a few milliseconds at a time: rows are read and made outside any write, each write holds
// the store for about WriteHoldMs (four times that with the rollback journal, where the disk's
// flushes at the end of each write take longer than the work), a day this process is writing
// (DayWritesPending) goes first, and the store is left alone between two writes for a while (a
// quarter of the last hold). A write of the index that fails for another reason than a busy store
// makes the index anew, once. `progress(done, total)` is called while the rows are compared (total
// -1), before the first write and after each; when it returns false the work stops between writes
// (what was written stays, and the next call goes on from there). Returns true when the index is in
// step. Opens its own connection; raises the store's errors (StoreBusyError once another program
// has held the store for a minute).
using IndexProgress = std::function<bool(qint64 done, qint64 total)>;
inline constexpr int WriteHoldMs = 5;
bool SyncSearchIndex(const QString& path, const IndexProgress& progress, bool rebuild = false,
                     const IndexRowMaker& make = {});

// Marks the index of the store at `path` damaged: searches no longer use it and the next
// SyncSearchIndex of this process makes it anew.
void MarkSearchIndexDamaged(const QString& path);

// True when the index of the connection's store was brought in step by this process and still
// holds as many rows as POD, up to the same rowid (a row written or deleted behind the
// program's back puts it out of step until the next SyncSearchIndex).
bool IsSearchIndexInStep(const QSqlDatabase& db);
// Forgets that the store at `path` was in step (for tests and after a failed write).
void ForgetSearchIndexInStep(const QString& path);

// The rowids of the rows whose searched columns (`kind`) hold `folded` (a SearchFolded text)
// anywhere, in table order, answered by the index through an open connection; an empty text
// finds the rows where a searched column has a value. Nothing when the index cannot answer: not
// in step with table POD, or a text SQLite cannot hold. Raises the store's errors.
std::optional<QList<qint64>> IndexedRowsHolding(StoreConnection& connection, SearchKind kind,
                                                const QString& folded);
// The rowids of the rows whose shown texts do not read back, each with the first reason
// (IndexedRow::unreadable), through an open connection. Raises the store's errors.
QHash<qint64, QString> UnreadableIndexedRows(StoreConnection& connection);

// True when SQLite has FTS5 with the trigram tokenizer (checked once).
bool HasTrigramSearch();
