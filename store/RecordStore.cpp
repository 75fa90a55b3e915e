/*
 * Reads and writes table POD of a SQLite record store through StoreConnection, which adds a
 * uniquely named Qt SQL connection on open() and removes it on close() or destruction. Most free
 * functions open a connection of their own for one statement and let the destructor close it, even
 * when they throw. IsDayRecorded, StoredDaysBetween, InsertDay and CreateDayTable use a connection
 * the caller has opened. Every failed statement goes through ThrowStoreError, which sorts SQLite's
 * native code into busy, refused and engine errors. InsertDay writes a row and its search-index
 * entry under nested savepoints, and counts itself in pendingDayWrites while it runs.
 */
#include "store/RecordStore.h"

#include "store/ArchiveDays.h"
#include "store/DateForms.h"
#include "store/PodError.h"
#include "store/SearchIndex.h"
#include "store/StoreError.h"
#include "store/TextMatchFunction.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The statement that makes table POD in a new database.
const QString CreatePodTableSql =
    u"CREATE TABLE POD (Pod_Title TEXT, Pod_Date TEXT NOT NULL PRIMARY KEY, Pod_Where TEXT, "
    u"Pod_When TEXT, Pod_Who TEXT, Pod_Disc TEXT, Pod_Related TEXT, Pod_Photo TEXT)"_s;

// The eight columns of table POD in the order of DayTexts.
const QString PodColumns =
    u"Pod_Title, Pod_Date, Pod_Where, Pod_When, Pod_Who, Pod_Disc, Pod_Related, Pod_Photo"_s;

// Column k of the query must be field k of DayTexts (Title, Date, Where, When, Who, Disc, Related,
// Photo), which is why every caller selects PodColumns in that order.
DayTexts dayTextsOf(const QSqlQuery& query)
{
    return DayTexts{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                    query.value(6).toString(), query.value(7).toString()};
}

QString newConnectionName()
{
    // Atomic and pre-incremented, so connections opened on different threads never share a name;
    // the first name is "pod-store-1".
    static QAtomicInteger<quint64> counter;
    return u"pod-store-"_s + QString::number(++counter);
}

// SQLite's primary result codes for a statement the database refuses. The driver reports
// extended codes (a duplicate day is 1555, SQLITE_CONSTRAINT_PRIMARYKEY), whose low byte is the
// primary code.
bool isProviderCode(int code)
{
    switch (code & 0xff) {
    case 1:  // SQLITE_ERROR: SQL error
    case 18: // SQLITE_TOOBIG
    case 19: // SQLITE_CONSTRAINT: unique day, NOT NULL, CHECK, trigger
    case 20: // SQLITE_MISMATCH
    case 25: // SQLITE_RANGE
        return true;
    default:
        return false;
    }
}

// SQLite's primary result codes for a store held by another connection.
bool isBusyCode(int code)
{
    return (code & 0xff) == 5     // SQLITE_BUSY
           || (code & 0xff) == 6; // SQLITE_LOCKED
}

// Shared by every thread of the process; DayWritesPending reads it, and the background index build
// waits while it is above zero.
QAtomicInt pendingDayWrites;

// Counts a day being written while it lives.
class PendingDayWrite
{
public:
    PendingDayWrite() { pendingDayWrites.ref(); }
    ~PendingDayWrite() { pendingDayWrites.deref(); }
    PendingDayWrite(const PendingDayWrite&) = delete;
    PendingDayWrite& operator=(const PendingDayWrite&) = delete;
};

QString errorMessage(const QSqlError& error)
{
    // The driver's own text is preferred, and Qt's combined text is used only when the driver gave
    // none.
    const QString db = error.databaseText();
    return db.isEmpty() ? error.text() : db;
}

// Writes the row into table POD; gives the row as written and its rowid.
std::pair<DayTexts, qint64> insertRow(const QSqlDatabase& db, const DayTexts& texts,
                                      const QDate& day)
{
    QSqlQuery command(db);
    // Values are bound by position, so they must follow the column order of CreatePodTableSql:
    // Title, Date, Where, When, Who, Disc, Related, Photo.
    if (!command.prepare(u"Insert into POD values(?,?,?,?,?,?,?,?)"_s))
        ThrowStoreError(command.lastError());
    // An empty text is stored as '' rather than NULL.
    auto text = [](const QString& s) { return s.isNull() ? QString(u""_s) : s; };
    // Pod_Date always comes from `day`; texts.Date is ignored.
    const DayTexts row{text(texts.Title),   StoreDateText(day), text(texts.Where),
                       text(texts.When),    text(texts.Who),    text(texts.Disc),
                       text(texts.Related), text(texts.Photo)};
    for (const QString* value : {&row.Title, &row.Date, &row.Where, &row.When, &row.Who, &row.Disc,
                                 &row.Related, &row.Photo})
        command.addBindValue(*value);
    if (!command.exec())
        ThrowStoreError(command.lastError());
    // The rowid is what the search index is keyed by.
    return {row, command.lastInsertId().toLongLong()};
}

} // namespace

