/*
 * Runs the download manager, its worker threads and the shared queue against the local sample
 * publisher, then checks what lands on disk and what stays queued. Each test builds a DownloadRig,
 * which starts the publisher and creates the manager over the rig's queue with short retry limits.
 * The rig also records, in the test thread, which worker got which entry and the highest number of
 * entries fetching at once. A test first sets faults on the publisher, then starts the manager and
 * enqueues days. It then polls the queue with QTRY until entries are removed (fetched) or settle
 * in a kept state. Finally it compares files, failure reasons, request counts and the time between
 * requests.
 */
#include "base/PhotoUrls.h"
#include "download/DownloadLimits.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "download/TManageThread.h"
#include "samplepub/SamplePublisher.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Day numbers in the tests count from here, so photoOf(3) is the sample photo name of 2001-04-24.
const QDate FirstDay(2001, 4, 21);

// The name comes from the publisher's own day texts, so test and server agree on it.
QString photoOf(int day)
{
    return SamplePublisher::dayFor(FirstDay.addDays(day)).photoFileName;
}

// The publisher's path of the normal photo; the request counts and fault setters are keyed by
// these paths.
QString normalPath(const QString& name)
{
    return u"/pod/pictures/normal/"_s + name;
}
// The wallpaper path, from which the large entry is fetched first.
QString largePath(const QString& name)
{
    return u"/pod/pictures/lg_wallpaper/"_s + name;
}
// The small wallpaper, whose bytes become the large file when the wallpaper is missing (the
// "sm_wallpaper" rows).
QString smallPath(const QString& name)
{
    return u"/pod/pictures/sm_wallpaper/"_s + name;
}

// Every file in the two photo folders, temporary ones included.
QStringList photoFolderFiles()
{
    // Full paths are returned, so callers can match ".part" endings or compare against
    // NormalPhotoFolder + name.
    QStringList files;
    for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder}) {
        // QDir::Hidden makes dot-named files listed as well as ordinary ones.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names)
            files.append(folder + name);
    }
    return files;
}

// Millisecond modification time, compared exactly with a Last-Modified stamp or against a window.
qint64 modifiedMs(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
}

} // namespace

// The manager, its five workers and the queue in a fresh working folder, fetching from the
// sample publisher.
class DownloadRig : public QObject
{
    Q_OBJECT
public:
    // Members are built in declaration order: folder first, so it is destroyed last, after the
    // manager and publisher.
    DownloadRig()
    {
        // Forty-one archive days from FirstDay, more than any photoOf index the tests use (at most
        // 15).
        publisher.setLastDay(FirstDay.addDays(40));
        // A test must QVERIFY this before waiting, or every QTRY would just time out against no
        // server.
        started = publisher.start();
        // The manager is built after the queue member it is given and after the publisher has its
        // address.
        manager = std::make_unique<TManageThread>(queue, publisher.hostPort());
        // The trailing slash lets folder names be appended directly.
        manager->BaseFolder = QDir::currentPath() + u'/';
        // Short pauses and limits, so that faults take seconds.
        limits.firstRetryPauseMs = 100;
        // Pauses between attempts stay between 100 and 400 ms, so even ten attempts finish within
        // a test's wait.
        limits.maxRetryPauseMs = 400;
        // A one-second low-speed limit; the "crawling" rows expect at least 900 ms between the
        // first two requests.
        limits.lowSpeedSeconds = 1;
        // The oversize faults send 6 MB, above this 4 MB cap.
        limits.maxPhotoBytes = 4 * 1024 * 1024;
        // Limits are handed over before any test calls start().
        manager->SetLimits(limits);
        // Queued into this thread, where the test reads them.
        connect(manager.get(), &TManageThread::EntryHandedOut, this,
                [this](int worker, quint64 id) {
                    // Pairs of (worker index, entry id) in the order the manager emitted them;
                    // oneDayOnAnEmptyQueue expects (0,1) then (1,2).
                    handOuts.append({worker, id});
                });
        // On every status change, the entries in dsFetching are counted and the peak is kept;
        // twelveEntriesAtMostFiveAtOnce expects it to reach exactly 5.
        connect(manager.get(), &TManageThread::StatusChanged, this, [this](quint8) {
            // The lock object is held for the whole loop, so EntriesLocked is read under the queue
            // lock.
            const auto lock = queue.Lock();
            int fetching = 0;
            for (const TDownloadInfo& e : queue.EntriesLocked())
                fetching += e.State == TDownloadState::dsFetching ? 1 : 0;
            mostFetching = qMax(mostFetching, fetching);
        });
    }
    ~DownloadRig() override
    {
        // The workers are stopped, waiting up to 5 s, before the server they talk to is stopped.
        manager->Stop(5000);
        publisher.stop();
    }
    // One call queues both sizes of a day: the normal entry first, then the large one.
    void enqueue(const QString& name)
    {
        // Wake lets an already running manager notice the new entries;
        // twelveEntriesAtMostFiveAtOnce enqueues before start and skips it.
        manager->EnqueueDownload(name);
        manager->Wake();
    }
    // QList::value yields a default TDownloadInfo for an index past the end, and the result is a
    // copy taken at call time.
    TDownloadInfo entry(int index) const { return queue.Entries().value(index); }

