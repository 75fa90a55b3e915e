#include "store/SearchIndex.h"

#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoreError.h"
#include "store/StoredForm.h"
#include "store/TextFolding.h"
#include "store/TextMatchFunction.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString FoldedColumnNames[SearchedColumnCount] = {u"F_Date"_s,  u"F_Title"_s,  u"F_Disc"_s,
                                                        u"F_Photo"_s, u"F_Where"_s,  u"F_When"_s,
                                                        u"F_Who"_s,   u"F_Related"_s};

// Rows read and made at a time while building, outside any write.
constexpr int ReadRows = 200;
// The internal tables of the full-text index (FTS5's shadow tables), each with the statements
// that make an empty one: enough for SQLite to open the full-text table and drop it whole.
struct ShadowTable
{
    QString name;
    QStringList emptyForm;
};
const ShadowTable ShadowTables[] = {
    {u"PodSearchIndex_data"_s,
     {u"CREATE TABLE PodSearchIndex_data(id INTEGER PRIMARY KEY, block BLOB)"_s,
      u"INSERT INTO PodSearchIndex_data VALUES (1, x''), (10, x'00000000000000')"_s}},
    {u"PodSearchIndex_idx"_s,
     {u"CREATE TABLE PodSearchIndex_idx(segid, term, pgno, PRIMARY KEY(segid, term)) "
      u"WITHOUT ROWID"_s}},
    {u"PodSearchIndex_docsize"_s,
     {u"CREATE TABLE PodSearchIndex_docsize(id INTEGER PRIMARY KEY, sz BLOB)"_s}},
    {u"PodSearchIndex_config"_s,
     {u"CREATE TABLE PodSearchIndex_config(k PRIMARY KEY, v) WITHOUT ROWID"_s}},
};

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
    void markDamaged(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        m_paths.remove(key(path));
        m_damaged.insert(key(path));
    }
    // True (once) when the index was marked damaged since the last call.
    bool takeDamaged(const QString& path)
    {
        const QMutexLocker lock(&m_mutex);
        return m_damaged.remove(key(path));
    }

private:
    QMutex m_mutex;
    QSet<QString> m_paths;
    QSet<QString> m_damaged;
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

bool IsSearchIndexWhole(const QSqlDatabase& db)
{
    if (!tableExists(db, u"PodSearchText"_s))
        return false;
    if (!HasTrigramSearch())
        return true;
    if (!tableExists(db, u"PodSearchIndex"_s))
        return false;
    for (const ShadowTable& table : ShadowTables) {
        if (!tableExists(db, table.name))
            return false;
    }
    // SQLite opens the full-text table to prepare a statement on it.
    QSqlQuery open(db);
    if (!open.prepare(
            u"select rowid from PodSearchIndex where PodSearchIndex match 'pod' limit 1"_s))
        return false;
    const TableSpan indexed = spanOf(db, u"select count(*) from PodSearchIndex_docsize"_s,
                                     u"select coalesce(max(id), 0) from PodSearchIndex_docsize"_s);
    const TableSpan texts = spanOf(db, u"select count(*) from PodSearchText"_s,
                                   u"select coalesce(max(Id), 0) from PodSearchText"_s);
    return indexed.count >= 0 && indexed == texts;
}

void MarkSearchIndexDamaged(const QString& path)
{
    StepRegistry::instance().markDamaged(path);
}

namespace {

// Drops the index's tables, also when the full-text table cannot be opened any more: an
// internal table that is missing is made empty first, so that SQLite can drop the table whole.
void dropSearchTables(const QSqlDatabase& db)
{
    if (tableExists(db, u"PodSearchIndex"_s)) {
        for (const ShadowTable& table : ShadowTables) {
            if (tableExists(db, table.name))
                continue;
            for (const QString& sql : table.emptyForm)
                exec(db, sql);
        }
        // A table of settings whose version was changed would refuse the drop as well.
        QSqlQuery(db).exec(u"INSERT OR REPLACE INTO PodSearchIndex_config VALUES ('version', 4)"_s);
    }
    exec(db, u"DROP TABLE IF EXISTS PodSearchIndex"_s);
    for (const ShadowTable& table : ShadowTables)
        exec(db, u"DROP TABLE IF EXISTS "_s + table.name);
    exec(db, u"DROP TABLE IF EXISTS PodSearchText"_s);
}

// One connection's writes of the index, each kept short and after the days being recorded.
class ShortWrites
{
public:
    ShortWrites(const QSqlDatabase& db, const IndexProgress& progress)
        : m_db(db), m_progress(progress)
    {
    }

