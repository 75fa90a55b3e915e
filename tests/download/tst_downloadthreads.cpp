#include "download/DownloadQueue.h"
#include "download/PhotoUrls.h"
#include "download/TManageThread.h"
#include "samplepub/SamplePublisher.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDate FirstDay(2001, 4, 21);

QString photoOf(int day)
{
    return SamplePublisher::dayFor(FirstDay.addDays(day)).photoFileName;
}

QString normalPath(const QString& name)
{
    return u"/pod/pictures/normal/"_s + name;
}
QString largePath(const QString& name)
{
    return u"/pod/pictures/lg_wallpaper/"_s + name;
}
QString smallPath(const QString& name)
{
    return u"/pod/pictures/sm_wallpaper/"_s + name;
}

// Every file in the two photo folders, temporary ones included.
QStringList photoFolderFiles()
{
    QStringList files;
    for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder}) {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names)
            files.append(folder + name);
    }
    return files;
}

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
    DownloadRig()
    {
        publisher.setLastDay(FirstDay.addDays(40));
        started = publisher.start();
        manager = std::make_unique<TManageThread>(queue, publisher.hostPort());
        manager->BaseFolder = QDir::currentPath() + u'/';
        // Queued into this thread, where the test reads them.
        connect(manager.get(), &TManageThread::EntryHandedOut, this,
                [this](int worker, quint16 id) {
                    handOuts.append({worker, id});
                });
        connect(manager.get(), &TManageThread::StatusChanged, this, [this](quint8) {
            QMutexLocker lock(&queue.QueueLock);
            int fetching = 0;
            for (const TDownloadInfo& e : queue.EntriesLocked())
                fetching += e.State == dsFetching ? 1 : 0;
            mostFetching = qMax(mostFetching, fetching);
        });
    }
    ~DownloadRig() override
    {
        manager->Stop(5000);
        publisher.stop();
    }
    void enqueue(const QString& name)
    {
        manager->EnqueueDownload(name);
        manager->Wake();
    }
    TDownloadInfo entry(int index) const { return queue.Entries().value(index); }

    WorkingFolderFixture folder;
    SamplePublisher publisher;
    bool started = false;
    DownloadQueue queue;
    std::unique_ptr<TManageThread> manager;
    QList<QPair<int, quint16>> handOuts;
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
    void lastModifiedStamp_data();
    void lastModifiedStamp();
    void stopDuringSlowTransfers();
    void stopDuringFolderRetry();
};

void tst_DownloadThreads::oneDayOnAnEmptyQueue()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    rig.publisher.setDelayMs(300); // both stay in flight together
    rig.manager->start();
    const QString name = photoOf(0);
    rig.enqueue(name);
    QCOMPARE(rig.entry(0).Id, quint16(1));
    QCOMPARE(rig.entry(0).SizeKind, quint8(skNormal));
    QCOMPARE(rig.entry(1).Id, quint16(2));
    QTRY_COMPARE(rig.handOuts.size(), 2);
    QCOMPARE(rig.handOuts[0], qMakePair(0, quint16(1)));
    QCOMPARE(rig.handOuts[1], qMakePair(1, quint16(2)));
    QTRY_COMPARE(rig.queue.Count(), 0);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), rig.publisher.photoBytes(normalPath(name)));
    QCOMPARE(ReadFileBytes(LargePhotoFolder + name), rig.publisher.photoBytes(largePath(name)));
    QCOMPARE(photoFolderFiles().size(), 2);

    // The queue has emptied: the next day is numbered from 1 again.
    rig.enqueue(photoOf(1));
    QCOMPARE(rig.entry(0).Id, quint16(1));
    QTRY_COMPARE(rig.queue.Count(), 0);
    QCOMPARE(rig.handOuts.size(), 4);
}

void tst_DownloadThreads::twelveEntriesAtMostFiveAtOnce()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    rig.publisher.setDelayMs(150);
    for (int day = 0; day < 6; ++day)
        rig.manager->EnqueueDownload(photoOf(day));
    rig.manager->start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.queue.Count(), 0, 20000);
    QCOMPARE(rig.mostFetching, 5);
    QCOMPARE(rig.handOuts.size(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(rig.handOuts[i].second, quint16(i + 1)); // always the oldest waiting one
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rig.handOuts[i].first, i);
    QCOMPARE(photoFolderFiles().size(), 12);
}

enum Fault {
    LargeMissing,
    LargeAndSmallMissing,
    NormalMissing,
    NineFailures,
    TenFailures,
    CutTwice
};