    WorkingFolderFixture folder;
    SamplePublisher publisher;
    DownloadLimits limits;
    bool started = false;
    DownloadQueue queue;
    std::unique_ptr<TManageThread> manager;
    QList<QPair<int, quint64>> handOuts;
    int mostFetching = 0;
};

class tst_DownloadThreads : public QObject
{
    Q_OBJECT
private slots:
    void oneDayOnAnEmptyQueue();
    void twelveEntriesAtMostFiveAtOnce();
    void outcomes_data();
    void outcomes();
    void goodPhotoSurvivesFailedFetch();
    void sharedFileKeepsTheFirstDaysPhoto_data();
    void sharedFileKeepsTheFirstDaysPhoto();
    void lastModifiedStamp_data();
    void lastModifiedStamp();
    void photoChecks_data();
    void photoChecks();
    void stopEndsEveryWorker_data();
    void stopEndsEveryWorker();
};

// One day on an empty queue gives ids 1 and 2, handed to workers 0 and 1. Once the queue empties,
// numbering starts again from 1.
void tst_DownloadThreads::oneDayOnAnEmptyQueue()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    rig.publisher.setDelayMs(300); // both stay in flight together
    rig.manager->start();
    const QString name = photoOf(0);
    rig.enqueue(name);
    // The normal entry is queued first, so it holds id 1.
    QCOMPARE(rig.entry(0).Id, quint64(1));
    QCOMPARE(rig.entry(0).SizeKind, TSizeKind::skNormal);
    QCOMPARE(rig.entry(1).Id, quint64(2));
    QTRY_COMPARE(rig.handOuts.size(), 2);
    QCOMPARE(rig.handOuts[0], qMakePair(0, quint64(1)));
    QCOMPARE(rig.handOuts[1], qMakePair(1, quint64(2)));
    // A count of zero means both entries were fetched and removed.
    QTRY_COMPARE(rig.queue.Count(), 0);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), rig.publisher.photoBytes(normalPath(name)));
    QCOMPARE(ReadFileBytes(LargePhotoFolder + name), rig.publisher.photoBytes(largePath(name)));
    // Exactly the two photos: no temporary file is left behind.
    QCOMPARE(photoFolderFiles().size(), 2);

    // The queue has emptied: the next day is numbered from 1 again.
    rig.enqueue(photoOf(1));
    QCOMPARE(rig.entry(0).Id, quint64(1));
    QTRY_COMPARE(rig.queue.Count(), 0);
    // A plain compare suffices: an empty queue means both new entries were already handed out.
    QCOMPARE(rig.handOuts.size(), 4);
}