    // False when the work is to stop.
    bool keepGoing(qint64 done, qint64 total) const
    {
        return !m_progress || m_progress(done, total);
    }

    // Runs `work` in one write transaction, after the days this process is recording and, when
    // the store is busy, once it is free again. `work` is handed the clock of the hold and
    // returns when it has done all it has or the hold has lasted WriteHoldMs. Gives false when
    // the work is to stop before it could run.
    bool write(const std::function<void(const QElapsedTimer& held)>& work, qint64 done,
               qint64 total)
    {
        QElapsedTimer busy;
        for (;;) {
            // The store is left alone for a quarter of the time the last write held it, and
            // while a day is being recorded (bounded, in case one never ends).
            QThread::usleep(
                static_cast<unsigned long>(qBound(qint64(1000), m_lastHeldUs / 4, qint64(20000))));
            for (int waited = 0; DayWritesPending() > 0 && waited < 2000; ++waited)
                QThread::msleep(1);
            QElapsedTimer held;
            held.start();
            try {
                exec(m_db, u"BEGIN IMMEDIATE"_s);
            } catch (const StoreBusyError&) {
                // Another program writes: try again later, unless the work is to stop or the
                // store has been held for a minute (the next start goes on from here).
                if (!busy.isValid())
                    busy.start();
                if (!keepGoing(done, total))
                    return false;
                if (busy.elapsed() > BusyGiveUpMs)
                    throw;
                QThread::msleep(200);
                continue;
            }
            try {
                work(held);
                exec(m_db, u"COMMIT"_s);
            } catch (...) {
                QSqlQuery(m_db).exec(u"ROLLBACK"_s);
                throw;
            }
            m_lastHeldUs = held.nsecsElapsed() / 1000;
            return true;
        }
    }

private:
    static constexpr qint64 BusyGiveUpMs = 60000;
    QSqlDatabase m_db;
    const IndexProgress& m_progress;
    qint64 m_lastHeldUs = 0;
};

// With the rollback journal every write ends with the disk's flushes, which take longer than
// the work itself: each write then does four times the work, so that there are fewer of them.
bool heldLongEnough(const QElapsedTimer& held, bool writeAheadLog)
{
    return held.nsecsElapsed() >= qint64(writeAheadLog ? 1 : 4) * WriteHoldMs * 1000000;
}

QList<IndexedRow> makeRows(const QList<DayTexts>& stored, const IndexRowMaker& make)
{
    if (make)
        return make(stored);
    QList<IndexedRow> rows;
    rows.reserve(stored.size());
    for (const DayTexts& texts : stored)
        rows.append(IndexedRowOf(texts));
    return rows;
}

bool syncIndex(const QString& path, const IndexProgress& progress, bool rebuild,
               const IndexRowMaker& make)
{
    StoreConnection connection(path);
    connection.setBusyWaitMs(2000);
    connection.open();
    const QSqlDatabase db = connection.database();
    const bool fullText = HasTrigramSearch();
    bool writeAheadLog = false;
    {
        // The index is derived data: with the write-ahead log, its writes need not reach the
        // disk before the next one (a crash loses at most the last of them, never the store).
        QSqlQuery journal(db);
        writeAheadLog = journal.exec(u"PRAGMA journal_mode"_s) && journal.next() &&
                        journal.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0;
        journal.finish();
        if (writeAheadLog)
            journal.exec(u"PRAGMA synchronous=NORMAL"_s);
    }
    ShortWrites writes(db, progress);

    if (StepRegistry::instance().takeDamaged(path))
        rebuild = true;
    if (rebuild || !HasSearchIndex(db) || !IsSearchIndexWhole(db)) {
        StepRegistry::instance().mark(path, false);
        // Made in one transaction, so a store never holds half of the tables.
        if (!writes.write(
                [&](const QElapsedTimer&) {
                    dropSearchTables(db);
                    exec(db, createTextTableSql());
                    if (fullText)
                        exec(db, createIndexTableSql());
                    // A small index beside the texts, so that counting them (every search
                    // checks the count) reads a few pages instead of every text.
                    exec(db, u"CREATE INDEX IF NOT EXISTS PodSearchTextSource ON "
                             u"PodSearchText(Source)"_s);
                    // Likewise the texts that do not read back, which every search looks for:
                    // usually none.
                    exec(db, u"CREATE INDEX IF NOT EXISTS PodSearchTextUnreadable ON "
                             u"PodSearchText(Id) WHERE Unreadable IS NOT NULL"_s);
                },
                0, -1))
            return false;
    } else {
        // A store indexed without the small indexes gains them here.
        for (const QString& sql :
             {u"CREATE INDEX IF NOT EXISTS PodSearchTextSource ON PodSearchText(Source)"_s,
              u"CREATE INDEX IF NOT EXISTS PodSearchTextUnreadable ON PodSearchText(Id) "
              u"WHERE Unreadable IS NOT NULL"_s}) {
            const QString name = sql.section(u' ', 5, 5);
            if (!tableExists(db, name) &&
                !writes.write([&](const QElapsedTimer&) { exec(db, sql); }, 0, -1))
                return false;
        }
    }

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
            if (*found != StoredRowChecksum(dayTextsOf(query, 1)))
                toWrite.append(rowId);
            indexed.erase(found);
        }
        if (query.lastError().isValid())
            ThrowStoreError(query.lastError());
        if (read == 0)
            break;
        if (!writes.keepGoing(0, -1))
            return false;
    }
    // What is left in `indexed` belongs to rows that are gone.
    const QList<qint64> toDrop = indexed.keys();
    const qint64 total = toWrite.size() + toDrop.size();
    qint64 done = 0;
    if (!writes.keepGoing(done, total))
        return false;

    for (qsizetype next = 0; next < toDrop.size();) {
        if (!writes.write(
                [&](const QElapsedTimer& held) {
                    IndexWriter writer(db, fullText);
                    do
                        writer.drop(toDrop.at(next++));
                    while (next < toDrop.size() && !heldLongEnough(held, writeAheadLog));
                },
                done, total))
            return false;
        done = next;
        if (!writes.keepGoing(done, total))
            return false;
    }
    for (qsizetype first = 0; first < toWrite.size(); first += ReadRows) {
        const qsizetype count = qMin<qsizetype>(ReadRows, toWrite.size() - first);
        // Read and made outside any write.
        QStringList marks;
        for (qsizetype k = 0; k < count; ++k)
            marks << u"?"_s;
        QList<qint64> rowIds;
        QList<DayTexts> stored;
        {
            QSqlQuery rows(db);
            rows.setForwardOnly(true);
            if (!rows.prepare(u"select rowid, "_s + PodColumns + u" from POD where rowid in ("_s +
                              marks.join(u',') + u')'))
                ThrowStoreError(rows.lastError());
            for (qsizetype k = first; k < first + count; ++k)
                rows.addBindValue(toWrite.at(k));
            exec(rows);
            while (rows.next()) {
                rowIds.append(rows.value(0).toLongLong());
                stored.append(dayTextsOf(rows, 1));
            }
        }
        const QList<IndexedRow> made = makeRows(stored, make);
        for (qsizetype next = 0; next < made.size();) {
            if (!writes.write(
                    [&](const QElapsedTimer& held) {
                        IndexWriter writer(db, fullText);
                        do {
                            // What the index holds for the row is replaced: the row changed, or
                            // a day recorded meanwhile wrote it already.
                            writer.drop(rowIds.at(next));
                            writer.insert(rowIds.at(next), stored.at(next).Date, made.at(next));
                            ++next;
                        } while (next < made.size() && !heldLongEnough(held, writeAheadLog));
                    },
                    done + next, total))
                return false;
            if (!writes.keepGoing(done + next, total))
                return false;
        }
        done += count;
    }
    StepRegistry::instance().mark(path, true);
    return true;
}

} // namespace

bool SyncSearchIndex(const QString& path, const IndexProgress& progress, bool rebuild,
                     const IndexRowMaker& make)
{
    try {
        return syncIndex(path, progress, rebuild, make);
    } catch (const StoreBusyError&) {
        throw;
    } catch (const PodError&) {
        // A write of the index failed (a damaged index that looked whole): made anew, once.
        if (rebuild)
            throw;
        StepRegistry::instance().mark(path, false);
        return syncIndex(path, progress, true, make);
    }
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
