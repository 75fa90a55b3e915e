/*
 * Keeps table PodFixity, the size, SHA-256 and last state of each photo file, beside table POD.
 * PrepareFixityTable checks the table's shape and rows, dropping what it cannot read; RecordFixity
 * and RecordFixities write records, making the table when missing, and MarkFixityStates updates
 * states. Reads first test the table through usableTable and treat an unusable one as empty, and
 * recordAt turns each row into a FixityRecord, leaving out rows whose values are out of range.
 * Writes run inside inTransaction, so a failure rolls back the whole batch.
 */
#include "store/FixityStore.h"

#include "store/DateForms.h"
#include "store/RecordStore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The column list must match FixityColumns, or hasOwnShape would reject the table this very
// statement made.
const QString CreateFixityTableSql =
    u"CREATE TABLE PodFixity (Fix_Size INTEGER NOT NULL, Fix_Name TEXT NOT NULL, "
    u"Fix_Bytes INTEGER NOT NULL, Fix_Sha256 TEXT NOT NULL, Fix_Kept TEXT NOT NULL, "
    u"Fix_Origin INTEGER NOT NULL, Fix_State INTEGER NOT NULL, Fix_Checked TEXT, "
    u"PRIMARY KEY (Fix_Size, Fix_Name)) WITHOUT ROWID"_s;

// The order of these names is both the order recordAt reads and the shape hasOwnShape demands.
const QStringList FixityColumns{u"Fix_Size"_s, u"Fix_Name"_s,   u"Fix_Bytes"_s, u"Fix_Sha256"_s,
                                u"Fix_Kept"_s, u"Fix_Origin"_s, u"Fix_State"_s, u"Fix_Checked"_s};

// A row this program did not write: its values out of their ranges or forms. (A checksum of the
// right length that is not hex is left to the reads, which skip the row: its file is then recorded
// again as found, replacing it. Matching every checksum here would cost the quick check dearly.)
const QString BadRowCondition =
    u"Fix_Size NOT IN (0, 1) OR typeof(Fix_Bytes) <> 'integer' OR Fix_Bytes < 0 "
    u"OR typeof(Fix_Sha256) <> 'text' OR length(Fix_Sha256) <> 64 OR Fix_Origin NOT IN (0, 1) "
    u"OR typeof(Fix_State) <> 'integer' OR Fix_State < 0 OR Fix_State > 6"_s;

// E.g. alias "n" gives "n.Fix_Size, n.Fix_Name, ..., n.Fix_Checked", all eight columns in
// FixityColumns' order.
QString selectColumns(const QString& alias)
{
    QStringList columns;
    for (const QString& column : FixityColumns)
        columns.append(alias + u'.' + column);
    return columns.join(u", "_s);
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        ThrowStoreError(query.lastError());
}

// The record in the query's columns from `at` on (FixityColumns' order); nothing when the
// columns are null (no record joined) or not what this program writes.
std::optional<FixityRecord> recordAt(const QSqlQuery& query, int at)
{
    // Fix_Size is NOT NULL, so a null first column can only come from a LEFT JOIN that found no
    // record.
    if (query.isNull(at))
        return std::nullopt;
    bool ok = true;
    // Each number that fails to convert clears ok, so one test after all the reads catches any of
    // them.
    auto number = [&](int i) {
        bool good = false;
        const qint64 v = query.value(at + i).toLongLong(&good);
        ok = ok && good;
        return v;
    };
    FixityRecord r;
    const qint64 size = number(0);
    r.name = query.value(at + 1).toString();
    r.bytes = number(2);
    r.sha256 = query.value(at + 3).toString().toLatin1();
    r.kept = FixityTimeFromText(query.value(at + 4).toString());
    const qint64 origin = number(5);
    const qint64 state = number(6);
    r.checked = FixityTimeFromText(query.value(at + 7).toString());
    // A row passes only when every value is in range; e.g. a Fix_State of 7 or a SHA-256 with
    // uppercase digits drops it.
    if (!ok || (size != 0 && size != 1) || (origin != 0 && origin != 1) || state < 0 ||
        state >= FileStateCount || r.bytes < 0 || !IsSha256Hex(r.sha256))
        return std::nullopt;
    r.size = PhotoSize(size);
    r.origin = FixityOrigin(origin);
    r.state = FileState(state);
    // An unreadable Fix_Checked falls back to the kept time, the same default insertRecord writes.
    if (!r.checked.isValid())
        r.checked = r.kept;
    return r;
}

