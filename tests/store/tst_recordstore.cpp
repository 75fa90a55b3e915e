/*
 * Tests of the store's table of days. Before each case, init creates a new store file in a
 * temporary folder. Days are written through InsertDay on a store connection and read back through
 * the store's query functions. Where the exact stored values matter, they are compared with rows
 * read over a separate plain SQLite connection. The cases cover the empty table, how dates are
 * stored and ordered, the refusal of a second row for a day, verbatim storage of texts, which days
 * own which photos, engine failures that surface as their own error type, and date texts that
 * ignore the locale.
 */
#include "base/WorkingFolder.h"
#include "store/DateForms.h"
#include "store/DayPhotos.h"
#include "store/RecordStore.h"
#include "store/StoreError.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every text except Related is set; Related stays a null string, and the photo defaults to
// photo.jpg.
DayTexts dayTexts(const QString& title, const QString& photo = u"photo.jpg"_s)
{
    DayTexts texts;
    texts.Title = title;
    texts.Where = u"where"_s;
    texts.When = u"when"_s;
    texts.Who = u"who"_s;
    texts.Disc = u"description"_s;
    texts.Photo = photo;
    return texts;
}

// Opens a connection for each call and returns the texts that InsertDay reports it wrote.
DayTexts insert(const QString& path, const DayTexts& texts, const QDate& day)
{
    StoreConnection connection(path);
    connection.open();
    return InsertDay(connection, texts, day);
}

// A second connection of its own, for looking at the rows or holding a lock.
class RawConnection
{
public:
    // The connection is named after the path, so the destructor can close and remove it by name.
    explicit RawConnection(const QString& path) : m_name(u"raw-"_s + path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawConnection()
    {
        // Passing false fetches the connection without reopening it, so it can be closed before
        // removeDatabase.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QList<QStringList> rows(const QString& sql)
    {
        QList<QStringList> result;
        QSqlQuery query(QSqlDatabase::database(m_name));
        query.exec(sql);
        while (query.next()) {
            QStringList row;
            // Reads at most the eight columns of POD and stops at the first column the result
            // lacks, so a one-column select gives one-element rows.
            for (int c = 0; c < 8 && query.value(c).isValid(); ++c)
                row << query.value(c).toString();
            result << row;
        }
        return result;
    }
    bool exec(const QString& sql) { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }

private:
    QString m_name;
};

} // namespace

class tst_RecordStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyTable();
    void daysKeepTheirDate();
    void duplicateDayIsRefused();
    void valuesAreStoredAsGiven();
    void photosOfTheDays();
    void engineFailures_data();
    void engineFailures();
    void dateForms_data();
    void dateForms();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void tst_RecordStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(u"pod.mdb"_s);
    CreateRecordStore(m_path);
}

void tst_RecordStore::emptyTable()
{
    // An empty table reports 12 March 2001, the day before the first date these tests record, and
    // a last row id of 0.
    QCOMPARE(LatestRecordedDate(m_path), QDate(2001, 3, 12));
    QVERIFY(!IsDateRecorded(QDate(2001, 3, 13), m_path));
    QCOMPARE(LastRecordedRowId(m_path), qint64(0));
    QVERIFY(ReadDayPhotos(m_path).isEmpty());
}

void tst_RecordStore::daysKeepTheirDate()
{
    insert(m_path, dayTexts(u"first"_s), QDate(2001, 3, 13));
    QCOMPARE(LatestRecordedDate(m_path), QDate(2001, 3, 13));

    // 1 April must not turn into 4 January, and the newest day is found by date, not by the
    // order of insertion.
    insert(m_path, dayTexts(u"april"_s), QDate(2001, 4, 1));
    insert(m_path, dayTexts(u"march"_s), QDate(2001, 3, 31));
    QCOMPARE(LatestRecordedDate(m_path), QDate(2001, 4, 1));
    QVERIFY(IsDateRecorded(QDate(2001, 4, 1), m_path));
    QVERIFY(!IsDateRecorded(QDate(2001, 1, 4), m_path));

    RawConnection raw(m_path);
    // The date is stored as year-month-day text, which is why day and month cannot be swapped.
    QCOMPARE(raw.rows(u"select Pod_Date from POD where Pod_Title = 'april'"_s),
             QList<QStringList>{{u"2001-04-01"_s}});

    insert(m_path, dayTexts(u"next year"_s), QDate(2002, 1, 2));
    QCOMPARE(LatestRecordedDate(m_path), QDate(2002, 1, 2));
}

