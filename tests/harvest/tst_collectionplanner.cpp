/*
 * Tests the collection planner against a fresh store in a working folder, a local sample publisher
 * and a server that never answers. Plan and TryPlan are checked on recorded days, an optional
 * start day and a fixed today: the newest recorded day, the day to start from, whether that start
 * follows the newest and whether any new day remains. The asynchronous AskPublished question is
 * checked for one-at-a-time asking, its PageAnswered signal, Cancel, a stop check and destruction
 * mid-question. AskPageHead is checked for busy statuses with their Retry-After value, its time
 * limit and a bounded redirect loop.
 */
#include "base/ArchiveCalendar.h"
#include "harvest/CollectionPlanner.h"
#include "harvest/PageStatus.h"
#include "samplepub/SamplePublisher.h"
#include "store/ArchiveDays.h"
#include "store/RecordStore.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitMs = 30000;
const QDate Today{2001, 4, 25};

// Each date gets one row with the same title and photo; callers create the working folder fixture
// first, so the rows land in that test's store.
void record(const QList<QDate>& days)
{
    StoreConnection connection;
    connection.open();
    for (const QDate& day : days) {
        DayTexts texts;
        texts.Title = u"title"_s;
        texts.Photo = u"photo.jpg"_s;
        InsertDay(connection, texts, day);
    }
}

// A publisher that takes the connection and never answers.
class SilentServer
{
public:
    // Listens on a free local port; since nothing ever accepts, connections stay pending.
    SilentServer() { m_server.listen(QHostAddress::LocalHost); }
    QString hostPort() const { return u"127.0.0.1:"_s + QString::number(m_server.serverPort()); }
    // Whether a client has connected (seen once the event loop has run).
    bool connected() const { return m_server.hasPendingConnections(); }

private:
    QTcpServer m_server;
};

} // namespace

class tst_CollectionPlanner : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void unreadableStore();
    void published_data();
    void published();
    void cancelledAnswerIsDropped();
    void stopCheckEndsQuestion();
    void destroyedWhileAsking();
    void pageHead_data();
    void pageHead();
    void pageHeadOfASilentServer();
    void pageHeadOfARedirectLoop();
};

void tst_CollectionPlanner::plan_data()
{
    QTest::addColumn<QList<QDate>>("recorded");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("newest");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<bool>("afterNewest");
    QTest::addColumn<bool>("newDay");

    // An invalid date means no start day was given in "from" and no day to start in "start".
    const QDate none;
    QTest::newRow("empty store") << QList<QDate>() << none << BeforeFirstArchiveDay
                                 << FirstArchiveDay << false << true;
    QTest::newRow("first day: past the gap") << QList<QDate>{FirstArchiveDay} << none
                                             << FirstArchiveDay << ArchiveResumeDay << true << true;
    QTest::newRow("newest yesterday") << QList<QDate>{FirstArchiveDay, Today.addDays(-1)} << none
                                      << Today.addDays(-1) << Today << true << true;
    QTest::newRow("newest today") << QList<QDate>{Today} << none << Today << Today << true << false;
    // Tomorrow's row still counts as newest, so the start falls back to today and no new day
    // remains.
    QTest::newRow("row dated tomorrow")
        << QList<QDate>{Today.addDays(1)} << none << Today.addDays(1) << Today << true << false;
    // Rows dated after tomorrow are passed over, leaving the resume day as newest and the next day
    // as start.
    QTest::newRow("row after tomorrow passed over")
        << QList<QDate>{ArchiveResumeDay, Today.addDays(2), Today.addYears(10)} << none
        << ArchiveResumeDay << ArchiveResumeDay.addDays(1) << true << true;
    QTest::newRow("from given") << QList<QDate>{Today.addDays(-1)} << QDate(2001, 4, 22)
                                << Today.addDays(-1) << QDate(2001, 4, 22) << false << false;
    QTest::newRow("from the day after the newest")
        << QList<QDate>{Today.addDays(-1)} << Today << Today.addDays(-1) << Today << false << true;
    // 20 March lies between the first day and the resume day, so the start moves on to the resume
    // day.
    QTest::newRow("from in the gap") << QList<QDate>() << QDate(2001, 3, 20)
                                     << BeforeFirstArchiveDay << ArchiveResumeDay << false << true;
    // A start after today gives no start day and nothing new.
    QTest::newRow("from after today")
        << QList<QDate>() << Today.addDays(1) << BeforeFirstArchiveDay << none << false << false;
}

