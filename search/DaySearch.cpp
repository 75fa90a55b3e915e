#include "search/DaySearch.h"

#include "store/DateForms.h"
#include "store/ListedDays.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/SearchCandidates.h"
#include "store/StoreError.h"
#include "store/StoredForm.h"
#include "store/TextFolding.h"

#include <QHash>

namespace {

// Whether a column holds the stored form of a text.
bool isStoredText(SearchedColumn column)
{
    return column != SearchedDate && column != SearchedPhoto;
}

bool isAscii(const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

// True when `value` holds `folded` (a SearchFolded text).
bool holds(const QString& value, const QString& folded, bool foldedIsAscii)
{
    if (folded.isEmpty())
        return true;
    // Plain ASCII folds to its lower case: no copy needed.
    if (isAscii(value))
        return foldedIsAscii && value.contains(folded, Qt::CaseInsensitive);
    return SearchFolded(value).contains(folded);
}

// Today's search: every row that may hold the text read and compared as the user reads it.
// Gives the days found and their rowids.
QList<FoundDay> scanDays(StoreConnection& connection, SearchKind kind, const QString& text,
                         QList<qint64>* rowIds)
{
    const QString folded = SearchFolded(text);
    const bool foldedIsAscii = isAscii(folded);
    const bool fullText = kind == SearchKind::FullText;
    const int first = fullText ? SearchedDate : SearchedPhoto;
    const int end = fullText ? SearchedColumnCount : SearchedPhoto + 1;

    SearchCandidates rows(connection, kind, folded);
    QList<FoundDay> days;
    while (rows.next()) {
        bool found = false;
        for (int k = first; k < end && !found; ++k) {
            const auto column = SearchedColumn(k);
            // A column without a value matches nothing, not even the empty text.
            if (!rows.hasValue(column))
                continue;
            const QString raw = rows.text(column);
            found = holds(isStoredText(column) ? DecodedOrStored(raw) : raw, folded, foldedIsAscii);
        }
        if (!found)
            continue;
        FoundDay day;
        day.DayText = DecodeFieldText(rows.text(SearchedDate));
        day.Day = DateFromStoreText(day.DayText);
        day.Title = DecodeFieldText(rows.text(SearchedTitle));
        day.Disc = DecodeFieldText(rows.text(SearchedDisc));
        // The photo file name is stored as the page gave it, never in stored form.
        day.Photo = rows.text(SearchedPhoto);
        days.append(day);
        if (rowIds)
            rowIds->append(rows.rowId());
    }
    return days;
}

} // namespace

QString SearchedPhrase(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.size() < 3)
        return typed;
    const QChar first = text.front();
    const QChar last = text.back();
    const bool straight = first == u'"' && last == u'"';
    const bool typographic = first == QChar(0x201C) && last == QChar(0x201D);
    if (!straight && !typographic)
        return typed;
    return text.mid(1, text.size() - 2);
}

QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text)
{
    return scanDays(connection, kind, text, nullptr);
}

std::optional<QList<qint64>> FindDayRowsIndexed(StoreConnection& connection, SearchKind kind,
                                                const QString& text)
{
    std::optional<QList<qint64>> ids = IndexedRowsHolding(connection, kind, SearchFolded(text));
    if (!ids)
        return std::nullopt;
    // A found day whose shown texts do not read back ends the search as the scan does: at the
    // first such day in table order.
    const QHash<qint64, QString> unreadableRows = UnreadableIndexedRows(connection);
    if (!unreadableRows.isEmpty()) {
        for (const qint64 id : std::as_const(*ids)) {
            const auto found = unreadableRows.constFind(id);
            if (found != unreadableRows.cend())
                throw PodError(*found);
        }
    }
    return ids;
}

QList<qint64> FindDayRows(StoreConnection& connection, SearchKind kind, const QString& text)
{
    try {
        if (auto indexed = FindDayRowsIndexed(connection, kind, text))
            return *std::move(indexed);
    } catch (const StoreBusyError&) {
        throw;
    } catch (const StoreEngineError&) {
        // A damaged index: the scan answers until the index is made anew.
        MarkSearchIndexDamaged(connection.path());
    }
    QList<qint64> ids;
    scanDays(connection, kind, text, &ids);
    return ids;
}

QList<FoundDay> ReadFoundDays(StoreConnection& connection, const QList<qint64>& rowIds)
{
    const QHash<qint64, ListedDay> read = ReadListedDays(connection, rowIds);
    QList<FoundDay> days;
    days.reserve(rowIds.size());
    for (const qint64 id : rowIds) {
        FoundDay day;
        const auto row = read.constFind(id);
        if (row != read.cend()) {
            // The search has made sure these read back; a row changed since is shown as stored.
            day.DayText = DecodedOrStored(row->Date);
            day.Day = DateFromStoreText(day.DayText);
            day.Title = DecodedOrStored(row->Title);
            day.Disc = DecodedOrStored(row->Disc);
            day.Photo = row->Photo;
        }
        days.append(day);
    }
    return days;
}