StoreConnection::StoreConnection(QString path) : m_path(std::move(path)) {}

StoreConnection::~StoreConnection()
{
    close();
}

void StoreConnection::open()
{
    // Reopening first drops the old named connection, and m_name is set only after success, so a
    // failed open leaves isOpen() false.
    close();
    if (!QFileInfo(m_path).isFile())
        throw StoreEngineError(u"Could not find file '"_s + m_path + u"'."_s);
    const QString name = newConnectionName();
    {
        // The handle lives in its own scope because removeDatabase must not run while a
        // QSqlDatabase copy of the connection still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(m_path);
        // A negative wait is clamped to 0, which means a lock fails at once.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(qMax(0, m_busyWaitMs)));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            // The handle is released before removeDatabase for the same reason as the scope above.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw StoreEngineError(errorMessage(error));
        }
        // This is done on every open before the name is stored, so every connection that
        // database() returns has had it.
        AddTextMatchFunction(db);
    }
    m_name = name;
}

void StoreConnection::close()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QSqlDatabase StoreConnection::database() const
{
    // Passing false means this never opens a connection that was closed; it only looks the
    // connection up.
    return QSqlDatabase::database(m_name, false);
}

bool IsProviderError(const QSqlError& error)
{
    bool ok = false;
    // The native code is a string; if it is empty or not a number, ok stays false and the error
    // counts as neither refused nor busy. For example, "517" masks to 5 and counts as busy.
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && isProviderCode(code);
}

bool IsBusyError(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && isBusyCode(code);
}

void ThrowStoreError(const QSqlError& error)
{
    if (IsBusyError(error))
        throw StoreBusyError(errorMessage(error));
    if (IsProviderError(error))
        throw StoreProviderError(errorMessage(error));
    // Anything without a recognised code, including connection failures, ends up here.
    throw StoreEngineError(errorMessage(error));
}

QDate LatestRecordedDate(const QString& path)
{
    QDate result = BeforeFirstArchiveDay;
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    // Pod_Date is the primary key, so at most one row matches the maximum.
    if (!query.exec(u"select Pod_date from pod where Pod_date = (select Max(Pod_date) from POD)"_s))
        ThrowStoreError(query.lastError());
    if (query.next()) {
        const QDate day = DateFromStoreText(query.value(0).toString());
        if (day.isValid())
            result = day;
    }
    return result;
}

QDate LatestRecordedDateUpTo(const QDate& last, const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.prepare(u"select Max(Pod_Date) from POD where Pod_Date <= ?"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(last));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    // An aggregate always gives one row, NULL when no day qualifies; a text that does not read as
    // a valid date falls back to BeforeFirstArchiveDay.
    if (query.next()) {
        const QDate day = DateFromStoreText(query.value(0).toString());
        if (day.isValid())
            return day;
    }
    return BeforeFirstArchiveDay;
}