void tst_CollectionPlanner::plan()
{
    QFETCH(QList<QDate>, recorded);
    QFETCH(QDate, from);
    WorkingFolderFixture folder;
    record(recorded);

    const CollectionPlan plan = CollectionPlanner::Plan(from, Today);
    QTEST(plan.newestRecorded, "newest");
    QTEST(plan.startDay, "start");
    QTEST(plan.startsAfterNewest, "afterNewest");
    QTEST(plan.hasNewDay(), "newDay");
    // TryPlan must agree with Plan whenever the store is readable.
    const std::optional<CollectionPlan> tried = CollectionPlanner::TryPlan(from, Today);
    QVERIFY(tried);
    QCOMPARE(tried->startDay, plan.startDay);
}

void tst_CollectionPlanner::unreadableStore()
{
    WorkingFolderFixture folder(false);
    // With the fixture built with false, Plan throws while TryPlan returns an empty optional
    // instead.
    QVERIFY_THROWS_EXCEPTION(std::exception, CollectionPlanner::Plan(QDate(), Today));
    QVERIFY(!CollectionPlanner::TryPlan(QDate(), Today));
}

void tst_CollectionPlanner::published_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<long>("status");
    QTest::newRow("published") << QDate(2001, 4, 22) << 200L;
    QTest::newRow("not yet") << Today.addDays(1) << 404L;
}

void tst_CollectionPlanner::published()
{
    QFETCH(QDate, day);
    SamplePublisher publisher(Today);
    QVERIFY(publisher.start());
    CollectionPlanner planner;
    QSignalSpy answers(&planner, &CollectionPlanner::PageAnswered);

    // A true return means the question started; a second ask while it is open returns false.
    QVERIFY(planner.AskPublished(day, publisher.hostPort()));
    QVERIFY(planner.isAsking());
    // One question at a time.
    QVERIFY(!planner.AskPublished(day, publisher.hostPort()));
    QVERIFY(answers.wait(WaitMs));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0][0].toDate(), day);
    // The publisher serves up to Today, so a past day answers 200 and tomorrow 404.
    QTEST(answers[0][1].value<long>(), "status");
    QVERIFY(!planner.isAsking());
}

void tst_CollectionPlanner::cancelledAnswerIsDropped()
{
    SilentServer silent;
    SamplePublisher publisher(Today);
    QVERIFY(publisher.start());
    CollectionPlanner planner;
    QSignalSpy answers(&planner, &CollectionPlanner::PageAnswered);

    // The silent server never answers, so any answer here could only come after the cancel.
    QVERIFY(planner.AskPublished(Today, silent.hostPort()));
    planner.Cancel();
    QVERIFY(!planner.isAsking());
    // The next question is asked at once and only its own answer comes (the cancelled one's
    // thread is done before it starts, so a stray answer would come first).
    QVERIFY(planner.AskPublished(QDate(2001, 4, 22), publisher.hostPort()));
    QVERIFY(answers.wait(WaitMs));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0][0].toDate(), QDate(2001, 4, 22));
    QCOMPARE(answers[0][1].value<long>(), 200L);
}

void tst_CollectionPlanner::stopCheckEndsQuestion()
{
    SilentServer silent;
    CollectionPlanner planner;
    QSignalSpy answers(&planner, &CollectionPlanner::PageAnswered);
    // Shared ownership keeps the flag alive for the check's copy however long the question runs.
    auto stop = std::make_shared<std::atomic_bool>(false);

    QVERIFY(planner.AskPublished(Today, silent.hostPort(), [stop] { return stop->load(); }));
    stop->store(true);
    // Ended without an answer, and ready for the next question.
    QTRY_VERIFY_WITH_TIMEOUT(!planner.isAsking(), WaitMs);
    QCOMPARE(answers.size(), 0);
}