// Six days make twelve entries. With 150 ms per answer they overlap, so the peak reaches the five
// workers. Ids are handed out in order, and the first five go to workers 0 to 4.
void tst_DownloadThreads::twelveEntriesAtMostFiveAtOnce()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    rig.publisher.setDelayMs(150);
    // The entries are queued before start(), so the manager finds them all waiting at once.
    for (int day = 0; day < 6; ++day)
        rig.manager->EnqueueDownload(photoOf(day));
    rig.manager->start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.queue.Count(), 0, 20000);
    QCOMPARE(rig.mostFetching, 5);
    QCOMPARE(rig.handOuts.size(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(rig.handOuts[i].second, quint64(i + 1)); // always the oldest waiting one
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rig.handOuts[i].first, i);
    QCOMPARE(photoFolderFiles().size(), 12);
}

// The fault set on the publisher for each outcomes row.
enum Fault {
    LargeMissing,
    LargeAndSmallMissing,
    NormalMissing,
    NineFailures,
    TenFailures,
    CutTwice
};

// For each entry, a state of -1 means the entry was fetched and removed; any other value is the
// state it is kept in.
void tst_DownloadThreads::outcomes_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("normalState"); // -1: fetched and removed
    QTest::addColumn<int>("largeState");
    QTest::addColumn<QString>("largeFileFrom"); // the publisher folder its bytes come from, or ""
    QTest::addColumn<int>("normalRequests");
    QTest::newRow("large missing, small there")
        << int(LargeMissing) << -1 << int(TDownloadState::dsSubstituted) << u"sm_wallpaper"_s << 1;
    QTest::newRow("large and small missing")
        << int(LargeAndSmallMissing) << -1 << int(TDownloadState::dsFailed) << QString() << 1;
    QTest::newRow("normal missing: tried once")
        << int(NormalMissing) << int(TDownloadState::dsFailed) << -1 << u"lg_wallpaper"_s << 1;
    QTest::newRow("nine failures, then success")
        << int(NineFailures) << -1 << -1 << u"lg_wallpaper"_s << 10;
    QTest::newRow("ten failures") << int(TenFailures) << int(TDownloadState::dsFailed) << -1
                                  << u"lg_wallpaper"_s << 10;
    // Two cut bodies, then the whole photo on the third request.
    QTest::newRow("cut twice") << int(CutTwice) << -1 << -1 << u"lg_wallpaper"_s << 3;
}

void tst_DownloadThreads::outcomes()
{
    QFETCH(int, fault);
    QFETCH(int, normalState);
    QFETCH(int, largeState);
    QFETCH(QString, largeFileFrom);
    QFETCH(int, normalRequests);

    DownloadRig rig;
    QVERIFY(rig.started);
    const QString name = photoOf(3);
    // Faults are set before start(), so the first request already meets them.
    switch (Fault(fault)) {
    case LargeMissing:
        rig.publisher.setMissingLarge(name);
        break;
    case LargeAndSmallMissing:
        rig.publisher.setMissingLarge(name, true);
        break;
    case NormalMissing:
        rig.publisher.setMissingPath(normalPath(name));
        break;
    case NineFailures:
        rig.publisher.setTransientErrors(normalPath(name), 9, 503);
        break;
    case TenFailures:
        rig.publisher.setTransientErrors(normalPath(name), 10, 500);
        break;
    case CutTwice:
        rig.publisher.setCutBodies(normalPath(name), 2);
        break;
    }
    rig.manager->start();
    rig.enqueue(name);
    // Entries kept in the queue, e.g. "large missing, small there": normal -1 and large
    // dsSubstituted give 1.
    const int remaining = (normalState >= 0 ? 1 : 0) + (largeState >= 0 ? 1 : 0);
    // Waiting until nothing waits or fetches means every kept entry has reached its final state.
    QTRY_VERIFY(rig.queue.Count() == remaining && rig.queue.CountWaiting() == 0 &&
                rig.queue.CountFetching() == 0);

    // Kept entries stay in queue order, normal before large, so at steps through them.
    const QList<TDownloadInfo> left = rig.queue.Entries();
    int at = 0;
    if (normalState >= 0) {
        QCOMPARE(left[at].SizeKind, TSizeKind::skNormal);
        QCOMPARE(int(left[at++].State), normalState);
        // A failed normal entry leaves no file under the photo's name.
        QVERIFY(!QFile::exists(NormalPhotoFolder + name));
    } else {
        QCOMPARE(ReadFileBytes(NormalPhotoFolder + name),
                 rig.publisher.photoBytes(normalPath(name)));
    }
    if (largeState >= 0) {
        QCOMPARE(int(left[at].State), largeState);
        // The entry keeps the address it was queued with.
        QCOMPARE(left[at].Url, LargePhotoUrlBase(rig.publisher.hostPort()) + name);
    }
    // An empty folder name means no large file may exist; otherwise its bytes come from that
    // publisher folder.
    if (largeFileFrom.isEmpty())
        QVERIFY(!QFile::exists(LargePhotoFolder + name));
    else
        QCOMPARE(ReadFileBytes(LargePhotoFolder + name),
                 rig.publisher.photoBytes(u"/pod/pictures/"_s + largeFileFrom + u'/' + name));
    QCOMPARE(rig.publisher.requestCount(normalPath(name)), normalRequests);
    // With the wallpaper missing, each of the two wallpaper paths is asked exactly once.
    if (fault == LargeMissing || fault == LargeAndSmallMissing) {
        QCOMPARE(rig.publisher.requestCount(largePath(name)), 1);
        QCOMPARE(rig.publisher.requestCount(smallPath(name)), 1);
    }
    // Nothing half-written stays behind.
    for (const QString& file : photoFolderFiles())
        QVERIFY2(!file.endsWith(u".part"_s), qPrintable(file));
}

