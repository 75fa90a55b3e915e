#include "store/SearchIndex.h"

#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"
#include "store/TextFolding.h"
#include "store/TextMatchFunction.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString FoldedColumnNames[SearchedColumnCount] = {u"F_Date"_s,  u"F_Title"_s,  u"F_Disc"_s,
                                                        u"F_Photo"_s, u"F_Where"_s,  u"F_When"_s,
                                                        u"F_Who"_s,   u"F_Related"_s};

// Rows written per transaction while building: short enough that a day being recorded
// meanwhile waits well under the store's busy timeout.
constexpr int BatchRows = 400;

QString foldedColumnList(const QString& prefix = {})
{
    QStringList names;
    for (const QString& name : FoldedColumnNames)
        names << prefix + name;
    return names.join(u", "_s);
}

QString createTextTableSql()
{
    QString sql = u"CREATE TABLE IF NOT EXISTS PodSearchText (Id INTEGER PRIMARY KEY, "
                  u"Day TEXT, Source INTEGER NOT NULL, Unreadable TEXT"_s;
    for (const QString& name : FoldedColumnNames)
        sql += u", "_s + name + u" TEXT"_s;
    return sql + u')';
}

QString createIndexTableSql()
{
    return u"CREATE VIRTUAL TABLE IF NOT EXISTS PodSearchIndex USING fts5("_s + foldedColumnList() +
           u", content='PodSearchText', content_rowid='Id', "
           u"tokenize='trigram case_sensitive 1')"_s;
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        ThrowStoreError(query.lastError());
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        ThrowStoreError(query.lastError());
}