QDate RecordedDayBeside(const QDate& day, int step, const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    // A step of 0 takes the "after" branch.
    if (!query.prepare(step < 0 ? u"select Max(Pod_Date) from POD where Pod_Date < ?"_s
                                : u"select Min(Pod_Date) from POD where Pod_Date > ?"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(day));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    // On an empty result the aggregate still gives a NULL row, so what is returned then depends on
    // how DateFromStoreText reads an empty text.
    if (query.next())
        return DateFromStoreText(query.value(0).toString());
    return {};
}

QList<QDate> RecordedDays(const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    // Rows are read once in order, so the driver need not keep earlier ones.
    query.setForwardOnly(true);
    if (!query.exec(u"select Pod_Date from POD order by Pod_Date"_s))
        ThrowStoreError(query.lastError());
    QList<QDate> days;
    while (query.next()) {
        const QDate day = DateFromStoreText(query.value(0).toString());
        // A stored date that does not read as a date is left out silently.
        if (day.isValid())
            days.append(day);
    }
    return days;
}

bool IsDateRecorded(const QDate& day, const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    return IsDayRecorded(connection, day);
}

bool IsDayRecorded(StoreConnection& connection, const QDate& day)
{
    QSqlQuery query(connection.database());
    if (!query.prepare(u"Select * from POD Where Pod_Date = ?"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(day));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    // A row exists exactly when the first next() succeeds.
    return query.next();
}

QList<DayTexts> StoredDaysBetween(StoreConnection& connection, const QDate& from, const QDate& to)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    // The bounds and the order compare the stored date texts, so they follow the text order of
    // StoreDateText's form.
    if (!query.prepare(u"Select "_s + PodColumns +
                       u" from POD Where Pod_Date >= ? AND Pod_Date <= ? order by Pod_Date"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(from));
    query.addBindValue(StoreDateText(to));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    QList<DayTexts> rows;
    // next() also returns false when a step fails, and lastError is not checked here, so such a
    // failure ends the list where it happened.
    while (query.next())
        rows.append(dayTextsOf(query));
    return rows;
}

std::optional<DayTexts> ReadRecordedDay(const QDate& day, const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.prepare(u"Select "_s + PodColumns + u" from POD Where Pod_Date = ?"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(StoreDateText(day));
    if (!query.exec())
        ThrowStoreError(query.lastError());
    if (!query.next())
        return std::nullopt;
    return dayTextsOf(query);
}

void ForEachRecordedDay(const std::function<bool(const QDate&, const DayTexts&)>& visit,
                        const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(u"Select "_s + PodColumns + u" from POD order by rowid"_s))
        ThrowStoreError(query.lastError());
    while (query.next()) {
        const DayTexts row = dayTextsOf(query);
        const QDate day = DateFromStoreText(row.Date);
        // A row whose date does not read is skipped without stopping; only `visit` returning false
        // stops early.
        if (day.isValid() && !visit(day, row))
            return;
    }
    // This tells a finished scan apart from a step that failed.
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
}

DayTexts InsertDay(StoreConnection& connection, const DayTexts& texts, const QDate& day,
                   QString* indexError)
{
    // The counter stays raised through the rollback as well, until the function returns or throws.
    const PendingDayWrite pending;
    // The row and its entry in the search index are written together; a savepoint works both
    // alone and inside a caller's transaction. The index is derived data: when its part fails
    // (a damaged index), only that part is undone and the row is written all the same.
    const QSqlDatabase db = connection.database();
    auto run = [&](const QString& sql) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            ThrowStoreError(query.lastError());
    };
    auto undo = [&](const QString& savepoint) {
        QSqlQuery query(db);
        // ROLLBACK TO keeps the savepoint open, so RELEASE must follow; both results are ignored
        // so that undo never throws inside a catch.
        query.exec(u"ROLLBACK TO "_s + savepoint);
        query.exec(u"RELEASE "_s + savepoint);
    };
    run(u"SAVEPOINT pod_insert_day"_s);
    try {
        const auto [written, rowId] = insertRow(db, texts, day);
        run(u"SAVEPOINT pod_index_day"_s);
        try {
            WriteIndexedRow(db, rowId, written);
            run(u"RELEASE pod_index_day"_s);
        } catch (const StoreBusyError&) {
            throw;
        } catch (const std::exception& e) {
            undo(u"pod_index_day"_s);
            // The damage mark makes the next SyncSearchIndex rebuild the index instead of trusting
            // it.
            MarkSearchIndexDamaged(connection.path());
            if (indexError)
                *indexError = ErrorText(e);
        }
        // If the caller has no transaction open, this outermost release commits the row.
        run(u"RELEASE pod_insert_day"_s);
        return written;
    } catch (...) {
        undo(u"pod_insert_day"_s);
        throw;
    }
}

int DayWritesPending()
{
    return pendingDayWrites.loadAcquire();
}

bool IsOnNetworkFileSystem(const QString& path)
{
#ifdef Q_OS_LINUX
    struct statfs info
    {
    };
    // The folder is queried rather than the file itself, so this also works before the file
    // exists; if statfs fails, the store is treated as local.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (statfs(folder.constData(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517bUL:     // SMB
    case 0xff534d42UL: // CIFS
    case 0xfe534d42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and other mounts of remote folders)
    case 0x5346414fUL: // AFS
    case 0x01021997UL: // 9p
    case 0x00c36400UL: // Ceph
    case 0x564c0000UL: // Coda
    case 0x73757245UL: // Coda
        return true;
    default:
        return false;
    }
#else
    // On every system but Linux the store is always treated as local, so WAL is wanted.
    Q_UNUSED(path)
    return false;
#endif
}

QString ChooseStoreJournal(const QString& path)
{
    StoreConnection connection(path);
    // Changing the journal needs the store to itself for a moment: a store another program
    // holds keeps its journal until a later start.
    connection.setBusyWaitMs(200);
    // The wait is cut to 200 ms, so a store that another program holds delays the start only
    // briefly.
    connection.open();
    QSqlQuery query(connection.database());
    auto journal = [&](const QString& sql) -> QString {
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0).toString().toLower();
    };
    const QString current = journal(u"PRAGMA journal_mode"_s);
    const QString wanted = IsOnNetworkFileSystem(path) ? u"delete"_s : u"wal"_s;
    if (current.isEmpty() || current == wanted || (wanted == u"delete"_s && current != u"wal"_s))
        return current;
    const QString chosen = journal(u"PRAGMA journal_mode="_s + wanted);
    // A switch refused because the store is held gives no row, so the journal still in place is
    // reported.
    return chosen.isEmpty() ? current : chosen;
}

void CreateDayTable(StoreConnection& connection)
{
    QSqlQuery query(connection.database());
    if (!query.exec(CreatePodTableSql))
        throw PodError(u"Cannot create table POD: "_s + query.lastError().text());
}