// Photos fetched earlier survive when new attempts fail: ten cut bodies end the normal entry, and
// the missing wallpapers end the large one.
void tst_DownloadThreads::goodPhotoSurvivesFailedFetch()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    const QString name = photoOf(5);
    WriteTextFile(NormalPhotoFolder + name, "the photo fetched last year");
    WriteTextFile(LargePhotoFolder + name, "the wallpaper fetched last year");
    // Every attempt at the normal photo breaks off half-way; no wallpaper at all.
    rig.publisher.setCutBodies(normalPath(name), 10);
    rig.publisher.setMissingLarge(name, true);
    rig.manager->start();
    rig.enqueue(name);
    // Both entries are waited on, large first, before any file is read.
    QTRY_COMPARE(rig.queue.Entries().value(1).State, TDownloadState::dsFailed);
    QTRY_COMPARE(rig.queue.Entries().value(0).State, TDownloadState::dsFailed);
    // Ten attempts, the limit also seen in the "ten failures" row.
    QCOMPARE(rig.publisher.requestCount(normalPath(name)), 10);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), QByteArray("the photo fetched last year"));
    QCOMPARE(ReadFileBytes(LargePhotoFolder + name), QByteArray("the wallpaper fetched last year"));
    // Still only the two old files, with no leftover temporary ones.
    QCOMPARE(photoFolderFiles().size(), 2);
}

// A Last-Modified header becomes the saved file's modification time. Without one, the time falls
// within the run.
void tst_DownloadThreads::lastModifiedStamp_data()
{
    QTest::addColumn<QDateTime>("stamp");
    QTest::newRow("header") << QDateTime(QDate(2004, 7, 1), QTime(13, 14, 15), Qt::UTC);
    QTest::newRow("no header") << QDateTime();
}

void tst_DownloadThreads::lastModifiedStamp()
{
    QFETCH(QDateTime, stamp);
    DownloadRig rig;
    QVERIFY(rig.started);
    rig.publisher.setLastModified(stamp);
    const QString name = photoOf(7);
    // The window reaches 2 s before the start and 2 s after the end of the run.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() - 2000;
    rig.manager->start();
    rig.enqueue(name);
    QTRY_COMPARE(rig.queue.Count(), 0);
    const qint64 after = QDateTime::currentMSecsSinceEpoch() + 2000;
    for (const QString& file : QStringList{NormalPhotoFolder + name, LargePhotoFolder + name}) {
        if (stamp.isValid()) {
            QCOMPARE(modifiedMs(file), stamp.toMSecsSinceEpoch());
        } else {
            QVERIFY(modifiedMs(file) >= before);
            QVERIFY(modifiedMs(file) <= after);
        }
    }
}

