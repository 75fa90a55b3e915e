#include "search/DaySearch.h"

#include "store/DateForms.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/SearchIndex.h"
#include "store/StoredForm.h"
#include "store/TextMatchFunction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every column a full-text search looks at, the shown ones first. The matching is done here,
// not by LIKE: the stored form hides what the user reads, and LIKE knows neither accents nor
// literal "%" and "_".
const QString AllColumnsStatement =
    u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo, Pod_Where, Pod_When, Pod_Who, "
    u"Pod_Related, rowid from POD"_s;
const QString PhotoNameStatement =
    u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo, rowid from POD"_s;

enum Field { DateField, TitleField, DiscField, PhotoField, FirstOtherField };

// The columns in statement order, and whether each holds the stored form of a text.
const std::pair<const char*, bool> SearchedColumns[] = {
    {"Pod_Date", false}, {"Pod_Title", true}, {"Pod_Disc", true}, {"Pod_Photo", false},
    {"Pod_Where", true}, {"Pod_When", true},  {"Pod_Who", true},  {"Pod_Related", true}};

// A condition SQLite checks on its own, so that the rows read back are only those that may
// hold the folded text; each is then compared exactly as before. A column passes when it holds
// the text in plain ASCII (LIKE folds the case of ASCII letters only), when it has a letter outside
// ASCII (which may fold to the text), or, for a stored text, a "#" other than the escapes of the
// quotes (which may stand for anything). Outside those a column is plain ASCII read as it stands,
// so a column that fails cannot hold the text. Not used (empty) for a text with a quote or "#" in
// it, which the escapes may hide, nor for the empty text.
QString candidateCondition(const QString& folded, int firstField, int fields)
{
    if (folded.isEmpty() || folded.contains(u'"') || folded.contains(u'\'') ||
        folded.contains(u'#'))
        return {};
    QStringList tests;
    for (int field = firstField; field < fields; ++field) {
        const QString column = QString::fromLatin1(SearchedColumns[field].first);
        QString test = u"%1 like ? escape '\\' or length(cast(%1 as blob)) <> length(%1)"_s;
        if (SearchedColumns[field].second)
            test += u" or (instr(%1, '#') > 0 and instr(replace(replace(replace(%1, '#034', ''), "
                    u"'#035', ''), '#039', ''), '#') > 0)"_s;
        tests << u'(' + test.arg(column) + u')';
    }
    return u" where "_s + tests.join(u" or "_s);
}

// Whether a column holds the stored form of a text.
bool isStoredText(int field)
{
    return field != DateField && field != PhotoField;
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

} // namespace

// Today's search: every row read and compared as the user reads it. Gives the days found and
// their rowids.
static QList<FoundDay> scanDays(StoreConnection& connection, SearchKind kind, const QString& text,
                                QList<qint64>* rowIds)
{
    const QString folded = SearchFolded(text);
    const bool foldedIsAscii = isAscii(folded);
    const bool fullText = kind == SearchKind::FullText;

    const int fields = fullText ? 8 : FirstOtherField;
    const QString condition = candidateCondition(folded, fullText ? 0 : PhotoField, fields);
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare((fullText ? AllColumnsStatement : PhotoNameStatement) + condition))
        ThrowStoreError(query.lastError());
    // One placeholder for each column the condition tests: the text anywhere, every character
    // standing for itself.
    QString pattern = folded;
    pattern.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    pattern = u'%' + pattern + u'%';
    for (int k = condition.count(u'?'); k > 0; --k)
        query.addBindValue(pattern);
    if (!query.exec())
        ThrowStoreError(query.lastError());

    QList<FoundDay> days;
    while (query.next()) {
        bool found = false;
        for (int field = fullText ? 0 : PhotoField; field < fields && !found; ++field) {
            const QVariant value = query.value(field);
            // A column without a value matches nothing, not even the empty text.
            if (value.isNull())
                continue;
            const QString raw = value.toString();
            found = holds(isStoredText(field) ? DecodedOrStored(raw) : raw, folded, foldedIsAscii);
        }
        if (!found)
            continue;
        FoundDay day;
        day.DayText = DecodeFieldText(query.value(DateField).toString());
        day.Day = DateFromStoreText(day.DayText);
        day.Title = DecodeFieldText(query.value(TitleField).toString());
        day.Disc = DecodeFieldText(query.value(DiscField).toString());
        // The photo file name is stored as the page gave it, never in stored form.
        day.Photo = query.value(PhotoField).toString();
        days.append(day);
        if (rowIds)
            rowIds->append(query.value(fields).toLongLong());
    }
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return days;
}

QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text)
{
    return scanDays(connection, kind, text, nullptr);
}

