#include "base/PhotoUrls.h"
#include "download/QueueFile.h"
#include "samplepub/SamplePublisher.h"
#include "store/DateForms.h"
#include "store/RecordStore.h"
#include "support/PodProcess.h"
#include "support/PublisherRunFixture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int RunTimeoutMs = 90000;

using PhotoFault = SamplePublisher::PhotoFault;

// The recorded days with their photo names.
QList<std::pair<QDate, QString>> recordedPhotos()
{
    QList<std::pair<QDate, QString>> days;
    StoreConnection connection;
    connection.open();
    QSqlQuery query(connection.database());
    query.exec(u"SELECT Pod_Date, Pod_Photo FROM POD ORDER BY Pod_Date"_s);
    while (query.next())
        days.append({DateFromStoreText(query.value(0).toString()), query.value(1).toString()});
    return days;
}

int queueFileLines()
{
    return int(ReadFileBytes(QueueFileName).count("\r\n"));
}

} // namespace

class tst_DownloadRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void photoAnswers_data();
    void photoAnswers();
    void publisherFailingEverythingPausesTheRun();
    void killRightAfterADayIsRecordedLosesNothing_data();
    void killRightAfterADayIsRecordedLosesNothing();
    void twoDaysNamingOneFileKeepTheFirst();
    void longPhotoNameIsSaved();

private:
    QStringList podArguments(const QStringList& extra) const { return m_run->podArguments(extra); }
    // Every recorded day's two photo files are on disk with the publisher's bytes.
    void verifyRecordedPhotos();

    std::unique_ptr<PublisherRunFixture> m_run;
    SamplePublisher* m_publisher = nullptr; // the fixture's
};

void tst_DownloadRun::init()
{
    m_run = std::make_unique<PublisherRunFixture>();
    QVERIFY(m_run->isValid());
    m_publisher = &m_run->publisher();
}

void tst_DownloadRun::cleanup()
{
    m_publisher = nullptr;
    m_run.reset();
}

void tst_DownloadRun::verifyRecordedPhotos()
{
    const auto days = recordedPhotos();
    QVERIFY(!days.isEmpty());
    QStringList names;
    for (const auto& [day, name] : days)
        names << name;
    m_run->verifyPhotoFiles(names);
}

// One photo answered badly: how often the publisher is asked, and how the run ends. What another
// attempt cannot mend is asked twice at most; passing troubles are waited out.
void tst_DownloadRun::photoAnswers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("cause");  // on the failure line
    QTest::addColumn<int>("leastGapMs"); // between the first two requests

    QTest::newRow("a web page") << u"page"_s << 2 << 1 << u"(not an image)"_s << 0;
    QTest::newRow("404") << u"404"_s << 1 << 1 << u"(not found)"_s << 0;
    QTest::newRow("410") << u"410"_s << 1 << 1 << u"(not found)"_s << 0;
    QTest::newRow("500, then the photo") << u"500"_s << 2 << 0 << QString() << 0;
    QTest::newRow("429 with Retry-After: 2, then the photo")
        << u"429"_s << 2 << 0 << QString() << 1900;
    QTest::newRow("cut short, then whole") << u"cut"_s << 2 << 0 << QString() << 0;
}