void tst_DownloadThreads::outcomes_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("normalState"); // -1: fetched and removed
    QTest::addColumn<int>("largeState");
    QTest::addColumn<QString>("largeFileFrom"); // the publisher folder its bytes come from, or ""
    QTest::addColumn<int>("normalRequests");
    QTest::newRow("large missing, small there")
        << int(LargeMissing) << -1 << int(dsSubstituted) << u"sm_wallpaper"_s << 1;
    QTest::newRow("large and small missing")
        << int(LargeAndSmallMissing) << -1 << int(dsFailed) << QString() << 1;
    QTest::newRow("normal missing: tried once")
        << int(NormalMissing) << int(dsFailed) << -1 << u"lg_wallpaper"_s << 1;
    QTest::newRow("nine failures, then success")
        << int(NineFailures) << -1 << -1 << u"lg_wallpaper"_s << 10;
    QTest::newRow("ten failures") << int(TenFailures) << int(dsFailed) << -1 << u"lg_wallpaper"_s
                                  << 10;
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
    const int remaining = (normalState >= 0 ? 1 : 0) + (largeState >= 0 ? 1 : 0);
    QTRY_VERIFY(rig.queue.Count() == remaining && rig.queue.CountWaiting() == 0 &&
                rig.manager->BusyMask() == 0);

    const QList<TDownloadInfo> left = rig.queue.Entries();
    int at = 0;
    if (normalState >= 0) {
        QCOMPARE(left[at].SizeKind, quint8(skNormal));
        QCOMPARE(int(left[at++].State), normalState);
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
    if (largeFileFrom.isEmpty())
        QVERIFY(!QFile::exists(LargePhotoFolder + name));
    else
        QCOMPARE(ReadFileBytes(LargePhotoFolder + name),
                 rig.publisher.photoBytes(u"/pod/pictures/"_s + largeFileFrom + u'/' + name));
    QCOMPARE(rig.publisher.requestCount(normalPath(name)), normalRequests);
    if (fault == LargeMissing || fault == LargeAndSmallMissing) {
        QCOMPARE(rig.publisher.requestCount(largePath(name)), 1);
        QCOMPARE(rig.publisher.requestCount(smallPath(name)), 1);
    }
    // Nothing half-written stays behind.
    for (const QString& file : photoFolderFiles())
        QVERIFY2(!file.endsWith(u".part"_s), qPrintable(file));
}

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
    QTRY_COMPARE(rig.queue.Entries().value(1).State, quint8(dsFailed));
    QTRY_COMPARE(rig.queue.Entries().value(0).State, quint8(dsFailed));
    QCOMPARE(rig.publisher.requestCount(normalPath(name)), 10);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), QByteArray("the photo fetched last year"));
    QCOMPARE(ReadFileBytes(LargePhotoFolder + name), QByteArray("the wallpaper fetched last year"));
    QCOMPARE(photoFolderFiles().size(), 2);
}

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

void tst_DownloadThreads::stopDuringSlowTransfers()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    rig.publisher.setDelayMs(20000);
    const QString kept = photoOf(9);
    WriteTextFile(NormalPhotoFolder + kept, "kept");
    rig.manager->start();
    rig.enqueue(kept);
    for (int day = 10; day < 14; ++day)
        rig.enqueue(photoOf(day));
    QTRY_COMPARE(rig.manager->BusyMask(), quint8(0x1F));
    QTRY_COMPARE(rig.publisher.totalRequests(), 5);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig.manager->Stop(2000));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(photoFolderFiles(), QStringList{NormalPhotoFolder + kept});
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + kept), QByteArray("kept"));
    QCOMPARE(rig.queue.CountUnfinished(), 10); // the five in flight stay unfinished
    QCOMPARE(rig.queue.CountWaiting(), 5);
}

void tst_DownloadThreads::stopDuringFolderRetry()
{
    DownloadRig rig;
    QVERIFY(rig.started);
    QVERIFY(QDir(NormalPhotoFolder).removeRecursively());
    rig.manager->start();
    const QString name = photoOf(15);
    rig.enqueue(name);
    // The wallpaper arrives; the normal photo has nowhere to go and keeps waiting for its folder.
    QTRY_COMPARE(rig.queue.Count(), 1);
    QCOMPARE(rig.entry(0).State, quint8(dsFetching));
    QCOMPARE(rig.manager->BusyMask(), quint8(0x01));
    QCOMPARE(rig.publisher.requestCount(normalPath(name)), 0);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig.manager->Stop(2000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rig.entry(0).State, quint8(dsFetching));
}

QTEST_GUILESS_MAIN(tst_DownloadThreads)
#include "tst_downloadthreads.moc"