using PhotoFault = SamplePublisher::PhotoFault;
// Registered so PhotoFault can be a QTest data column.
Q_DECLARE_METATYPE(PhotoFault)

namespace {

// One fault of the given kind, applied to the given number of requests.
PhotoFault photoFault(PhotoFault::Kind kind, int count)
{
    PhotoFault fault;
    fault.kind = kind;
    fault.count = count;
    return fault;
}

// A single answer with this status and Retry-After header value.
PhotoFault retryAfter(int status, const QString& value)
{
    PhotoFault fault = photoFault(PhotoFault::RetryAfter, 1);
    fault.status = status;
    fault.retryAfter = value;
    return fault;
}

// withLength decides whether the 6 MB body announces its length up front.
PhotoFault oversize(bool withLength)
{
    PhotoFault fault = photoFault(PhotoFault::Oversize, 1);
    fault.bytes = 6 * 1024 * 1024; // over the rig's 4 MB
    fault.withLength = withLength;
    return fault;
}

} // namespace

// The normal photo of one day answered in ways real servers misbehave, by the real workers:
// what is on disk afterwards, how the entry ended and how the attempts were spaced.
void tst_DownloadThreads::photoChecks_data()
{
    QTest::addColumn<PhotoFault>("fault");
    QTest::addColumn<int>("cutWithLength"); // responses that announce more than they send
    QTest::addColumn<int>("serverErrors");  // 500 answers before anything else
    QTest::addColumn<bool>("goodPhotoThere");
    QTest::addColumn<int>("reason"); // TFailReason::frNone: fetched
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("firstGapMs"); // the least time between the first two requests

    // Count zero: rows using it take their fault from the cutWithLength or serverErrors columns.
    const PhotoFault none = photoFault(PhotoFault::HtmlPage, 0);
    // What another attempt cannot mend is tried twice, the second time after a short pause.
    QTest::newRow("html page with 200") << photoFault(PhotoFault::HtmlPage, 10) << 0 << 0 << false
                                        << int(TFailReason::frNotImage) << 2 << 50;
    // The same page over a good photo: two requests, frNotImage, and the old file remains.
    QTest::newRow("html page with 200 over a good photo")
        << photoFault(PhotoFault::HtmlPage, 10) << 0 << 0 << true << int(TFailReason::frNotImage)
        << 2 << 50;
    // The second request brings the photo, which replaces the older file.
    QTest::newRow("html page once, then the photo over a good one")
        << photoFault(PhotoFault::HtmlPage, 1) << 0 << 0 << true << int(TFailReason::frNone) << 2
        << 50;
    // Bodies cut short are retried like server errors: ten requests, then frCutShort.
    QTest::newRow("cut short without a length")
        << photoFault(PhotoFault::CutWithoutLength, 10) << 0 << 0 << false
        << int(TFailReason::frCutShort) << 10 << 50;
    // Without a length, a body that arrives whole is accepted on the first request.
    QTest::newRow("whole photo without a length")
        << photoFault(PhotoFault::WithoutLength, 1) << 0 << 0 << false << int(TFailReason::frNone)
        << 1 << 0;
    // setCutBodies announces more bytes than it sends; after ten attempts the good photo is still
    // there.
    QTest::newRow("wrong length") << none << 10 << 0 << true << int(TFailReason::frCutShort) << 10
                                  << 50;
    // Too large ends the entry after one request, whether or not the length was announced.
    QTest::newRow("over the cap, with its length")
        << oversize(true) << 0 << 0 << true << int(TFailReason::frTooLarge) << 1 << 0;
    QTest::newRow("over the cap, no length")
        << oversize(false) << 0 << 0 << false << int(TFailReason::frTooLarge) << 1 << 0;
    // Each attempt is the request and ten redirects; the second loop ends the entry.
    QTest::newRow("redirect loop") << photoFault(PhotoFault::RedirectLoop, 1000) << 0 << 0 << false
                                   << int(TFailReason::frRedirectLoop) << 22 << 0;
    // The two-second Retry-After is honoured: the second request comes at least 1950 ms after the
    // first.
    QTest::newRow("429, retry after 2 s, then the photo")
        << retryAfter(429, u"2"_s) << 0 << 0 << false << int(TFailReason::frNone) << 2 << 1950;
    // An hour is longer than the run waits: one request, frRetryLater, and the delay kept in the
    // entry.
    QTest::newRow("429, retry after an hour")
        << retryAfter(429, u"3600"_s) << 0 << 0 << true << int(TFailReason::frRetryLater) << 1 << 0;
    // The C locale keeps English day and month names in the HTTP date. Since the date is taken
    // when the row is built, the entry's seconds fall a little below 3600, which the >3500 bound
    // allows.
    QTest::newRow("503, retry after an HTTP date an hour ahead")
        << retryAfter(503, QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                                 u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s))
        << 0 << 0 << false << int(TFailReason::frRetryLater) << 1 << 0;
    // Three requests, each at least 100 ms after the one before, the rig's first retry pause.
    QTest::newRow("500 twice, then the photo")
        << none << 0 << 2 << false << int(TFailReason::frNone) << 3 << 50;
    // Each crawling answer takes about a second before the one-second low-speed limit ends it.
    QTest::newRow("crawling twice, then the photo")
        << photoFault(PhotoFault::Trickle, 2) << 0 << 0 << false << int(TFailReason::frNone) << 3
        << 900;
}