void tst_CollectionPlanner::destroyedWhileAsking()
{
    SilentServer silent;
    auto planner = std::make_unique<CollectionPlanner>();
    QVERIFY(planner->AskPublished(Today, silent.hostPort()));
    // Waiting for the connection makes the reset below happen while the request is open.
    QTRY_VERIFY_WITH_TIMEOUT(silent.connected(), WaitMs);
    QElapsedTimer clock;
    clock.start();
    planner.reset();
    // The program's own limit: the silent publisher would hold the question for half a minute,
    // and a planner destroyed meanwhile does not wait that out. The bound is generous, well
    // below the half minute.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

void tst_CollectionPlanner::pageHead_data()
{
    QTest::addColumn<int>("busyStatus"); // 0: no fault
    QTest::addColumn<QString>("header");
    QTest::addColumn<long>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    const QString date = u"Sun, 06 Nov 2044 08:49:37 GMT"_s;
    QTest::newRow("answered") << 0 << QString() << 200L << QByteArray();
    // Without the header the wait stays empty; with one, its text comes back unchanged as Latin-1
    // bytes.
    QTest::newRow("busy, no Retry-After") << 429 << QString() << 429L << QByteArray();
    QTest::newRow("busy, seconds") << 429 << u"7"_s << 429L << QByteArray("7");
    QTest::newRow("unavailable, a date") << 503 << date << 503L << date.toLatin1();
}

// The head a busy publisher answers: its status and the wait it asks for.
void tst_CollectionPlanner::pageHead()
{
    QFETCH(int, busyStatus);
    QFETCH(QString, header);
    SamplePublisher publisher(Today);
    const QDate day{2001, 4, 22};
    if (busyStatus != 0)
        publisher.setTransientErrors(SamplePublisher::dayPagePath(day), 1, busyStatus, header);
    QVERIFY(publisher.start());
    const PageHead head = AskPageHead(DayPageUrl(day, publisher.hostPort()), {}, WaitMs);
    QTEST(head.status, "status");
    QTEST(head.retryAfter, "retryAfter");
    // One request only: AskPageHead reports the busy head and does not retry.
    QCOMPARE(publisher.requestCount(SamplePublisher::dayPagePath(day)), 1);
}

void tst_CollectionPlanner::pageHeadOfASilentServer()
{
    SilentServer silent;
    QElapsedTimer clock;
    clock.start();
    // A 500 ms limit; the check below allows far more to absorb a slow machine.
    const PageHead head = AskPageHead(DayPageUrl(Today, silent.hostPort()), {}, 500);
    // No answer within the time limit: none at all.
    QCOMPARE(head.status, 0L);
    QVERIFY(head.retryAfter.isEmpty());
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

// A publisher that redirects an address to itself is asked a bounded number of times, well
// within the time limit, and gives no answer.
void tst_CollectionPlanner::pageHeadOfARedirectLoop()
{
    SamplePublisher publisher(Today);
    const QString path =
        u"/pod/pictures/normal/"_s + SamplePublisher::dayFor(QDate(2001, 4, 22)).photoFileName;
    SamplePublisher::PhotoFault loop;
    loop.kind = SamplePublisher::PhotoFault::RedirectLoop;
    // A count of 1000 goes well past what the client follows.
    loop.count = 1000;
    publisher.setPhotoFault(path, loop);
    QVERIFY(publisher.start());
    const PageHead head = AskPageHead(u"http://"_s + publisher.hostPort() + path, {}, WaitMs);
    QCOMPARE(head.status, 0L);
    // Eleven requests reach the path before the client gives up and reports status 0.
    QCOMPARE(publisher.requestCount(path), 11);
}

// Runs without a GUI, on a core application's event loop, which the signal spies and timed waits
// need.
QTEST_GUILESS_MAIN(tst_CollectionPlanner)
#include "tst_collectionplanner.moc"
