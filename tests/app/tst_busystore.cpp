// The real `pod --collect` against the loopback publisher while its store is busy with
// something else: the search index being made over an older store, an index damaged by another
// program, another program reading or writing the store.
#include "base/Language.h"
#include "base/MessageIds.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "store/SearchIndex.h"
#include "store/StoredForm.h"
#include "support/PodProcess.h"
#include "support/PublisherRunFixture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The last day the first run records. firstRun then moves the publisher's last day NewDays past
// it, and newDays lists exactly those added days.
const QDate FirstRunEnd = PublisherRunFixture::ShortArchiveEnd; // five days
constexpr int NewDays = 3;

// Returns -1 when the count query fails or returns no row, so a failed read never equals an
// expected day count.
int recordedDayCount()
{
    StoreConnection connection;
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"SELECT COUNT(*) FROM POD"_s) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Returns the first column of the first row as a number, or -1 when the statement fails or yields
// no row.
qint64 count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// Another program's connection to the store, through the SQLite library.
class OtherProgram
{
public:
    // Each instance takes a new name from the shared counter, because two QSqlDatabase connections
    // cannot share a name. "pod.mdb" is a relative name, so the file is looked up in the current
    // directory.
    OtherProgram() : m_name(u"other-program-%1"_s.arg(++s_serial))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(u"pod.mdb"_s);
        db.open();
    }
    // The ROLLBACK ends a transaction that is still open, such as the BEGIN or BEGIN IMMEDIATE
    // held in anotherProgramHoldsTheStore, and so releases its lock.
    ~OtherProgram()
    {
        {
            QSqlDatabase db = database();
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            db.close();
        }
        // This is called after the inner block, so the database copy and the query are already
        // gone; removeDatabase expects no copy of the connection to be in use.
        QSqlDatabase::removeDatabase(m_name);
    }
    // Passing false looks the connection up without opening it again.
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    // Steps through every row, so a select really reads the store; inside a BEGIN, that read is
    // what starts the transaction's hold. Logs the statement and returns false on error.
    bool exec(const QString& sql) const
    {
        QSqlQuery query(database());
        if (!query.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return false;
        }
        while (query.next()) {
        }
        return true;
    }

private:
    // Shared by all instances, so connection names never repeat within the test process.
    static inline int s_serial = 0;
    QString m_name;
};

// Every day recorded has its entry in a search index that is whole, and the full-text table
// finds each day of `days` by its date.
void verifyIndexWhole(const QList<QDate>& days)
{
    // Reads through a separate connection after pod has finished, as an outside program would.
    OtherProgram store;
    const QSqlDatabase db = store.database();
    QVERIFY(IsSearchIndexWhole(db));
    // There must be one PodSearchText row for each POD row.
    QCOMPARE(count(db, u"select count(*) from PodSearchText"_s),
             count(db, u"select count(*) from POD"_s));
    // Without the trigram full-text index the date lookup below cannot run, so only the wholeness
    // and the counts are checked.
    if (!HasTrigramSearch())
        return;
    for (const QDate& day : days) {
        QSqlQuery query(db);
        QVERIFY(query.prepare(u"select count(*) from PodSearchIndex where PodSearchIndex match ? "
                              u"and rowid = (select rowid from POD where Pod_Date = ?)"_s));
        // Builds a column filter on F_Date with the ISO date in double quotes, so the whole date
        // is matched as one quoted string.
        query.addBindValue(QString(u"F_Date : \""_s + day.toString(Qt::ISODate) + u'"'));
        query.addBindValue(day.toString(Qt::ISODate));
        QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
        // Exactly one match: the index row with that day's rowid holds its date.
        QVERIFY2(query.value(0).toInt() == 1, qPrintable(day.toString(Qt::ISODate)));
    }
}

} // namespace

// init gives each test a fresh PublisherRunFixture, and cleanup drops it. Most tests first call
// firstRun, which records the short archive and then extends the publisher, so the test's own pod
// run has NewDays days to collect.
class tst_BusyStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsWhileAnOlderStoreIsIndexed();
    void damagedIndexIsMadeAnew_data();
    void damagedIndexIsMadeAnew();
    void anotherProgramHoldsTheStore_data();
    void anotherProgramHoldsTheStore();