void tst_DownloadThreads::photoChecks()
{
    QFETCH(PhotoFault, fault);
    QFETCH(int, cutWithLength);
    QFETCH(int, serverErrors);
    QFETCH(bool, goodPhotoThere);
    QFETCH(int, reason);
    QFETCH(int, requests);
    QFETCH(int, firstGapMs);

    DownloadRig rig;
    QVERIFY(rig.started);
    const QString name = photoOf(4);
    const QString path = normalPath(name);
    const QByteArray earlier = "the photo fetched last year";
    // Rows with goodPhotoThere start with an older photo under the name.
    if (goodPhotoThere)
        WriteTextFile(NormalPhotoFolder + name, earlier);
    rig.publisher.setPhotoFault(path, fault);
    if (cutWithLength > 0)
        rig.publisher.setCutBodies(path, cutWithLength);
    if (serverErrors > 0)
        rig.publisher.setTransientErrors(path, serverErrors, 500);
    rig.manager->start();
    rig.enqueue(name);
    // A fetched photo leaves the queue; a failed one stays as the only entry.
    const int remaining = reason == int(TFailReason::frNone) ? 0 : 1;
    // 30 s, as rows with several pauses or a two-second Retry-After take longer than the default
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(rig.queue.Count() == remaining && rig.queue.CountFetching() == 0,
                             30000);

    if (reason == int(TFailReason::frNone)) {
        QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), rig.publisher.photoBytes(path));
    } else {
        const TDownloadInfo entry = rig.entry(0);
        QCOMPARE(entry.SizeKind, TSizeKind::skNormal);
        QCOMPARE(entry.State, TDownloadState::dsFailed);
        QCOMPARE(int(entry.Failure.Reason), reason);
        // The status comes from the fault, and the seconds must lie in (3500, 3600].
        if (reason == int(TFailReason::frRetryLater)) {
            QCOMPARE(entry.Failure.Status, fault.status);
            QVERIFY2(entry.Failure.RetryAfterSecs > 3500 && entry.Failure.RetryAfterSecs <= 3600,
                     qPrintable(QString::number(entry.Failure.RetryAfterSecs)));
        }
        // What was there stays; nothing takes its place otherwise.
        if (goodPhotoThere)
            QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), earlier);
        else
            QVERIFY(!QFile::exists(NormalPhotoFolder + name));
    }
    QCOMPARE(rig.publisher.requestCount(path), requests);
    const QList<qint64> times = rig.publisher.requestTimesMs(path);
    if (times.size() >= 2)
        QVERIFY2(times[1] - times[0] >= firstGapMs,
                 qPrintable(QString::number(times[1] - times[0])));
    // Only this row's third request is checked: it too waits out a pause.
    if (serverErrors == 2)
        QVERIFY2(times[2] - times[1] >= 100, qPrintable(QString::number(times[2] - times[1])));
    for (const QString& file : photoFolderFiles())
        QVERIFY2(!file.endsWith(u".part"_s), qPrintable(file));
}