void tst_DownloadRun::photoAnswers()
{
    QFETCH(QString, fault);
    QFETCH(int, requests);
    QFETCH(int, exitCode);
    QFETCH(QString, cause);
    QFETCH(int, leastGapMs);

    const QString path = NormalServerFolder + SamplePhotoName(QDate(2001, 4, 22));
    if (fault == u"page"_s) {
        PhotoFault page;
        page.count = 100;
        m_publisher->setPhotoFault(path, page);
    } else if (fault == u"404"_s) {
        m_publisher->setMissingPath(path);
    } else if (fault == u"410"_s) {
        m_publisher->setTransientErrors(path, 100, 410);
    } else if (fault == u"500"_s) {
        m_publisher->setTransientErrors(path, 1, 500);
    } else if (fault == u"429"_s) {
        m_publisher->setTransientErrors(path, 1, 429, u"2"_s);
    } else {
        m_publisher->setCutBodies(path, 1);
    }

    PodProcess pod(podArguments({u"--collect"_s, u"--retry-pause-ms=300"_s}));
    QVERIFY(pod.finish(RunTimeoutMs));
    QCOMPARE(pod.result(), exitCode);
    // At most two attempts, not ten with growing pauses.
    QCOMPARE(m_publisher->requestCount(path), requests);
    const QList<qint64> times = m_publisher->requestTimesMs(path);
    if (times.size() >= 2)
        QVERIFY2(times[1] - times[0] >= leastGapMs,
                 qPrintable(QString::number(times[1] - times[0])));
    if (exitCode == 0) {
        verifyRecordedPhotos();
    } else {
        QVERIFY2(pod.err().contains(u"failed: photo failed: http://"_s + m_publisher->hostPort() +
                                    path + u' ' + cause),
                 qPrintable(pod.err()));
        QVERIFY(!QFile::exists(NormalPhotoFolder + SamplePhotoName(QDate(2001, 4, 22))));
        // Kept for the next run, counting this one.
        const QByteArray line = SamplePhotoName(QDate(2001, 4, 22)).toUtf8() + "|0|1|\r\n";
        QVERIFY(ReadFileBytes(QueueFileName).contains(line));
    }
}