void insertRecord(const QSqlDatabase& db, const FixityRecord& record)
{
    QSqlQuery query(db);
    if (!query.prepare(u"INSERT OR REPLACE INTO PodFixity VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(int(record.size));
    query.addBindValue(record.name);
    query.addBindValue(record.bytes);
    query.addBindValue(QString::fromLatin1(record.sha256));
    query.addBindValue(FixityTimeText(record.kept));
    query.addBindValue(int(record.origin));
    query.addBindValue(int(record.state));
    // A record never checked is written with its kept time as Fix_Checked rather than left empty.
    query.addBindValue(FixityTimeText(record.checked.isValid() ? record.checked : record.kept));
    if (!query.exec())
        ThrowStoreError(query.lastError());
}

// Runs `work` in a transaction of its own, or in a savepoint inside the caller's.
template <typename Work> void inTransaction(const QSqlDatabase& db, Work work)
{
    // With no transaction open, SAVEPOINT starts one and RELEASE commits it; inside the caller's
    // transaction it only nests.
    exec(db, u"SAVEPOINT pod_fixity"_s);
    try {
        work();
        exec(db, u"RELEASE pod_fixity"_s);
    } catch (...) {
        QSqlQuery undo(db);
        // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE follows to close
        // it; errors of both are ignored so the first exception goes on.
        undo.exec(u"ROLLBACK TO pod_fixity"_s);
        undo.exec(u"RELEASE pod_fixity"_s);
        throw;
    }
}

// Whether the table has exactly the columns and key this program makes.
bool hasOwnShape(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(u"PRAGMA table_info(PodFixity)"_s))
        return false;
    QStringList names;
    QList<int> keys;
    while (query.next()) {
        names.append(query.value(1).toString());
        keys.append(query.value(5).toInt());
    }
    // Column 5 of table_info is the column's place in the primary key, 0 for none; the expected
    // list says Fix_Size then Fix_Name form the key.
    return names == FixityColumns && keys == QList<int>{1, 2, 0, 0, 0, 0, 0, 0};
}

// The table is there and has the columns this program reads.
bool usableTable(const QSqlDatabase& db)
{
    return HasFixityTable(db) && hasOwnShape(db);
}

} // namespace

DayState RecordedDayState(const DayFixity& day)
{
    auto stateOf = [](const std::optional<FixityRecord>& r) {
        return r ? r->state : FileState::NotRecorded;
    };
    return ClassifyDay(stateOf(day.normal), stateOf(day.large));
}

bool HasFixityTable(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    return query.exec(
               u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'PodFixity'"_s) &&
           query.next();
}

FixityTableHealth PrepareFixityTable(StoreConnection& connection)
{
    const QSqlDatabase db = connection.database();
    if (!HasFixityTable(db)) {
        exec(db, CreateFixityTableSql);
        return FixityTableHealth::Made;
    }
    // A table of another shape is dropped and made again inside one savepoint, so a failure
    // partway leaves the old table in place.
    if (!hasOwnShape(db)) {
        inTransaction(db, [&] {
            exec(db, u"DROP TABLE PodFixity"_s);
            exec(db, CreateFixityTableSql);
        });
        return FixityTableHealth::Remade;
    }
    QSqlQuery bad(db);
    // With the shape right, only rows meeting BadRowCondition are deleted; the rest stay.
    if (!bad.exec(u"DELETE FROM PodFixity WHERE "_s + BadRowCondition))
        ThrowStoreError(bad.lastError());
    // Any deleted row reports Remade; e.g. a single row with Fix_Size 2 turns Sound into Remade.
    return bad.numRowsAffected() > 0 ? FixityTableHealth::Remade : FixityTableHealth::Sound;
}

void RecordFixity(const QString& storePath, const FixityRecord& record)
{
    StoreConnection connection(storePath);
    connection.open();
    RecordFixity(connection, record);
}

void RecordFixity(StoreConnection& connection, const FixityRecord& record)
{
    RecordFixities(connection, {record});
}

void RecordFixities(StoreConnection& connection, const QList<FixityRecord>& records)
{
    const QSqlDatabase db = connection.database();
    // Only the table's presence is tested here, not its shape; PrepareFixityTable is what replaces
    // a table of another shape.
    if (!HasFixityTable(db))
        exec(db, CreateFixityTableSql);
    // All records go in together: one failing insert rolls back those before it.
    inTransaction(db, [&] {
        for (const FixityRecord& record : records)
            insertRecord(db, record);
    });
}

QList<FixityRecord> ReadFixityRecords(const QString& storePath)
{
    StoreConnection connection(storePath);
    connection.open();
    const QSqlDatabase db = connection.database();
    QList<FixityRecord> records;
    // A missing or odd-shaped table reads as no records rather than as an error.
    if (!usableTable(db))
        return records;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT "_s + selectColumns(u"f"_s) +
                    u" FROM PodFixity f ORDER BY Fix_Size, Fix_Name"_s))
        ThrowStoreError(query.lastError());
    while (query.next())
        if (const auto record = recordAt(query, 0))
            records.append(*record);
    return records;
}