private:
    // A first run that records the short archive, then the publisher has NewDays more.
    void firstRun();
    QList<QDate> newDays() const;

    std::unique_ptr<PublisherRunFixture> m_run;
};

void tst_BusyStore::init()
{
    m_run = std::make_unique<PublisherRunFixture>();
    QVERIFY(m_run->isValid());
}

void tst_BusyStore::cleanup()
{
    m_run.reset();
}

void tst_BusyStore::firstRun()
{
    // setLastDay comes after this run, so the first run sees only the five days and the next run
    // sees the three new ones.
    PodProcess first(m_run->podArguments({u"--collect"_s}));
    QVERIFY(first.finish());
    QCOMPARE(first.result(), 0);
    m_run->publisher().setLastDay(FirstRunEnd.addDays(NewDays));
}

QList<QDate> tst_BusyStore::newDays() const
{
    QList<QDate> days;
    for (int k = 1; k <= NewDays; ++k)
        days << FirstRunEnd.addDays(k);
    return days;
}

void tst_BusyStore::recordsWhileAnOlderStoreIsIndexed()
{
    // An older version's store: 9,000 days and no search index.
    constexpr int OldDays = 9000;
    // The days the pod run itself must record on top of the old ones.
    constexpr int Collected = 20;
    QList<QDate> archive;
    // Moves the archive's end ten years at a time until it holds at least OldDays + Collected
    // days, because archiveDays decides how many days lie up to a given date.
    for (QDate last(2026, 12, 31); archive.size() < OldDays + Collected; last = last.addYears(10))
        archive = SamplePublisher::archiveDays(last);
    {
        StoreConnection connection;
        connection.open();
        QSqlDatabase db = connection.database();
        // Dropping both tables makes the store look like one with no search index, so pod has to
        // build the index.
        QVERIFY(QSqlQuery(db).exec(u"drop table if exists PodSearchIndex"_s));
        QVERIFY(QSqlQuery(db).exec(u"drop table if exists PodSearchText"_s));
        // One transaction around all 9,000 inserts.
        db.transaction();
        // Only the oldest OldDays days are inserted here; the Collected days that follow them are
        // left for pod to fetch.
        for (const QDate& day : archive.first(OldDays)) {
            const SampleDay sample = SamplePublisher::dayFor(day);
            InsertDay(connection,
                      {EncodeFieldText(sample.title),
                       {},
                       EncodeFieldText(sample.where),
                       EncodeFieldText(sample.when),
                       EncodeFieldText(sample.who),
                       EncodeFieldText(sample.description),
                       EncodeFieldText(sample.related),
                       sample.photoFileName},
                      day);
        }
        QVERIFY(db.commit());
    }
    const QList<QDate> collected = archive.mid(OldDays, Collected);
    // The publisher ends at the last collected day, so the newest day pod can find is the last of
    // the 20.
    m_run->publisher().setLastDay(collected.last());

    PodProcess pod(m_run->podArguments({u"--collect"_s}));
    // Allows 120 s, because this run also builds the index over 9,020 days.
    QVERIFY(pod.finish(120000));
    QVERIFY2(pod.result() == 0, qPrintable(pod.out() + pod.err()));
    for (const QDate& day : collected)
        QVERIFY2(pod.out().contains(day.toString(Qt::ISODate) + u"  recorded"_s),
                 qPrintable(pod.out()));
    QVERIFY2(
        pod.out().contains(u"days: %1 recorded, 0 already recorded, 0 failed"_s.arg(Collected)),
        qPrintable(pod.out()));
    // The days were recorded while the index was made, not after it (making it takes seconds).
    const qsizetype firstDay = pod.out().indexOf(collected.first().toString(Qt::ISODate));
    const qsizetype ready = pod.out().indexOf(u"search index: ready"_s);
    // The first collected day's line must come before "search index: ready", which shows that
    // recording did not wait for the index.
    QVERIFY2(firstDay >= 0 && ready > firstDay, qPrintable(pod.out()));
    QCOMPARE(recordedDayCount(), OldDays + Collected);
    verifyIndexWhole(collected);
}