// The kinds of work a stop interrupts.
enum class StopWhile { SlowTransfers, FolderNotWritable, RetryPause };
Q_DECLARE_METATYPE(StopWhile)

// A stop while the workers are busy in each way they can be: every thread ends within the stop's
// own limit (far below the 20 s of a transfer, the five minutes of a Retry-After), no temporary
// file stays, and what was not finished stays queued for the next run.
void tst_DownloadThreads::stopEndsEveryWorker_data()
{
    QTest::addColumn<StopWhile>("situation");
    QTest::addColumn<TDownloadState>("firstState"); // the first entry's, after the stop
    QTest::addColumn<int>("firstRequests");         // for the first entry's address
    QTest::addColumn<int>("unfinished");            // entries left unfinished; -1 not counted
    QTest::addColumn<int>("waiting");               // of them waiting; -1 not counted

    // Five days at a 20 s delay: ten entries, five in flight and five waiting.
    QTest::newRow("five slow transfers in flight")
        << StopWhile::SlowTransfers << TDownloadState::dsFetching << 1 << 10 << 5;
    // The wallpaper may be fetched or held back by the pause: the entries are not counted.
    QTest::newRow("a photo folder that cannot be written")
        << StopWhile::FolderNotWritable << TDownloadState::dsWaiting << 0 << -1 << -1;
    // The wallpaper is fetched, and the photo's entry stays fetching through a 300 s Retry-After
    // when the stop comes.
    QTest::newRow("waiting five minutes to try again")
        << StopWhile::RetryPause << TDownloadState::dsFetching << 1 << 1 << 0;
}

void tst_DownloadThreads::stopEndsEveryWorker()
{
    QFETCH(StopWhile, situation);
    QFETCH(TDownloadState, firstState);
    QFETCH(int, firstRequests);
    QFETCH(int, unfinished);
    QFETCH(int, waiting);

    DownloadRig rig;
    QVERIFY(rig.started);
    // kept is the only name with a file on disk before the run; the other situations use a
    // different day.
    const QString kept = photoOf(9);
    const QString name = situation == StopWhile::SlowTransfers ? kept : photoOf(15);
    switch (situation) {
    case StopWhile::SlowTransfers:
        // Every answer takes 20 s, far beyond the stop's limit.
        rig.publisher.setDelayMs(20000);
        WriteTextFile(NormalPhotoFolder + kept, "kept");
        rig.manager->start();
        rig.enqueue(kept);
        for (int day = 10; day < 14; ++day)
            rig.enqueue(photoOf(day));
        // All five worker bits set: each worker holds a transfer.
        QTRY_COMPARE(rig.manager->BusyMask(), quint8(0x1F));
        QTRY_COMPARE(rig.publisher.totalRequests(), 5);
        break;
    case StopWhile::FolderNotWritable:
        // Removing the folder makes writing the normal photo fail.
        QVERIFY(QDir(NormalPhotoFolder).removeRecursively());
        rig.manager->start();
        rig.enqueue(name);
        // The normal photo has nowhere to go: the downloads pause at once, naming the folder,
        // and the photo waits untried for the next run.
        QTRY_VERIFY(rig.queue.Paused());
        QCOMPARE(rig.queue.PauseCause().Reason, TFailReason::frFolderNotWritable);
        QVERIFY2(rig.queue.PauseCause().Detail.endsWith(
                     u"pod/pictures/normal: No such file or directory"_s),
                 qPrintable(rig.queue.PauseCause().Detail));
        // The entry goes back to dsWaiting, untried, as checked by a request count of 0 below.
        QTRY_COMPARE(rig.entry(0).State, TDownloadState::dsWaiting);
        break;
    case StopWhile::RetryPause:
        // A 300 s Retry-After, longer than the stop's 10 s limit.
        rig.publisher.setPhotoFault(normalPath(name), retryAfter(429, u"300"_s));
        rig.manager->start();
        rig.enqueue(name);
        QTRY_COMPARE(rig.queue.Count(), 1); // the wallpaper is in; the photo waits five minutes
        QTRY_COMPARE(rig.publisher.requestCount(normalPath(name)), 1);
        break;
    }

    // The stop's limit is the program's own (what closing waits at most), generous here.
    QVERIFY(rig.manager->Stop(10000));
    // Interrupted entries keep their state; dsFetching here is counted among the unfinished.
    QCOMPARE(rig.entry(0).State, firstState);
    QCOMPARE(rig.publisher.requestCount(normalPath(name)), firstRequests);
    if (unfinished >= 0)
        QCOMPARE(rig.queue.CountUnfinished(), unfinished);
    if (waiting >= 0)
        QCOMPARE(rig.queue.CountWaiting(), waiting);
    for (const QString& file : photoFolderFiles())
        QVERIFY2(!file.endsWith(u".part"_s), qPrintable(file));
    // A photo on disk under the name of a file in flight stays as it was.
    if (situation == StopWhile::SlowTransfers) {
        // The five interrupted transfers leave only the file that was there before.
        QCOMPARE(photoFolderFiles(), QStringList{NormalPhotoFolder + kept});
        QCOMPARE(ReadFileBytes(NormalPhotoFolder + kept), QByteArray("kept"));
    }
}