namespace {

// Whether SQLite keeps the text as it is: no NUL, no half of a surrogate pair.
bool travelsWhole(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isNull())
            return false;
        if (ch.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (ch.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

QList<qint64> rowIdsOf(QSqlQuery& query)
{
    QList<qint64> ids;
    while (query.next())
        ids.append(query.value(0).toLongLong());
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return ids;
}

} // namespace

std::optional<QList<qint64>> FindDayRowsIndexed(StoreConnection& connection, SearchKind kind,
                                                const QString& text)
{
    const QSqlDatabase db = connection.database();
    const QString folded = SearchFolded(text);
    if (!travelsWhole(folded) || !IsSearchIndexInStep(db))
        return std::nullopt;
    const bool fullText = kind == SearchKind::FullText;
    const QStringList columns =
        fullText ? QStringList{u"F_Date"_s,  u"F_Title"_s, u"F_Disc"_s, u"F_Photo"_s,
                               u"F_Where"_s, u"F_When"_s,  u"F_Who"_s,  u"F_Related"_s}
                 : QStringList{u"F_Photo"_s};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QStringList tests;
    if (folded.isEmpty()) {
        // Every day where a searched column has a value.
        for (const QString& column : columns)
            tests << column + u" is not null"_s;
        if (!query.prepare(u"select Id from PodSearchText where "_s + tests.join(u" or "_s) +
                           u" order by Id"_s))
            ThrowStoreError(query.lastError());
    } else if (folded.toUcs4().size() >= 3 && HasTrigramSearch()) {
        // A phrase of the trigram index is found as a substring; inside the quotes only the
        // quote itself needs writing twice.
        QString phrase = folded;
        phrase.replace(u'"', u"\"\""_s);
        phrase = u'"' + phrase + u'"';
        if (!fullText)
            phrase = u"F_Photo : "_s + phrase;
        if (!query.prepare(u"select rowid from PodSearchIndex where PodSearchIndex match ? "
                           u"order by rowid"_s))
            ThrowStoreError(query.lastError());
        query.addBindValue(phrase);
    } else if (HasTextMatchFunction(db)) {
        // Too short for the trigrams: the folded texts are compared as they are stored, all of
        // a day's in one call.
        if (!query.prepare(u"select Id from PodSearchText where "_s +
                           QString::fromLatin1(TextMatchFunctionName) + u"(?, "_s +
                           columns.join(u", "_s) + u") order by Id"_s))
            ThrowStoreError(query.lastError());
        query.addBindValue(folded);
    } else {
        for (const QString& column : columns)
            tests << u"instr("_s + column + u", ?) > 0"_s;
        if (!query.prepare(u"select Id from PodSearchText where "_s + tests.join(u" or "_s) +
                           u" order by Id"_s))
            ThrowStoreError(query.lastError());
        for (qsizetype k = 0; k < columns.size(); ++k)
            query.addBindValue(folded);
    }
    if (!query.exec())
        ThrowStoreError(query.lastError());
    const QList<qint64> ids = rowIdsOf(query);

    // A found day whose shown texts do not read back ends the search as the scan does: at the
    // first such day in table order.
    QSqlQuery unreadable(db);
    unreadable.setForwardOnly(true);
    if (!unreadable.exec(u"select Id, Unreadable from PodSearchText where Unreadable is not null "
                         u"order by Id"_s))
        ThrowStoreError(unreadable.lastError());
    QHash<qint64, QString> unreadableRows;
    while (unreadable.next())
        unreadableRows.insert(unreadable.value(0).toLongLong(), unreadable.value(1).toString());
    if (!unreadableRows.isEmpty()) {
        for (const qint64 id : ids) {
            const auto found = unreadableRows.constFind(id);
            if (found != unreadableRows.cend())
                throw PodError(*found);
        }
    }
    return ids;
}

QList<qint64> FindDayRows(StoreConnection& connection, SearchKind kind, const QString& text)
{
    if (auto indexed = FindDayRowsIndexed(connection, kind, text))
        return *std::move(indexed);
    QList<qint64> ids;
    scanDays(connection, kind, text, &ids);
    return ids;
}

QList<FoundDay> ReadFoundDays(StoreConnection& connection, const QList<qint64>& rowIds)
{
    constexpr qsizetype Chunk = 500;
    QHash<qint64, FoundDay> read;
    read.reserve(rowIds.size());
    for (qsizetype first = 0; first < rowIds.size(); first += Chunk) {
        const qsizetype count = qMin(Chunk, rowIds.size() - first);
        QStringList marks;
        for (qsizetype k = 0; k < count; ++k)
            marks << u"?"_s;
        QSqlQuery query(connection.database());
        query.setForwardOnly(true);
        if (!query.prepare(u"select rowid, Pod_Date, Pod_Title, Pod_Disc, Pod_Photo from POD "
                           u"where rowid in ("_s +
                           marks.join(u',') + u')'))
            ThrowStoreError(query.lastError());
        for (qsizetype k = first; k < first + count; ++k)
            query.addBindValue(rowIds.at(k));
        if (!query.exec())
            ThrowStoreError(query.lastError());
        while (query.next()) {
            // The search has made sure these read back; a row changed since is shown as stored.
            auto shown = [&](int column) {
                const QString stored = query.value(column).toString();
                try {
                    return DecodeFieldText(stored);
                } catch (const PodError&) {
                    return stored;
                }
            };
            FoundDay day;
            day.DayText = shown(1);
            day.Day = DateFromStoreText(day.DayText);
            day.Title = shown(2);
            day.Disc = shown(3);
            day.Photo = query.value(4).toString();
            read.insert(query.value(0).toLongLong(), day);
        }
        if (query.lastError().isValid())
            ThrowStoreError(query.lastError());
    }
    QList<FoundDay> days;
    days.reserve(rowIds.size());
    for (const qint64 id : rowIds)
        days.append(read.value(id));
    return days;
}