bool tableExists(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery query(db);
    if (!query.prepare(u"select 1 from sqlite_master where name = ?"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(name);
    exec(query);
    return query.next();
}

// 64-bit FNV-1a over the UTF-16 units, with a mark between texts and for a null text.
void mix(quint64& hash, const QString& text)
{
    constexpr quint64 prime = 0x100000001b3ULL;
    if (text.isNull()) {
        hash = (hash ^ 0x1ffffULL) * prime;
        return;
    }
    for (const QChar ch : text)
        hash = (hash ^ ch.unicode()) * prime;
    hash = (hash ^ 0x10000ULL) * prime;
}

QString foldedOrNull(const QString& text)
{
    return text.isNull() ? QString() : SearchFolded(text);
}

class StepRegistry
{
public:
    static StepRegistry& instance()
    {
        static StepRegistry registry;
        return registry;
    }
    static QString key(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
    void mark(const QString& path, bool inStep)
    {
        const QMutexLocker lock(&m_mutex);
        if (inStep)
            m_paths.insert(key(path));
        else
            m_paths.remove(key(path));
    }
    bool has(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        return m_paths.contains(key(path));
    }

private:
    QMutex m_mutex;
    QSet<QString> m_paths;
};

// The statements that write the index through one connection, each prepared once.
class IndexWriter
{
public:
    IndexWriter(const QSqlDatabase& db, bool fullText)
        : m_fullText(fullText), m_forget(db), m_drop(db), m_text(db), m_index(db)
    {
        if (fullText) {
            prepare(m_forget, u"insert into PodSearchIndex(PodSearchIndex, rowid, "_s +
                                  foldedColumnList() + u") select 'delete', Id, "_s +
                                  foldedColumnList() + u" from PodSearchText where Id = ?"_s);
            prepare(m_index, u"insert into PodSearchIndex (rowid, "_s + foldedColumnList() +
                                 u") values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        }
        prepare(m_drop, u"delete from PodSearchText where Id = ?"_s);
        prepare(m_text, u"insert into PodSearchText (Id, Day, Source, Unreadable, "_s +
                            foldedColumnList() +
                            u") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    }

    // Drops what the index holds for one rowid; the full-text table needs the old texts to
    // forget them.
    void drop(qint64 rowId)
    {
        if (m_fullText) {
            m_forget.addBindValue(rowId);
            exec(m_forget);
        }
        m_drop.addBindValue(rowId);
        exec(m_drop);
    }

    void insert(qint64 rowId, const QString& day, const IndexedRow& row)
    {
        m_text.addBindValue(rowId);
        m_text.addBindValue(day);
        m_text.addBindValue(row.checksum);
        m_text.addBindValue(row.unreadable);
        for (const QString& folded : row.folded)
            m_text.addBindValue(folded);
        exec(m_text);
        if (!m_fullText)
            return;
        m_index.addBindValue(rowId);
        for (const QString& folded : row.folded)
            m_index.addBindValue(folded);
        exec(m_index);
    }

private:
    static void prepare(QSqlQuery& query, const QString& sql)
    {
        if (!query.prepare(sql))
            ThrowStoreError(query.lastError());
    }

    bool m_fullText;
    QSqlQuery m_forget, m_drop, m_text, m_index;
};

DayTexts dayTextsOf(const QSqlQuery& query, int first)
{
    auto text = [&](int k) { return query.value(first + k).toString(); };
    return DayTexts{text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7)};
}

const QString PodColumns =
    u"Pod_Title, Pod_Date, Pod_Where, Pod_When, Pod_Who, Pod_Disc, Pod_Related, Pod_Photo"_s;

// The rowid and the count of table POD and of the index.
struct TableSpan
{
    qint64 count = -1;
    qint64 last = -1;
    bool operator==(const TableSpan&) const = default;
};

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

TableSpan spanOf(const QSqlDatabase& db, const QString& countSql, const QString& lastSql)
{
    const auto number = [&db](const QString& sql) -> qint64 {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    };
    return {number(countSql), number(lastSql)};
}

} // namespace

bool HasTrigramSearch()
{
    static const bool available = [] {
        const QString name = u"pod-trigram-probe"_s;
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(u":memory:"_s);
            if (db.open()) {
                QSqlQuery query(db);
                ok = query.exec(u"create virtual table t using fts5(a, tokenize='trigram')"_s);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }();
    return available;
}

qint64 StoredRowChecksum(const DayTexts& stored)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QString* text : {&stored.Title, &stored.Date, &stored.Where, &stored.When,
                                &stored.Who, &stored.Disc, &stored.Related, &stored.Photo})
        mix(hash, *text);
    return qint64(hash);
}

IndexedRow IndexedRowOf(const DayTexts& stored)
{
    IndexedRow row;
    row.checksum = StoredRowChecksum(stored);
    row.folded[SearchedDate] = foldedOrNull(stored.Date);
    row.folded[SearchedPhoto] = foldedOrNull(stored.Photo);
    const std::pair<SearchedColumn, const QString*> storedTexts[] = {
        {SearchedTitle, &stored.Title}, {SearchedDisc, &stored.Disc},
        {SearchedWhere, &stored.Where}, {SearchedWhen, &stored.When},
        {SearchedWho, &stored.Who},     {SearchedRelated, &stored.Related}};
    for (const auto& [column, text] : storedTexts)
        row.folded[column] = text->isNull() ? QString() : SearchFolded(DecodedOrStored(*text));
    // A search that finds the day shows its date, title and description read back, in this
    // order; the first that does not read back is what the user is told.
    for (const QString* shown : {&stored.Date, &stored.Title, &stored.Disc}) {
        try {
            DecodeFieldText(*shown);
        } catch (const PodError& e) {
            row.unreadable = e.message();
            break;
        }
    }
    return row;
}

bool HasSearchIndex(const QSqlDatabase& db)
{
    return tableExists(db, u"PodSearchText"_s) &&
           (!HasTrigramSearch() || tableExists(db, u"PodSearchIndex"_s));
}

void WriteIndexedRow(const QSqlDatabase& db, qint64 rowId, const DayTexts& stored)
{
    if (!HasSearchIndex(db))
        return;
    IndexWriter writer(db, HasTrigramSearch());
    writer.drop(rowId);
    writer.insert(rowId, stored.Date, IndexedRowOf(stored));
}

bool SyncSearchIndex(const QString& path, const IndexProgress& progress, bool rebuild)
{
    StoreConnection connection(path);
    connection.open();
    const QSqlDatabase db = connection.database();
    const bool fullText = HasTrigramSearch();

    if (rebuild || !HasSearchIndex(db)) {
        // Made in one transaction, so a store never holds half of the tables.
        exec(db, u"BEGIN IMMEDIATE"_s);
        try {
            exec(db, u"DROP TABLE IF EXISTS PodSearchIndex"_s);
            exec(db, u"DROP TABLE IF EXISTS PodSearchText"_s);
            exec(db, createTextTableSql());
            if (fullText)
                exec(db, createIndexTableSql());
            exec(db, u"COMMIT"_s);
        } catch (...) {
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            throw;
        }
    }
    // A small index beside the texts, so that counting them (every search checks the count)
    // reads a few pages instead of every text; a store indexed without it gains it here.
    exec(db, u"CREATE INDEX IF NOT EXISTS PodSearchTextSource ON PodSearchText(Source)"_s);
    // Likewise the texts that do not read back, which every search looks for: usually none.
    exec(db, u"CREATE INDEX IF NOT EXISTS PodSearchTextUnreadable ON PodSearchText(Id) "
             u"WHERE Unreadable IS NOT NULL"_s);

    // What the index holds, by rowid: the checksum of the row it was made from.
    QHash<qint64, qint64> indexed;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(u"select Id, Source from PodSearchText"_s))
            ThrowStoreError(query.lastError());
        while (query.next())
            indexed.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    }
    // The rows of POD that the index lacks or holds as they were.
    QList<qint64> toWrite;
    QSet<qint64> replaced;
    // Read a stretch at a time, so that a day being recorded meanwhile never waits long for
    // the reading to end.
    for (qint64 after = std::numeric_limits<qint64>::min();;) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(u"select rowid, "_s + PodColumns +
                           u" from POD where rowid > ? order by rowid limit 2000"_s))
            ThrowStoreError(query.lastError());
        query.addBindValue(after);
        exec(query);
        qint64 read = 0;
        while (query.next()) {
            ++read;
            const qint64 rowId = query.value(0).toLongLong();
            after = rowId;
            const auto found = indexed.constFind(rowId);
            if (found == indexed.cend()) {
                toWrite.append(rowId);
                continue;
            }
            if (*found != StoredRowChecksum(dayTextsOf(query, 1))) {
                toWrite.append(rowId);
                replaced.insert(rowId);
            }
            indexed.erase(found);
        }
        if (query.lastError().isValid())
            ThrowStoreError(query.lastError());
        if (read == 0)
            break;
        if (progress && !progress(0, -1))
            return false;
    }
    // What is left in `indexed` belongs to rows that are gone.
    const QList<qint64> toDrop = indexed.keys();
    const qint64 total = toWrite.size() + toDrop.size();
    qint64 done = 0;
    if (progress && !progress(done, total))
        return false;

    auto inBatch = [&](const std::function<void()>& work) {
        exec(db, u"BEGIN IMMEDIATE"_s);
        try {
            work();
            exec(db, u"COMMIT"_s);
        } catch (...) {
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            throw;
        }
    };
    for (qsizetype first = 0; first < toDrop.size(); first += BatchRows) {
        const qsizetype count = qMin<qsizetype>(BatchRows, toDrop.size() - first);
        inBatch([&] {
            IndexWriter writer(db, fullText);
            for (qsizetype k = first; k < first + count; ++k)
                writer.drop(toDrop.at(k));
        });
        done += count;
        if (progress && !progress(done, total))
            return false;
    }
    for (qsizetype first = 0; first < toWrite.size(); first += BatchRows) {
        const qsizetype count = qMin<qsizetype>(BatchRows, toWrite.size() - first);
        inBatch([&] {
            // The rows are read again inside the transaction, as they are now.
            QStringList marks;
            for (qsizetype k = 0; k < count; ++k)
                marks << u"?"_s;
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            if (!rows.prepare(u"select rowid, "_s + PodColumns + u" from POD where rowid in ("_s +
                              marks.join(u',') + u')'))
                ThrowStoreError(rows.lastError());
            for (qsizetype k = first; k < first + count; ++k)
                rows.addBindValue(toWrite.at(k));
            exec(rows);
            QList<std::pair<qint64, DayTexts>> read;
            while (rows.next())
                read.append({rows.value(0).toLongLong(), dayTextsOf(rows, 1)});
            rows.finish();
            IndexWriter writer(db, fullText);
            for (qsizetype k = first; k < first + count; ++k) {
                if (replaced.contains(toWrite.at(k)))
                    writer.drop(toWrite.at(k));
            }
            for (const auto& [rowId, texts] : read)
                writer.insert(rowId, texts.Date, IndexedRowOf(texts));
        });
        done += count;
        if (progress && !progress(done, total))
            return false;
    }
    StepRegistry::instance().mark(path, true);
    return true;
}