void tst_BusyStore::damagedIndexIsMadeAnew_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("duringTheRun");
    QTest::newRow("an internal table dropped") << u"drop table PodSearchIndex_data"_s << false;
    QTest::newRow("the settings of the index dropped")
        << u"drop table PodSearchIndex_config"_s << false;
    QTest::newRow("texts out of step with the index")
        << u"delete from PodSearchText where Id > 2"_s << false;
    QTest::newRow("the full-text table gone, its tables left")
        << u"delete from sqlite_master where name = 'PodSearchIndex'"_s << false;
    QTest::newRow("an internal table dropped during the run")
        << u"drop table PodSearchIndex_data"_s << true;
}

void tst_BusyStore::damagedIndexIsMadeAnew()
{
    QFETCH(QString, damage);
    QFETCH(bool, duringTheRun);
    if (!HasTrigramSearch())
        QSKIP("SQLite without the trigram full-text index");
    firstRun();
    // The damage is done from a connection that closes when the lambda ends, so nothing holds the
    // store while pod runs. The sqlite_master row needs writable_schema turned on first.
    auto damageIndex = [&] {
        OtherProgram other;
        if (damage.contains(u"sqlite_master"_s))
            QVERIFY(other.exec(u"PRAGMA writable_schema = ON"_s));
        QVERIFY(other.exec(damage));
    };
    // During the run: after the first new day, while the second one's page is slow to come.
    const QList<QDate> days = newDays();
    // The 3 s delay on the second new day's page leaves a window, after the first day is recorded,
    // in which to damage the index.
    if (duringTheRun)
        m_run->publisher().setPathDelayMs(SamplePublisher::dayPagePath(days.at(1)), 3000);
    else
        damageIndex();

    PodProcess pod(m_run->podArguments({u"--collect"_s, u"--pages"_s, u"1"_s}));
    if (duringTheRun) {
        // The index is damaged only once pod has printed that the first new day is recorded.
        QVERIFY(pod.printed(days.at(0).toString(Qt::ISODate) + u"  recorded"_s));
        damageIndex();
    }
    QVERIFY(pod.finishWithEvents());
    QVERIFY2(pod.result() == 0, qPrintable(pod.out() + pod.err()));
    for (const QDate& day : days)
        QVERIFY2(pod.out().contains(day.toString(Qt::ISODate) + u"  recorded"_s),
                 qPrintable(pod.out()));
    QVERIFY2(!pod.errHasLine(u"failed:"_s, u""_s), qPrintable(pod.err()));
    // Only damage done during the run is expected to be logged. The text before the message's
    // first % is matched, because the rest is filled with arguments.
    if (duringTheRun)
        QVERIFY2(pod.err().contains(
                     MessageText(u"ENU"_s, Msg::SearchIndexDamagedLog).section(u'%', 0, 0)),
                 qPrintable(pod.err()));
    // The five days of the first run plus the NewDays days.
    QCOMPARE(recordedDayCount(), 5 + NewDays);
    // Every day from the archive's start to the last new day must be findable by its date.
    verifyIndexWhole(SamplePublisher::archiveDays(FirstRunEnd.addDays(NewDays)));
}

void tst_BusyStore::anotherProgramHoldsTheStore_data()
{
    QTest::addColumn<QString>("hold");
    QTest::addColumn<int>("holdMs");      // -1: for the whole run
    QTest::addColumn<int>("storeWaitMs"); // 0: the program's own
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a reader") << u"reader"_s << -1 << 0 << 0;
    QTest::newRow("a writer for 5 s") << u"writer"_s << 5000 << 0 << 0;
    // The writer is held for the whole run with a 2 s wait, so pod gives up and exits with 1.
    QTest::newRow("a writer past the wait") << u"writer"_s << -1 << 2000 << 1;
}