// A file that several recorded days name: a photo already under the name with other bytes
// stays and the entry fails naming the day; the same bytes are fine. A file only one day names
// is replaced as before.
void tst_DownloadThreads::sharedFileKeepsTheFirstDaysPhoto_data()
{
    // shared passes a clash day to Append, the day that already names the file; sameBytes makes
    // the old file match the publisher's bytes.
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("shared, other bytes") << true << false << false;
    QTest::newRow("shared, same bytes") << true << true << true;
    QTest::newRow("one day's own file") << false << false << true;
}

void tst_DownloadThreads::sharedFileKeepsTheFirstDaysPhoto()
{
    QFETCH(bool, shared);
    QFETCH(bool, sameBytes);
    QFETCH(bool, fetched);
    DownloadRig rig;
    QVERIFY(rig.started);
    const QString name = photoOf(5);
    // Either the publisher's own photo or different bytes, written under the name before the run.
    const QByteArray there =
        sameBytes ? rig.publisher.photoBytes(normalPath(name)) : QByteArray("another day's photo");
    WriteTextFile(NormalPhotoFolder + name, there);
    // The Julian day of 2001-04-21, given as the day that already names the file; 0 for a file
    // only one day names.
    const qint64 firstDay = QDate(2001, 4, 21).toJulianDay();
    // Appended directly, so only the normal entry exists and Wake is called by hand after start().
    rig.queue.Append(u"http://"_s + rig.publisher.hostPort() + normalPath(name), name,
                     TSizeKind::skNormal, 0, shared ? firstDay : 0);
    rig.manager->start();
    rig.manager->Wake();
    // Waiting until no entry is active, whether it was fetched or failed.
    QTRY_VERIFY_WITH_TIMEOUT(rig.queue.CountActive() == 0, 15000);
    QCOMPARE(rig.queue.Count(), fetched ? 0 : 1);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name),
             fetched ? rig.publisher.photoBytes(normalPath(name)) : there);
    if (!fetched) {
        const TDownloadInfo entry = rig.entry(0);
        QCOMPARE(entry.Failure.Reason, TFailReason::frFileClash);
        QCOMPARE(entry.Failure.ClashDay, firstDay);
        DownloadTexts texts;
        // %3 is filled with the clash day as an ISO date, here giving "2001-04-21".
        texts.failReason[qToUnderlying(TFailReason::frFileClash)] = u"the file belongs to day %3"_s;
        QCOMPARE(FailureText(texts, entry.Failure), u"the file belongs to day 2001-04-21"_s);
    }
}

// No GUI is needed, only the event loop that delivers the rig's queued signals during QTRY waits.
QTEST_GUILESS_MAIN(tst_DownloadThreads)
#include "tst_downloadthreads.moc"