bool IsSearchIndexInStep(const QSqlDatabase& db)
{
    if (!StepRegistry::instance().has(db.databaseName()))
        return false;
    // Counted apart from the newest rowid: a count alone is read from the smallest index of the
    // table (the days' dates, the texts' checksums), while the two together would read every
    // row, about 80 ms at 100,000 days for every search.
    const TableSpan pod =
        spanOf(db, u"select count(*) from POD"_s, u"select coalesce(max(rowid), 0) from POD"_s);
    const TableSpan index = spanOf(db, u"select count(*) from PodSearchText"_s,
                                   u"select coalesce(max(Id), 0) from PodSearchText"_s);
    return pod.count >= 0 && pod.last >= 0 && pod == index;
}

void ForgetSearchIndexInStep(const QString& path)
{
    StepRegistry::instance().mark(path, false);
}

std::optional<QList<qint64>> IndexedRowsHolding(StoreConnection& connection, SearchKind kind,
                                                const QString& folded)
{
    const QSqlDatabase db = connection.database();
    if (!travelsWhole(folded) || !IsSearchIndexInStep(db))
        return std::nullopt;
    const bool fullText = kind == SearchKind::FullText;
    const QStringList columns =
        fullText ? QStringList(std::begin(FoldedColumnNames), std::end(FoldedColumnNames))
                 : QStringList{FoldedColumnNames[SearchedPhoto]};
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
            phrase = FoldedColumnNames[SearchedPhoto] + u" : "_s + phrase;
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
    exec(query);
    QList<qint64> ids;
    while (query.next())
        ids.append(query.value(0).toLongLong());
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return ids;
}

QHash<qint64, QString> UnreadableIndexedRows(StoreConnection& connection)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(u"select Id, Unreadable from PodSearchText where Unreadable is not null "
                    u"order by Id"_s))
        ThrowStoreError(query.lastError());
    QHash<qint64, QString> rows;
    while (query.next())
        rows.insert(query.value(0).toLongLong(), query.value(1).toString());
    return rows;
}