// A publisher that answers every photo with a web page: after twenty files the run's downloads
// pause, the run ends with every photo still queued, and the next run fetches them all.
void tst_DownloadRun::publisherFailingEverythingPausesTheRun()
{
    const QDate lastDay(2001, 5, 19); // 30 days, 60 files
    m_publisher->setLastDay(lastDay);
    m_publisher->setEveryPhotoFault(PhotoFault{});
    PodProcess pod(podArguments({u"--collect"_s, u"--retry-pause-ms=300"_s}));
    QVERIFY(pod.finish(RunTimeoutMs));
    QCOMPARE(pod.result(), 1);
    QVERIFY2(pod.out().contains(u"days: 30 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    // The twentieth failure pauses the run; the files the other workers are fetching at that
    // moment still end, and may fail too.
    const QRegularExpressionMatch photos =
        QRegularExpression(u"photos: 0 fetched, 0 substituted, (\\d+) failed, (\\d+) kept for the "
                           "next run"_s)
            .match(pod.out());
    QVERIFY2(photos.hasMatch(), qPrintable(pod.out()));
    const int failed = photos.captured(1).toInt();
    QVERIFY2(failed >= 20 && failed < 20 + 5, qPrintable(pod.out()));
    QCOMPARE(photos.captured(2).toInt(), 60 - failed);
    QVERIFY2(pod.err().contains(u"pod: The publisher answered \"not an image\" for 20 photo files "
                                "in a row"_s),
             qPrintable(pod.err()));
    QVERIFY2(m_publisher->photoRequests() <= 3 * 20 + 5,
             qPrintable(QString::number(m_publisher->photoRequests())));
    QCOMPARE(queueFileLines(), 60);
    // Nothing is dropped: the paused files did not fail in this run.
    const QByteArray saved = ReadFileBytes(QueueFileName);
    QCOMPARE(int(saved.count("|0|1|\r\n") + saved.count("|1|1|\r\n")), failed);

    m_publisher->resetFaults();
    PodProcess next(podArguments({u"--collect"_s}));
    QVERIFY(next.finish(RunTimeoutMs));
    QCOMPARE(next.result(), 0);
    QVERIFY2(next.out().contains(u"photos: 60 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(next.out()));
    verifyRecordedPhotos();
    QVERIFY(!QFile::exists(QueueFileName));
}

void tst_DownloadRun::killRightAfterADayIsRecordedLosesNothing_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("one page at a time") << 1;
    QTest::newRow("pages ahead") << 4;
}

// SIGKILL from the moment a day's line is out (its row is committed) to 300 ms after, over
// several rounds: a plain run afterwards brings every recorded day's photos.
void tst_DownloadRun::killRightAfterADayIsRecordedLosesNothing()
{
    QFETCH(int, pages);
    const QDate lastDay(2001, 5, 4); // 15 days
    m_publisher->setLastDay(lastDay);
    const QList<QDate> days = SamplePublisher::archiveDays(lastDay);
    for (int round = 0; round < 4; ++round) {
        // A fast publisher may see several days recorded before a kill: a round needs two left.
        if (int(days.size()) - int(recordedPhotos().size()) < 2)
            break;
        // Slow photos, so that the kill finds them unfinished.
        for (const QDate& day : days) {
            m_publisher->setPathDelayMs(NormalServerFolder + SamplePhotoName(day), 3000);
            m_publisher->setPathDelayMs(LargeServerFolder + SamplePhotoName(day), 3000);
        }
        const int recordedBefore = int(recordedPhotos().size());
        PodProcess pod(podArguments({u"--collect"_s, u"--pages"_s, QString::number(pages)}));
        // The second day of this run: its row is committed before its line is written.
        QTRY_VERIFY_WITH_TIMEOUT(pod.out().count(u"  recorded\n"_s) >= 2, RunTimeoutMs);
        if (round > 0)
            QTest::qSleep(round * 100); // 0, 100, 200, 300 ms
        QVERIFY(pod.signal(SIGKILL));
        QVERIFY(pod.process().waitForFinished(10000));
        QVERIFY(int(recordedPhotos().size()) >= recordedBefore + 2);
        if (int(recordedPhotos().size()) == days.size())
            break;
    }
    m_publisher->resetFaults();
    PodProcess next(podArguments({u"--collect"_s}));
    QVERIFY(next.finish(RunTimeoutMs));
    QCOMPARE(next.result(), 0);
    verifyRecordedPhotos();
    QCOMPARE(int(recordedPhotos().size()), int(days.size()));
    QVERIFY(!QFile::exists(QueueFileName));
}

// The publisher names a recorded day's photo file again for a later day, with other bytes: the
// first day keeps its photo and the later day's files fail with the cause.
void tst_DownloadRun::twoDaysNamingOneFileKeepTheFirst()
{
    const QDate first(2001, 4, 21);
    const QDate later(2001, 4, 22);
    PodProcess one(podArguments({u"--collect"_s, u"--to"_s, first.toString(Qt::ISODate)}));
    QVERIFY(one.finish(RunTimeoutMs));
    QCOMPARE(one.result(), 0);
    const QString name = SamplePhotoName(first);
    const QByteArray normal = ReadFileBytes(NormalPhotoFolder + name);
    const QByteArray large = ReadFileBytes(LargePhotoFolder + name);
    QVERIFY(!normal.isEmpty() && !large.isEmpty());

    SampleDay texts = SamplePublisher::dayFor(later);
    texts.photoFileName = name;
    m_publisher->setPageTexts(later, texts);
    QVERIFY(m_publisher->photoBytes(NormalServerFolder + name) != normal);
    PodProcess two(podArguments({u"--collect"_s, u"--to"_s, later.toString(Qt::ISODate)}));
    QVERIFY(two.finish(RunTimeoutMs));
    QCOMPARE(two.result(), 1);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), normal);
    QCOMPARE(ReadFileBytes(LargePhotoFolder + name), large);
    QVERIFY2(two.err().contains(u"failed: photo failed: http://"_s + m_publisher->hostPort() +
                                NormalServerFolder + name +
                                u" (the file belongs to day 2001-04-21)"_s),
             qPrintable(two.err()));
    QVERIFY2(two.out().contains(u"photos: 0 fetched, 0 substituted, 2 failed\n"_s),
             qPrintable(two.out()));
}

// A photo name of 250 bytes, as a file system allows: saved under it.
void tst_DownloadRun::longPhotoNameIsSaved()
{
    const QDate day(2001, 4, 21);
    SampleDay texts = SamplePublisher::dayFor(day);
    texts.photoFileName = QString(246, u'a') + u".jpg"_s;
    m_publisher->setPageTexts(day, texts);
    PodProcess pod(podArguments({u"--collect"_s, u"--to"_s, day.toString(Qt::ISODate)}));
    QVERIFY(pod.finish(RunTimeoutMs));
    QCOMPARE(pod.result(), 0);
    verifyRecordedPhotos();
    QVERIFY(QFileInfo(NormalPhotoFolder + texts.photoFileName).size() > 0);
}

QTEST_MAIN(tst_DownloadRun)
#include "tst_downloadrun.moc"