std::optional<FixityRecord> ReadFixityRecord(const QString& storePath, PhotoSize size,
                                             const QString& name)
{
    StoreConnection connection(storePath);
    connection.open();
    const QSqlDatabase db = connection.database();
    if (!usableTable(db))
        return std::nullopt;
    QSqlQuery query(db);
    if (!query.prepare(u"SELECT "_s + selectColumns(u"f"_s) +
                       u" FROM PodFixity f WHERE Fix_Size = ? AND Fix_Name = ?"_s))
        ThrowStoreError(query.lastError());
    query.addBindValue(int(size));
    query.addBindValue(name);
    if (!query.exec())
        ThrowStoreError(query.lastError());
    return query.next() ? recordAt(query, 0) : std::nullopt;
}

QList<DayFixity> ReadDayFixity(const QString& storePath)
{
    StoreConnection connection(storePath);
    connection.open();
    const QSqlDatabase db = connection.database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Without a usable PodFixity the query reads POD alone, and every day comes back with no
    // records.
    const bool records = usableTable(db);
    const QString sql =
        records ? u"SELECT p.Pod_Date, p.Pod_Photo, "_s + selectColumns(u"n"_s) + u", "_s +
                      selectColumns(u"l"_s) +
                      u" FROM POD p"
                      u" LEFT JOIN PodFixity n ON n.Fix_Size = 0 AND n.Fix_Name = p.Pod_Photo"
                      u" LEFT JOIN PodFixity l ON l.Fix_Size = 1 AND l.Fix_Name = p.Pod_Photo"
                      u" ORDER BY p.Pod_Date"_s
                : u"SELECT Pod_Date, Pod_Photo FROM POD ORDER BY Pod_Date"_s;
    if (!query.exec(sql))
        ThrowStoreError(query.lastError());
    QList<DayFixity> days;
    // The normal record's eight columns start at 2 and the large one's at 2 + 8 = 10, after date
    // and photo.
    const int columns = int(FixityColumns.size());
    while (query.next()) {
        DayFixity day;
        day.day = DateFromStoreText(query.value(0).toString());
        // Days whose Pod_Date is not a date are left out.
        if (!day.day.isValid())
            continue;
        day.photo = query.value(1).toString();
        if (records) {
            day.normal = recordAt(query, 2);
            day.large = recordAt(query, 2 + columns);
        }
        days.append(std::move(day));
    }
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return days;
}

void MarkFixityStates(StoreConnection& connection, const QList<FixityMark>& marks,
                      const QDateTime& checked)
{
    const QSqlDatabase db = connection.database();
    // With no marks or no usable table there is nothing to update, and no savepoint is opened.
    if (marks.isEmpty() || !usableTable(db))
        return;
    inTransaction(db, [&] {
        QSqlQuery query(db);
        if (!query.prepare(u"UPDATE PodFixity SET Fix_State = ?, Fix_Checked = ? "
                           u"WHERE Fix_Size = ? AND Fix_Name = ?"_s))
            ThrowStoreError(query.lastError());
        // Every mark of the batch gets the same checked time.
        const QString when = FixityTimeText(checked);
        for (const FixityMark& mark : marks) {
            // Binding by position reuses the one prepared statement for each mark; a mark whose
            // size and name match no row updates nothing.
            query.bindValue(0, int(mark.state));
            query.bindValue(1, when);
            query.bindValue(2, int(mark.size));
            query.bindValue(3, mark.name);
            if (!query.exec())
                ThrowStoreError(query.lastError());
        }
    });
}

QString FixityTimeText(const QDateTime& time)
{
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

QDateTime FixityTimeFromText(const QString& text)
{
    // Read by position: hundreds of thousands of records are read at once, and the general
    // date parser would take most of the time.
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':' || text[19] != u'Z')
        return {};
    bool ok = true;
    auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            ok = ok && c >= u'0' && c <= u'9';
            // A non-digit still adds into value, but clearing ok makes the whole text rejected.
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // QDate and QTime reject fields out of range, e.g. a month 13 or an hour 24.
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

bool IsSha256Hex(const QByteArray& text)
{
    // Uppercase hex fails, so a checksum must be in the lowercase form the program stores.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}