void tst_RecordStore::duplicateDayIsRefused()
{
    insert(m_path, dayTexts(u"first"_s), QDate(2001, 4, 21));
    // A second row for the same day raises StoreProviderError, and the first row is left as it
    // was.
    QVERIFY_THROWS_EXCEPTION(StoreProviderError,
                             insert(m_path, dayTexts(u"second"_s), QDate(2001, 4, 21)));
    QVERIFY(IsDateRecorded(QDate(2001, 4, 21), m_path));

    RawConnection raw(m_path);
    QCOMPARE(raw.rows(u"select Pod_Title from POD"_s), QList<QStringList>{{u"first"_s}});
}

void tst_RecordStore::valuesAreStoredAsGiven()
{
    DayTexts texts;
    // These "#" sequences go in exactly as given: the raw row below shows that the store does not
    // encode them again.
    texts.Title = u"Rock #039n#039 #0351"_s;
    texts.Where = u"<b>Z#195#188rich</b>"_s;
    texts.When = u"May 2001"_s;
    texts.Who = u"A. Photographer"_s;
    texts.Disc = u"<p>A long description; with -- dashes and a ) parenthesis</p>"_s;
    texts.Related = QString();
    // The photo file name is not encoded: its quotes go in as they are.
    texts.Photo = u"it's \"one\"; drop table POD.jpg"_s;
    const DayTexts written = insert(m_path, texts, QDate(2001, 5, 2));

    // The row the insert says it wrote is the one reading the day back gives.
    const std::optional<DayTexts> read = ReadRecordedDay(QDate(2001, 5, 2), m_path);
    QVERIFY(read.has_value());
    // What InsertDay returns equals what reading the day back gives, so callers can trust the
    // returned texts.
    QVERIFY(*read == written);
    QCOMPARE(written.Date, u"2001-05-02"_s);
    // A null Related comes back as an empty string, not null. The count below shows that it is
    // stored as ''.
    QVERIFY(!written.Related.isNull());

    RawConnection raw(m_path);
    const QList<QStringList> rows = raw.rows(u"select * from POD"_s);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first(), (QStringList{texts.Title, u"2001-05-02"_s, texts.Where, texts.When,
                                        texts.Who, texts.Disc, QString(), texts.Photo}));
    QCOMPARE(raw.rows(u"select count(*) from POD where Pod_Related = ''"_s),
             QList<QStringList>{{u"1"_s}});
}

void tst_RecordStore::photosOfTheDays()
{
    // Recorded out of date order: two days share a photo, the later one recorded first.
    insert(m_path, dayTexts(u"a"_s, u"shared.jpg"_s), QDate(2001, 4, 23));
    // The row id of the first insert; the later inserts each add one to it.
    const qint64 firstRow = LastRecordedRowId(m_path);
    insert(m_path, dayTexts(u"b"_s, u"own.jpg"_s), QDate(2001, 4, 21));
    insert(m_path, dayTexts(u"c"_s, u"shared.jpg"_s), QDate(2001, 4, 22));
    QCOMPARE(LastRecordedRowId(m_path), firstRow + 2);

    const DayPhoto own{QDate(2001, 4, 21), u"own.jpg"_s};
    const DayPhoto second{QDate(2001, 4, 22), u"shared.jpg"_s};
    const DayPhoto first{QDate(2001, 4, 23), u"shared.jpg"_s};
    // In date order; after a row, only the days recorded later.
    QVERIFY(ReadDayPhotos(m_path) == (QList<DayPhoto>{own, second, first}));
    // Only the rows recorded after firstRow are returned, still in date order.
    QVERIFY(ReadDayPhotos(m_path, firstRow) == (QList<DayPhoto>{own, second}));

    // A shared photo belongs to the day recorded first, not to the earliest day.
    QCOMPARE(FirstDayOfSharedPhoto(m_path, u"shared.jpg"_s), QDate(2001, 4, 23));
    // A photo used by one day only has no first day and gives a null date. For the same reason the
    // hash holds only shared.jpg.
    QCOMPARE(FirstDayOfSharedPhoto(m_path, u"own.jpg"_s), QDate());
    QCOMPARE(FirstDaysOfSharedPhotos(m_path),
             (QHash<QString, QDate>{{u"shared.jpg"_s, QDate(2001, 4, 23)}}));

    QStringList between;
    // Both ends are included: 21 and 22 April give own.jpg and then shared.jpg, in date order.
    ForEachPhotoBetween(m_path, QDate(2001, 4, 21), QDate(2001, 4, 22),
                        [&](const QString& name) { between << name; });
    QCOMPARE(between, (QStringList{u"own.jpg"_s, u"shared.jpg"_s}));
}

