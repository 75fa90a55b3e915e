/*
 * Tests of the fixity records that the store keeps for each photo file, beside the table of days.
 * Before each case, init makes a new store in a temporary folder, and the helpers open a
 * connection of their own for each call, so every call sees what the last one wrote. One group of
 * cases checks how a file on disk and its record combine into a file state and a day state.
 * Another records, replaces and marks fixity rows and reads them back per day. The last damages
 * the fixity table and checks what preparing it reports and which records survive.
 */
#include "base/WorkingFolder.h"
#include "store/FixityStore.h"
#include "store/RecordStore.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each is 64 characters, the length of a SHA-256 digest written in hex, so the two pass as
// distinct checksums.
const QByteArray ShaA = QByteArray(64, 'a');
const QByteArray ShaB = QByteArray(64, 'b');

// Kept and checked are fixed to the same moment, so two records made here are equal when their
// other fields match; origin keeps its default.
FixityRecord record(PhotoSize size, const QString& name, qint64 bytes, const QByteArray& sha)
{
    FixityRecord r;
    r.size = size;
    r.name = name;
    r.bytes = bytes;
    r.sha256 = sha;
    r.kept = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    r.checked = r.kept;
    return r;
}

// Only the title and the photo are set; every other text of the day keeps its default.
void insertDay(const QString& path, const QDate& day, const QString& photo)
{
    StoreConnection connection(path);
    connection.open();
    DayTexts texts;
    texts.Title = u"t"_s;
    texts.Photo = photo;
    InsertDay(connection, texts, day);
}

// Returns only whether the statement ran; damagedTable uses it to harm the table directly.
bool exec(const QString& path, const QString& sql)
{
    StoreConnection connection(path);
    connection.open();
    return QSqlQuery(connection.database()).exec(sql);
}

// Asks whether the table exists without preparing it, so the check itself cannot create the table.
bool hasTable(const QString& path)
{
    StoreConnection connection(path);
    connection.open();
    return HasFixityTable(connection.database());
}

} // namespace

class tst_FixityStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void classifyFile_data();
    void classifyFile();
    void recordsOfDays();
    void damagedTable_data();
    void damagedTable();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void tst_FixityStore::init()
{
    // Replacing the pointer destroys the previous case's folder, and each case gets a new empty
    // one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"pod.mdb"_s);
    CreateRecordStore(m_path);
}

void tst_FixityStore::classifyFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QByteArray>("sha");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<FileState>("state");
    using K = FileFacts::Kind;
    // The record is always 100 bytes with ShaA.
    QTest::newRow("whole, quick") << int(K::Regular) << 100ll << false << QByteArray() << true
                                  << FileState::Whole;
    // Deep rows give a checksum and quick rows give none. A quick check with the right size still
    // counts as whole after a byte flips.
    QTest::newRow("whole, deep") << int(K::Regular) << 100ll << false << ShaA << true
                                 << FileState::Whole;
    QTest::newRow("one byte flipped, quick")
        << int(K::Regular) << 100ll << false << QByteArray() << true << FileState::Whole;
    QTest::newRow("one byte flipped, deep")
        << int(K::Regular) << 100ll << false << ShaB << true << FileState::Changed;
    // A size other than the recorded 100 is enough for Changed, without any checksum.
    QTest::newRow("other size") << int(K::Regular) << 120ll << false << QByteArray() << true
                                << FileState::Changed;
    QTest::newRow("cut") << int(K::Regular) << 60ll << true << QByteArray() << true
                         << FileState::Cut;
    // Zero bytes reads as Empty, not Changed, even though the record says 100.
    QTest::newRow("empty") << int(K::Regular) << 0ll << false << QByteArray() << true
                           << FileState::Empty;
    QTest::newRow("missing") << int(K::Absent) << 0ll << false << QByteArray() << true
                             << FileState::Missing;
    QTest::newRow("link or folder")
        << int(K::Other) << 100ll << false << QByteArray() << true << FileState::NotAFile;
    // Without a record the file is NotRecorded, even when a checksum was computed.
    QTest::newRow("no record") << int(K::Regular) << 100ll << false << ShaA << false
                               << FileState::NotRecorded;
    // The cut flag wins over the missing record.
    QTest::newRow("no record, cut")
        << int(K::Regular) << 60ll << true << QByteArray() << false << FileState::Cut;
}

void tst_FixityStore::classifyFile()
{
    QFETCH(int, kind);
    QFETCH(qint64, size);
    QFETCH(bool, cut);
    QFETCH(QByteArray, sha);
    QFETCH(bool, recorded);
    QFETCH(FileState, state);
    const RecordedFacts facts{100, ShaA};
    // When recorded is false, ClassifyFile gets a null record pointer.
    const FileFacts onDisk{FileFacts::Kind(kind), size, cut, sha};
    QCOMPARE(ClassifyFile(onDisk, recorded ? &facts : nullptr), state);
    // A day is as bad as its worse file, whichever of the two it is.
    QCOMPARE(ClassifyDay(state, FileState::Whole), DayStateOfFile(state));
    // The order of the two states does not matter.
    QCOMPARE(ClassifyDay(FileState::Whole, state), DayStateOfFile(state));
}