void tst_BusyStore::anotherProgramHoldsTheStore()
{
    QFETCH(QString, hold);
    QFETCH(int, holdMs);
    QFETCH(int, storeWaitMs);
    QFETCH(int, exitCode);
    firstRun();
    {
        // The first start chose the write-ahead log: readers and writers keep out of each
        // other's way.
        OtherProgram check;
        QSqlQuery journal(check.database());
        QVERIFY(journal.exec(u"PRAGMA journal_mode"_s) && journal.next());
        QCOMPARE(journal.value(0).toString(), u"wal"_s);
    }

    // Held through a unique_ptr, so the timer or the test can drop the connection and with it the
    // open transaction.
    auto other = std::make_unique<OtherProgram>();
    if (hold == u"reader"_s) {
        // A plain BEGIN takes its read snapshot at the first select, which exec steps through.
        QVERIFY(other->exec(u"BEGIN"_s));
        QVERIFY(other->exec(u"select count(*) from POD"_s));
    } else {
        // BEGIN IMMEDIATE takes the write lock at once, before any statement writes.
        QVERIFY(other->exec(u"BEGIN IMMEDIATE"_s));
        QVERIFY(other->exec(u"create table OtherProgramsNotes (note TEXT)"_s));
    }
    QElapsedTimer clock;
    clock.start();
    // With -1 no timer is set, and the hold lasts until other is reset below or the test ends.
    if (holdMs > 0)
        QTimer::singleShot(holdMs, Qt::PreciseTimer, [&] { other.reset(); });
    PodProcess::Setup setup;
    // The wait reaches pod through its environment; with 0 nothing is set, and pod keeps its own
    // wait.
    if (storeWaitMs > 0)
        setup.variables.insert(u"POD_STORE_WAIT_MS"_s, QString::number(storeWaitMs));
    PodProcess pod(m_run->podArguments({u"--collect"_s}), setup);
    // The single-shot timer that releases the writer fires only from the event loop, so this wait
    // must process events.
    QVERIFY(pod.finishWithEvents());
    QVERIFY2(pod.result() == exitCode, qPrintable(pod.out() + pod.err()));

    // The prefix of the message before its first placeholder, counted at the start of error lines.
    const QString held = MessageText(u"ENU"_s, Msg::StoreHeldWaiting).section(u'%', 0, 0);
    const QStringList errors = pod.err().split(u'\n', Qt::SkipEmptyParts);
    const auto saidHeld = std::count_if(errors.cbegin(), errors.cend(),
                                        [&](const QString& l) { return l.startsWith(held); });
    // With the write-ahead log an open reader does not block pod's writes, so no held message is
    // expected.
    if (hold == u"reader"_s) {
        QCOMPARE(saidHeld, 0);
        QVERIFY2(pod.out().contains(u"days: 3 recorded, 0 already recorded, 0 failed"_s),
                 qPrintable(pod.out()));
        QCOMPARE(recordedDayCount(), 5 + NewDays);
        return;
    }
    // Said once, however many times the day was tried.
    QCOMPARE(saidHeld, 1);
    if (exitCode == 0) {
        // The run cannot have finished before the writer let go after holdMs.
        QVERIFY(clock.elapsed() >= holdMs);
        QVERIFY2(pod.out().contains(u"days: 3 recorded, 0 already recorded, 0 failed"_s),
                 qPrintable(pod.out()));
        QCOMPARE(recordedDayCount(), 5 + NewDays);
        verifyIndexWhole(newDays());
        return;
    }
    // Given up: nothing recorded, nothing lost; the next run once the store is free records it.
    const QString givenUp = MessageText(u"ENU"_s, Msg::StoreHeldGivenUp).section(u'%', 0, 0);
    QVERIFY2(pod.err().contains(givenUp), qPrintable(pod.err()));
    QVERIFY2(pod.out().contains(u"days: 0 recorded, 0 already recorded, 1 failed"_s),
             qPrintable(pod.out()));
    // Releases the lock before counting and before running pod again.
    other.reset();
    // Still only the first run's five days: the failed run recorded nothing.
    QCOMPARE(recordedDayCount(), 5);
    PodProcess again(m_run->podArguments({u"--collect"_s}));
    QVERIFY(again.finish());
    QCOMPARE(again.result(), 0);
    QCOMPARE(recordedDayCount(), 5 + NewDays);
    // The newest day's photo file is on disk after the second run.
    m_run->verifyPhotoFiles({SamplePhotoName(newDays().constLast())});
}

QTEST_MAIN(tst_BusyStore)
#include "tst_busystore.moc"