void tst_RecordStore::engineFailures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("locked by another connection") << u"locked"_s;
    QTest::newRow("not a database") << u"garbage"_s;
    QTest::newRow("file missing") << u"missing"_s;
}

void tst_RecordStore::engineFailures()
{
    QFETCH(QString, situation);
    // A day is recorded first, so the store was sound before the damage.
    insert(m_path, dayTexts(u"first"_s), QDate(2001, 3, 13));

    std::unique_ptr<RawConnection> holder;
    if (situation == u"locked"_s) {
        holder = std::make_unique<RawConnection>(m_path);
        // The exclusive lock is held until holder is destroyed at the end of the case.
        QVERIFY(holder->exec(u"BEGIN EXCLUSIVE"_s));
    } else {
        QVERIFY(QFile::remove(m_path));
        if (situation == u"garbage"_s) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is replaced by text, so the engine finds no database in it.
            file.write(QByteArray("This is a text file, not a database.\n").repeated(100));
        }
    }

    // A failure of the file or the engine is never mistaken for a refused statement, so the
    // harvest stops instead of counting the day as recorded.
    QVERIFY_THROWS_EXCEPTION(StoreEngineError, LatestRecordedDate(m_path));
    QVERIFY_THROWS_EXCEPTION(StoreEngineError, IsDateRecorded(QDate(2001, 3, 13), m_path));
    QVERIFY_THROWS_EXCEPTION(StoreEngineError,
                             insert(m_path, dayTexts(u"second"_s), QDate(2001, 3, 14)));
    // In the missing case, the calls that failed did not create the file.
    QCOMPARE(QFileInfo::exists(m_path), situation != u"missing"_s);
}

void tst_RecordStore::dateForms_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("us");
    QTest::addColumn<QString>("compact");
    QTest::addColumn<QString>("longUs");
    QTest::addColumn<QString>("stored");
    QTest::newRow("first day") << QDate(2001, 3, 13) << u"03/13/2001"_s << u"20010313"_s
                               << u"March 13, 2001"_s << u"2001-03-13"_s;
    QTest::newRow("1 April") << QDate(2001, 4, 1) << u"04/01/2001"_s << u"20010401"_s
                             << u"April 1, 2001"_s << u"2001-04-01"_s;
    QTest::newRow("year end") << QDate(2009, 12, 31) << u"12/31/2009"_s << u"20091231"_s
                              << u"December 31, 2009"_s << u"2009-12-31"_s;
}

void tst_RecordStore::dateForms()
{
    QFETCH(QDate, day);
    QFETCH(QString, us);
    QFETCH(QString, compact);
    QFETCH(QString, longUs);
    QFETCH(QString, stored);
    // None of the forms follows the user's regional settings.
    const auto restore = qScopeGuard([previous = QLocale()] { QLocale::setDefault(previous); });
    // A German default locale is set so that any text following the locale would differ. The guard
    // restores the previous locale even when a comparison fails and returns early.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(UsDateText(day), us);
    QCOMPARE(CompactDateText(day), compact);
    QCOMPARE(LongUsDateText(day), longUs);
    QCOMPARE(StoreDateText(day), stored);
    // Reading the stored text gives back the same day, so stored dates round-trip.
    QCOMPARE(DateFromStoreText(stored), day);
}

QTEST_GUILESS_MAIN(tst_RecordStore)
#include "tst_recordstore.moc"