void tst_FixityStore::recordsOfDays()
{
    // Two days share one photo; a third has no records yet; a fourth's wallpaper is cut.
    insertDay(m_path, QDate(2001, 4, 22), u"shared.jpg"_s);
    // The days are inserted out of date order, and ReadDayFixity still lists all four, including
    // those without records.
    insertDay(m_path, QDate(2001, 4, 21), u"shared.jpg"_s);
    insertDay(m_path, QDate(2001, 4, 23), u"new.jpg"_s);
    insertDay(m_path, QDate(2001, 4, 24), u"cut.jpg"_s);
    QVERIFY(ReadDayFixity(m_path).size() == 4);
    QVERIFY(!hasTable(m_path)); // reading never makes the table

    RecordFixity(m_path, record(PhotoSize::Normal, u"shared.jpg"_s, 10, ShaA));
    RecordFixity(m_path, record(PhotoSize::Large, u"shared.jpg"_s, 20, ShaB));
    RecordFixity(m_path, record(PhotoSize::Normal, u"cut.jpg"_s, 30, ShaA));
    FixityRecord firstSeen = record(PhotoSize::Large, u"cut.jpg"_s, 1, ShaA);
    firstSeen.origin = FixityOrigin::FirstSeen;
    RecordFixity(m_path, firstSeen);
    // A file fetched again replaces its record.
    firstSeen.bytes = 40;
    RecordFixity(m_path, firstSeen);
    // The record is keyed by size and name, so the second write replaces the first: it reads back
    // with 40 bytes.
    QCOMPARE(ReadFixityRecord(m_path, PhotoSize::Large, u"cut.jpg"_s), firstSeen);
    // Shared normal and large, plus cut normal and large, make four records; the replacement added
    // no fifth.
    QCOMPARE(ReadFixityRecords(m_path).size(), 4);

    // This time differs from the kept time set by record(), so the check on days[3] shows that
    // MarkFixityStates wrote it.
    const QDateTime checked(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC);
    StoreConnection connection(m_path);
    connection.open();
    MarkFixityStates(connection,
                     {{PhotoSize::Large, u"cut.jpg"_s, FileState::Cut},
                      {PhotoSize::Large, u"new.jpg"_s, FileState::Missing}}, // no record: nothing
                     checked);
    // The connection is closed before ReadDayFixity opens its own.
    connection.close();

    const QList<DayFixity> days = ReadDayFixity(m_path);
    QList<QDate> dates;
    QList<DayState> states;
    for (const DayFixity& day : days) {
        dates << day.day;
        states << RecordedDayState(day);
    }
    QCOMPARE(dates, (QList<QDate>{{2001, 4, 21}, {2001, 4, 22}, {2001, 4, 23}, {2001, 4, 24}}));
    // Both days of the shared photo are whole because nothing marked them. new.jpg has no record,
    // and cut.jpg is Cut from the mark alone.
    QCOMPARE(states, (QList<DayState>{DayState::Whole, DayState::Whole, DayState::NotRecorded,
                                      DayState::Cut}));
    // The 21 April day sees the large record of shared.jpg, which it shares with 22 April.
    QCOMPARE(days[0].large->sha256, ShaB);
    QCOMPARE(days[3].large->checked, checked);
    QCOMPARE(days[3].large->origin, FixityOrigin::FirstSeen);
    QVERIFY(!days[2].normal && !days[2].large);
}

void tst_FixityStore::damagedTable_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<FixityTableHealth>("health");
    QTest::addColumn<int>("recordsLeft");
    QTest::newRow("sound") << QString() << FixityTableHealth::Sound << 1;
    QTest::newRow("dropped") << u"DROP TABLE PodFixity"_s << FixityTableHealth::Made << 0;
    QTest::newRow("other columns")
        << u"DROP TABLE PodFixity; CREATE TABLE PodFixity (Name TEXT, Sha TEXT)"_s
        << FixityTableHealth::Remade << 0;
    // The row that cannot be read is dropped when the table is remade, and the valid a.jpg record
    // survives, which leaves 1.
    QTest::newRow("unreadable row")
        << u"INSERT INTO PodFixity VALUES (0, 'x.jpg', 5, 'not a checksum', '', 0, 0, NULL)"_s
        << FixityTableHealth::Remade << 1;
    // A size of 7 names no photo size, so the table is remade in the same way.
    QTest::newRow("size out of range") << u"INSERT INTO PodFixity VALUES (7, 'x.jpg', 5, '"_s +
                                              QString::fromLatin1(ShaA) + u"', '', 0, 0, NULL)"_s
                                       << FixityTableHealth::Remade << 1;
}

void tst_FixityStore::damagedTable()
{
    QFETCH(QString, damage);
    QFETCH(FixityTableHealth, health);
    QFETCH(int, recordsLeft);
    insertDay(m_path, QDate(2001, 4, 21), u"a.jpg"_s);
    RecordFixity(m_path, record(PhotoSize::Normal, u"a.jpg"_s, 10, ShaA));
    // Splitting on "; " runs the "other columns" damage as two statements; the sound row runs
    // none.
    for (const QString& sql : damage.split(u"; "_s, Qt::SkipEmptyParts))
        QVERIFY(exec(m_path, sql));
    // Reading a damaged table leaves out what it cannot read, and raises nothing.
    ReadDayFixity(m_path);
    {
        StoreConnection connection(m_path);
        connection.open();
        QCOMPARE(PrepareFixityTable(connection), health);
        // A second prepare finds the table it left behind, so the result is Sound.
        QCOMPARE(PrepareFixityTable(connection), FixityTableHealth::Sound);
    }
    QCOMPARE(ReadFixityRecords(m_path).size(), recordsLeft);
    RecordFixity(m_path, record(PhotoSize::Large, u"a.jpg"_s, 10, ShaA));
    // Recording still works after preparing and adds exactly one record.
    QCOMPARE(ReadFixityRecords(m_path).size(), recordsLeft + 1);
}

QTEST_GUILESS_MAIN(tst_FixityStore)
#include "tst_fixitystore.moc"
