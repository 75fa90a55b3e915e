#include "base/ArchiveCalendar.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "download/QueueFile.h"
#include "harvest/PageSnapshot.h"
#include "samplepub/SamplePublisher.h"
#include "store/ArchiveDays.h"
#include "store/RecordStore.h"
#include "support/PodProcess.h"
#include "support/PublisherRunFixture.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A short archive: 13 March and 21 to 24 April 2001, ten photo files in all.
const QDate LastDay = PublisherRunFixture::ShortArchiveEnd;
constexpr int RunTimeoutMs = 60000;
// The slow answers of the tests that end a run early: far longer than any wait for the end.
constexpr int SlowAnswerMs = 120000;

const QString SmallWallpaperServerFolder = u"/pod/pictures/sm_wallpaper/"_s;

const auto photoName = &SamplePhotoName;

// An error page served ten times in place of a photo, or a photo of 3 MB.
SamplePublisher::PhotoFault photoFault(const QString& which)
{
    SamplePublisher::PhotoFault fault;
    if (which == u"page"_s) {
        fault.kind = SamplePublisher::PhotoFault::HtmlPage;
        fault.count = 10;
    } else if (which == u"cut once"_s || which == u"cut always"_s) {
        // Half the photo, announced with that half's length.
        fault.kind = SamplePublisher::PhotoFault::CutWithLength;
        fault.count = which == u"cut once"_s ? 1 : 100;
    } else if (which == u"file"_s) {
        fault.kind = SamplePublisher::PhotoFault::Redirect;
        fault.location = u"file:///etc/passwd"_s;
        fault.count = 100;
    } else if (which == u"trickle"_s) {
        fault.kind = SamplePublisher::PhotoFault::Trickle;
        fault.bytesPerSecond = 1500;
        fault.count = 100;
    } else {
        fault.kind = SamplePublisher::PhotoFault::Oversize;
        fault.bytes = 3 << 20;
    }
    return fault;
}

int recordedDayCount()
{
    StoreConnection connection;
    connection.open();
    QSqlQuery query(connection.database());
    if (!query.exec(u"SELECT COUNT(*) FROM POD"_s) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QStringList leftoverPartFiles()
{
    QStringList found;
    QDirIterator it(u"pod"_s, {u"*.part"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Every file under the working folder with its size and time of change.
QStringList folderSnapshot()
{
    QStringList files;
    QDirIterator it(u"."_s, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files << info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

// The resident memory of a process and all its descendants (the browser's processes), in kB.
qint64 treeResidentKb(qint64 root)
{
    QHash<qint64, qint64> parents;
    QHash<qint64, qint64> resident;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents.insert(pid, line.mid(5).trimmed().toLongLong());
            else if (line.startsWith("VmRSS:"))
                resident.insert(pid, line.mid(6).trimmed().split(' ').value(0).toLongLong());
        }
    }
    qint64 total = 0;
    for (auto it = resident.cbegin(); it != resident.cend(); ++it) {
        for (qint64 p = it.key(); p > 1; p = parents.value(p, 0)) {
            if (p == root) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

// The browser's renderer processes under `root`: forked by its zygote, so they descend from
// it further down than its own children.
QList<qint64> rendererPids(qint64 root)
{
    QHash<qint64, qint64> parents;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        if (!entry.front().isDigit() || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents.insert(entry.toLongLong(), line.mid(5).trimmed().toLongLong());
        }
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (it.value() == root)
            continue;
        for (qint64 p = it.value(); p > 1; p = parents.value(p, 0)) {
            if (p == root) {
                found << it.key();
                break;
            }
        }
    }
    return found;
}

// A process and all its descendants (the browser's processes), as a shell's Ctrl-Z reaches them.
QList<qint64> processTree(qint64 root)
{
    QHash<qint64, qint64> parents;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        if (!entry.front().isDigit() || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents.insert(entry.toLongLong(), line.mid(5).trimmed().toLongLong());
        }
    }
    QList<qint64> tree{root};
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        for (qint64 p = it.value(); p > 1; p = parents.value(p, 0)) {
            if (p == root) {
                tree << it.key();
                break;
            }
        }
    }
    return tree;
}

void signalTree(const QList<qint64>& tree, int number)
{
    for (const qint64 pid : tree)
        ::kill(pid_t(pid), number);
}

} // namespace

class tst_Collect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void collectsEverythingThenOnlyNewDays_data();
    void collectsEverythingThenOnlyNewDays();
    void harvestRange_data();
    void harvestRange();
    void photoFaults_data();
    void photoFaults();
    void retryWaitIsSaid();
    void fatalErrorFailsTheRun();
    void terminateKeepsUnfinishedForNextRun();
    void terminateWhileAskingForTheNextDay_data();
    void terminateWhileAskingForTheNextDay();
    void repairFetchesOnlyMissingPhotos();
    void secondInstanceIsRefused();
    void refusedInstanceChangesNothing();
    void lockOfKilledProcessDoesNotBlock();
    void badUsage_data();
    void badUsage();
    void killedRunLosesNoPhoto_data();
    void killedRunLosesNoPhoto();
    void failingPhotoKeptOnce();
    void queueOf70000NotFoundEnds();
    void dayWithoutPhotoIsNamed();
    void publisherHostForms_data();
    void publisherHostForms();
    void badPublisherHost_data();
    void badPublisherHost();
    void nextLinkLeavesTheSite_data();
    void nextLinkLeavesTheSite();
    void pageThatNeverFinishes_data();
    void pageThatNeverFinishes();
    void unreachablePublisherIsAFailure();
    void impossiblePageDate();
    void dayPageThatIsNoPage_data();
    void dayPageThatIsNoPage();
    void rendererKilledDuringTheRun();
    void runThatStandsStillEndsItself_data();
    void runThatStandsStillEndsItself();
    void clockAndThePublisher_data();
    void clockAndThePublisher();
    void pagesThatGoNowhere_data();
    void pagesThatGoNowhere();
    void pagesThatAreRedirected_data();
    void pagesThatAreRedirected();
    void runHeldAndContinued_data();
    void runHeldAndContinued();
    void tricklingPhotoIsNoProgress();
    void collectProgramThatIsPod_data();
    void collectProgramThatIsPod();
    void folderNameThatIsNoText_data();
    void folderNameThatIsNoText();
    void unreadableLockFile_data();
    void unreadableLockFile();
    void unusableStore_data();
    void unusableStore();
    void signalInTheFirstMoments_data();
    void signalInTheFirstMoments();
    void setsTheNewestDaysWallpaper();
    void plantedLinksAndLookalikesUntouched();
    void smallWallpaperKeepsTheName();
    void missingPhotosHoldNothingBack();
    void unwritablePhotoFolderEndsTheRun();
    void unreachablePublisherLeavesPhotosQueued();
    void terminalSpeaksTheUsersLanguage_data();
    void terminalSpeaksTheUsersLanguage();
    void chineseTerminalHasNoEnglish_data();
    void chineseTerminalHasNoEnglish();

private:
    QStringList podArguments(const QStringList& extra) const;
    // Every photo file of the archive up to `lastDay`: present, and byte for byte the server's.
    void verifyPhotosComplete(const QDate& lastDay);
    // Request counts of every day page and photo path of the archive up to `lastDay`.
    QHash<QString, int> requestCounts(const QDate& lastDay) const;

    std::unique_ptr<PublisherRunFixture> m_run;
    SamplePublisher* m_publisher = nullptr; // the fixture's
};

void tst_Collect::init()
{
    m_run = std::make_unique<PublisherRunFixture>();
    QVERIFY(m_run->isValid());
    m_publisher = &m_run->publisher();
}

void tst_Collect::cleanup()
{
    m_publisher = nullptr;
    m_run.reset();
}

QStringList tst_Collect::podArguments(const QStringList& extra) const
{
    return m_run->podArguments(extra);
}

void tst_Collect::verifyPhotosComplete(const QDate& lastDay)
{
    QStringList names;
    for (const QDate& day : SamplePublisher::archiveDays(lastDay))
        names << photoName(day);
    m_run->verifyPhotoFiles(names);
}

QHash<QString, int> tst_Collect::requestCounts(const QDate& lastDay) const
{
    QHash<QString, int> counts;
    for (const QDate& day : SamplePublisher::archiveDays(lastDay)) {
        const QString page = SamplePublisher::dayPagePath(day);
        counts.insert(page, m_publisher->requestCount(page));
        for (const QString& folder : {NormalServerFolder, LargeServerFolder}) {
            const QString path = folder + photoName(day);
            counts.insert(path, m_publisher->requestCount(path));
        }
    }
    return counts;
}

void tst_Collect::collectsEverythingThenOnlyNewDays_data()
{
    QTest::addColumn<int>("newDays");
    QTest::newRow("nothing new published") << 0;
    QTest::newRow("two new days published") << 2;
}

void tst_Collect::collectsEverythingThenOnlyNewDays()
{
    QFETCH(int, newDays);

    PodProcess first(podArguments({u"--collect"_s}));
    QVERIFY(first.finish());
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    for (const QDate& day : SamplePublisher::archiveDays(LastDay))
        QVERIFY2(first.out().contains(day.toString(Qt::ISODate) + u"  recorded"_s),
                 qPrintable(first.out()));
    QVERIFY2(first.out().contains(u"days: 5 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(first.out()));
    QVERIFY2(first.out().contains(u"photos: 10 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(first.out()));
    QCOMPARE(recordedDayCount(), 5);
    for (const QDate& day : SamplePublisher::archiveDays(LastDay))
        QVERIFY(IsDateRecorded(day));
    verifyPhotosComplete(LastDay);
    QVERIFY(!QFile::exists(QueueFileName));
    QVERIFY(!QFile::exists(u"pod.lock"_s));

    const QHash<QString, int> before = requestCounts(LastDay);
    const QDate newLastDay = LastDay.addDays(newDays);
    m_publisher->setLastDay(newLastDay);

    PodProcess second(podArguments({u"--collect"_s}));
    QVERIFY(second.finish());
    QCOMPARE(second.exitCode(), 0);
    const QString days = u"days: %1 recorded, 0 already recorded, 0 failed\n"_s.arg(newDays);
    QVERIFY2(second.out().contains(days), qPrintable(second.out()));
    const QString photos = u"photos: %1 fetched, 0 substituted, 0 failed\n"_s.arg(2 * newDays);
    QVERIFY2(second.out().contains(photos), qPrintable(second.out()));
    QCOMPARE(recordedDayCount(), 5 + newDays);
    // Nothing already collected is asked for again.
    QCOMPARE(requestCounts(LastDay), before);
    // Only the pages after the newest day were asked for.
    QVERIFY(m_publisher->requestCount(SamplePublisher::dayPagePath(LastDay.addDays(1))) >= 1);
    verifyPhotosComplete(newLastDay);
}

void tst_Collect::harvestRange_data()
{
    QTest::addColumn<QStringList>("earlierRun"); // arguments of a run before, if any
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QDate>("unreadableDay"); // a page that never reads, if valid
    QTest::addColumn<QString>("removed");     // a photo file removed after the earlier run
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("days");
    QTest::addColumn<int>("photosFetched"); // as the summary says and the publisher served
    QTest::addColumn<QList<QDate>>("recorded");
    QTest::addColumn<QList<QDate>>("pagesNotAsked");

    const QDate mar13(2001, 3, 13);
    const QDate apr21(2001, 4, 21);
    const QDate apr22(2001, 4, 22);
    const QDate apr23(2001, 4, 23);
    const QDate apr24(2001, 4, 24);
    QTest::newRow("from and to") << QStringList()
                                 << QStringList{u"--collect"_s, u"--from"_s, u"2001-04-22"_s,
                                                u"--to"_s, u"2001-04-23"_s}
                                 << QDate() << QString() << 0
                                 << u"days: 2 recorded, 0 already recorded, 0 failed"_s << 4
                                 << QList<QDate>{apr22, apr23} << QList<QDate>{mar13, apr21, apr24};
    QTest::newRow("from inside the gap of the archive")
        << QStringList()
        << QStringList{u"--collect"_s, u"--from=2001-04-01"_s, u"--to=2001-04-21"_s} << QDate()
        << QString() << 0 << u"days: 1 recorded, 0 already recorded, 0 failed"_s << 2
        << QList<QDate>{apr21} << QList<QDate>{mar13, apr22};
    // The days recorded before keep their photos: none is fetched again.
    QTest::newRow("from before recorded days")
        << QStringList{u"--collect"_s, u"--to"_s, u"2001-04-21"_s}
        << QStringList{u"--collect"_s, u"--from"_s, u"2001-03-13"_s} << QDate() << QString() << 0
        << u"days: 3 recorded, 2 already recorded, 0 failed"_s << 6
        << QList<QDate>{mar13, apr21, apr22, apr23, apr24} << QList<QDate>();
    // ... but a file of theirs that is gone is.
    QTest::newRow("from before recorded days, one of their files gone")
        << QStringList{u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-24"_s}
        << QStringList{u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-24"_s}
        << QDate() << QString(LargePhotoFolder + photoName(apr22)) << 0
        << u"days: 0 recorded, 4 already recorded, 0 failed"_s << 1
        << QList<QDate>{apr21, apr22, apr23, apr24} << QList<QDate>{mar13};
    QTest::newRow("newest recorded day before the gap")
        << QStringList{u"--collect"_s, u"--to"_s, u"2001-03-13"_s} << QStringList{u"--collect"_s}
        << QDate() << QString() << 0 << u"days: 4 recorded, 0 already recorded, 0 failed"_s << 8
        << QList<QDate>{mar13, apr21, apr22, apr23, apr24} << QList<QDate>{mar13.addDays(1)};
    QTest::newRow("a page that cannot be read ends the harvest")
        << QStringList() << QStringList{u"--collect"_s} << apr23 << QString() << 1
        << u"days: 3 recorded, 0 already recorded, 1 failed"_s << 6
        << QList<QDate>{mar13, apr21, apr22} << QList<QDate>{apr24};
}

void tst_Collect::harvestRange()
{
    QFETCH(QStringList, earlierRun);
    QFETCH(QStringList, arguments);
    QFETCH(QDate, unreadableDay);
    QFETCH(QString, removed);
    QFETCH(int, exitCode);
    QFETCH(QString, days);
    QFETCH(int, photosFetched);
    QFETCH(QList<QDate>, recorded);
    QFETCH(QList<QDate>, pagesNotAsked);

    if (!earlierRun.isEmpty()) {
        PodProcess earlier(podArguments(earlierRun));
        QVERIFY(earlier.finish());
        QCOMPARE(earlier.exitCode(), 0);
    }
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(removed));
    if (unreadableDay.isValid())
        m_publisher->setTooFewSpans(unreadableDay);
    const int photosServedBefore = m_publisher->photoRequests();

    PodProcess pod(podArguments(arguments));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), exitCode);
    QVERIFY2(pod.out().contains(days + u'\n'), qPrintable(pod.out()));
    // The photos counted are those the publisher served in this run, each once.
    QCOMPARE(m_publisher->photoRequests() - photosServedBefore, photosFetched);
    QVERIFY2(
        pod.out().contains(u"photos: %1 fetched, 0 substituted, 0 failed\n"_s.arg(photosFetched)),
        qPrintable(pod.out()));
    for (const QDate& day : SamplePublisher::archiveDays(LastDay)) {
        for (const auto& [local, remote] : {std::pair{NormalPhotoFolder, NormalServerFolder},
                                            std::pair{LargePhotoFolder, LargeServerFolder}}) {
            const int most = local + photoName(day) == removed ? 2 : 1;
            QVERIFY(m_publisher->requestCount(remote + photoName(day)) <= most);
        }
    }
    QCOMPARE(recordedDayCount(), recorded.size());
    for (const QDate& day : recorded)
        QVERIFY2(IsDateRecorded(day), qPrintable(day.toString(Qt::ISODate)));
    for (const QDate& day : pagesNotAsked)
        QCOMPARE(m_publisher->requestCount(SamplePublisher::dayPagePath(day)), 0);
    if (unreadableDay.isValid())
        QVERIFY2(pod.errHasLine(u"failed:"_s, SamplePublisher::dayPagePath(unreadableDay)),
                 qPrintable(pod.err()));
    else
        QVERIFY2(!pod.errHasLine(u"failed:"_s, QString()), qPrintable(pod.err()));
}

void tst_Collect::photoFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("photos");
    QTest::addColumn<QString>("failedPath"); // a failure line on standard error names it

    const QString name = photoName(QDate(2001, 4, 22));
    QTest::newRow("large missing, small wallpaper instead")
        << u"large"_s << 0 << u"photos: 9 fetched, 1 substituted, 0 failed"_s << QString();
    QTest::newRow("normal photo missing")
        << u"normal"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(NormalServerFolder + name);
    QTest::newRow("both wallpapers missing")
        << u"both"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(LargeServerFolder.mid(1) + name);
    QTest::newRow("two server errors, then the photo")
        << u"transient"_s << 0 << u"photos: 10 fetched, 0 substituted, 0 failed"_s << QString();
    QTest::newRow("an error page in place of the photo")
        << u"page"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(NormalServerFolder + name + u" (not an image)"_s);
    QTest::newRow("a photo over the size limit")
        << u"oversize"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(NormalServerFolder + name + u" (too large)"_s);
    QTest::newRow("gone (410)") << u"gone"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
                                << QString(NormalServerFolder + name + u" (not found)"_s);
    QTest::newRow("half a photo with its length, then the photo")
        << u"cut once"_s << 0 << u"photos: 10 fetched, 0 substituted, 0 failed"_s << QString();
    QTest::newRow("half a photo with its length, every time")
        << u"cut always"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(NormalServerFolder + name + u" (cut short)"_s);
    QTest::newRow("redirected to a file: address")
        << u"file"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(NormalServerFolder + name + u" (redirected to a file: address)"_s);
    QTest::newRow("a trickle past the photo's time")
        << u"trickle"_s << 1 << u"photos: 9 fetched, 0 substituted, 1 failed"_s
        << QString(NormalServerFolder + name + u" (too slow)"_s);
}

void tst_Collect::photoFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QFETCH(QString, photos);
    QFETCH(QString, failedPath);

    const QString name = photoName(QDate(2001, 4, 22));
    if (fault == u"large"_s)
        m_publisher->setMissingLarge(name);
    else if (fault == u"both"_s)
        m_publisher->setMissingLarge(name, true);
    else if (fault == u"normal"_s)
        m_publisher->setMissingPath(NormalServerFolder + name);
    else if (fault == u"gone"_s)
        m_publisher->setTransientErrors(NormalServerFolder + name, 100, 410);
    else if (fault == u"transient"_s)
        m_publisher->setTransientErrors(NormalServerFolder + name, 2, 503);
    else
        m_publisher->setPhotoFault(NormalServerFolder + name, photoFault(fault));

    // A least pace of 400 KB/s gives a photo of at most 2 MB about 5 s in all.
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_LEAST_PACE_KBPS"_s, u"400"_s);
    PodProcess pod(
        podArguments({u"--collect"_s, u"--retry-pause-ms=20"_s, u"--max-photo-size=2"_s}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), exitCode);
    QVERIFY2(pod.out().contains(photos + u'\n'), qPrintable(pod.out()));
    QVERIFY2(pod.out().contains(u"days: 5 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(recordedDayCount(), 5);
    if (!failedPath.isEmpty())
        QVERIFY2(pod.errHasLine(u"failed:"_s, failedPath), qPrintable(pod.err()));
    else
        QVERIFY2(!pod.errHasLine(u"failed:"_s, QString()), qPrintable(pod.err()));

    if (fault == u"large"_s) {
        QCOMPARE(ReadFileBytes(LargePhotoFolder + name),
                 m_publisher->photoBytes(SmallWallpaperServerFolder + name));
    } else if (fault == u"transient"_s || fault == u"cut once"_s) {
        QCOMPARE(m_publisher->requestCount(NormalServerFolder + name),
                 fault == u"transient"_s ? 3 : 2);
        verifyPhotosComplete(LastDay);
    } else {
        // Each fault costs what it should: one ask for a file that does not exist, every
        // attempt for a body cut short, one attempt that uses up the photo's time.
        const QHash<QString, int> asked{
            {u"gone"_s, 1}, {u"cut always"_s, 10}, {u"trickle"_s, 1}, {u"file"_s, 1}};
        if (asked.contains(fault))
            QCOMPARE(m_publisher->requestCount(NormalServerFolder + name), asked.value(fault));
        // A photo that could not be fetched leaves no file under its name.
        const QString missing = (fault == u"both"_s ? LargePhotoFolder : NormalPhotoFolder) + name;
        QVERIFY(!QFile::exists(missing));
    }
    QVERIFY(leftoverPartFiles().isEmpty());
}

// While the run waits to try a photo file again (the publisher asked for a pause), the terminal
// says so now and then, with the number of files and the time to the next try; the file is
// then fetched.
void tst_Collect::retryWaitIsSaid()
{
    const QString name = photoName(QDate(2001, 4, 22));
    m_publisher->setTransientErrors(NormalServerFolder + name, 1, 503, u"4"_s);
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_RETRY_NOTE_MS"_s, u"400"_s);
    PodProcess pod(podArguments({u"--collect"_s}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitCode(), 0);
    const QRegularExpression said(u"^waiting to retry 1 photo file, next in ([1-4]) s$"_s,
                                  QRegularExpression::MultilineOption);
    QVERIFY2(said.match(pod.out()).hasMatch(), qPrintable(pod.out()));
    QVERIFY2(pod.out().contains(u"photos: 10 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(m_publisher->requestCount(NormalServerFolder + name), 2);
}

void tst_Collect::fatalErrorFailsTheRun()
{
    // The log cannot be written: the first day ends the run as an unexpected error.
    QVERIFY(QFile::remove(u"pod.log"_s) || !QFile::exists(u"pod.log"_s));
    QVERIFY(QDir().mkdir(u"pod.log"_s));
    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    QVERIFY2(pod.err().contains(u"pod.log could not be created"_s), qPrintable(pod.err()));
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::terminateKeepsUnfinishedForNextRun()
{
    // The large wallpapers and the page of 23 April are slow: the run is stopped in the middle
    // of the harvest, with some photos in and some on their way.
    const QList<QDate> days = SamplePublisher::archiveDays(LastDay);
    for (const QDate& day : days)
        m_publisher->setPathDelayMs(LargeServerFolder + photoName(day), SlowAnswerMs);
    const QString slowPage = SamplePublisher::dayPagePath(QDate(2001, 4, 23));
    m_publisher->setPathDelayMs(slowPage, SlowAnswerMs);
    PodProcess pod(podArguments({u"--collect"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(m_publisher->requestCount(slowPage) > 0, RunTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(NormalPhotoFolder + photoName(QDate(2001, 4, 22))),
                             RunTimeoutMs);

    QVERIFY(pod.signal(SIGTERM));
    // Ended by the signal: the slow page and wallpapers would hold the run for minutes.
    QVERIFY(pod.finish(RunTimeoutMs));
    // The signal was caught: the program ended by itself, reporting an unfinished run.
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    QVERIFY(QFile::exists(QueueFileName));
    QVERIFY(!QFile::exists(u"pod.lock"_s));

    // Nothing half-written: no temporary file left, and every file under a photo's name whole.
    QCOMPARE(leftoverPartFiles(), QStringList());
    int present = 0;
    for (const QDate& day : days) {
        for (const auto& [local, remote] : {std::pair{NormalPhotoFolder, NormalServerFolder},
                                            std::pair{LargePhotoFolder, LargeServerFolder}}) {
            const QString file = local + photoName(day);
            if (!QFile::exists(file))
                continue;
            ++present;
            QVERIFY2(ReadFileBytes(file) == m_publisher->photoBytes(remote + photoName(day)),
                     qPrintable(file));
        }
    }
    // What was not fetched of the days recorded so far is kept for the next run.
    const int recordedBefore = recordedDayCount();
    QCOMPARE(recordedBefore, 3);
    QVERIFY2(pod.out().contains(u"days: 3 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    const QString summary =
        u"photos: %1 fetched, 0 substituted, 0 failed, %2 kept for the next run"_s.arg(present).arg(
            2 * recordedBefore - present);
    QVERIFY2(pod.out().contains(summary), qPrintable(pod.out()));
    // The window's close question is for a person: the run says what it did instead.
    const QString question = MessageText(u"ENU"_s, Msg::StillToFetchMany).mid(3); // after "%1 "
    QVERIFY2(!pod.err().contains(question), qPrintable(pod.err()));

    // The next run, with the server quick again, finishes what was kept and the rest.
    m_publisher->resetFaults();
    PodProcess next(podArguments({u"--collect"_s}));
    QVERIFY(next.finish());
    QCOMPARE(next.exitCode(), 0);
    QVERIFY2(
        next.out().contains(u"photos: %1 fetched, 0 substituted, 0 failed\n"_s.arg(10 - present)),
        qPrintable(next.out()));
    QCOMPARE(recordedDayCount(), 5);
    verifyPhotosComplete(LastDay);
    QVERIFY(!QFile::exists(QueueFileName));
}

void tst_Collect::terminateWhileAskingForTheNextDay_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_Collect::terminateWhileAskingForTheNextDay()
{
    QFETCH(int, signal);
    {
        PodProcess first(podArguments({u"--collect"_s}));
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
    }
    // The server is slow to say whether a newer day is out.
    const QString nextPage = SamplePublisher::dayPagePath(LastDay.addDays(1));
    m_publisher->setPathDelayMs(nextPage, SlowAnswerMs);
    // The first run may have loaded that page ahead already (and found it unpublished).
    const int askedBefore = m_publisher->requestCount(nextPage);
    PodProcess pod(podArguments({u"--collect"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(m_publisher->requestCount(nextPage) > askedBefore, RunTimeoutMs);

    QVERIFY(pod.signal(signal));
    // Ended by the signal: the page would hold the run for minutes.
    QVERIFY(pod.finish(RunTimeoutMs));
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
    QCOMPARE(recordedDayCount(), 5);
}

void tst_Collect::repairFetchesOnlyMissingPhotos()
{
    {
        PodProcess first(podArguments({u"--collect"_s}));
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
    }
    QList<std::pair<QString, QString>> removed = {
        {NormalPhotoFolder, NormalServerFolder + photoName(QDate(2001, 3, 13))},
        {LargePhotoFolder, LargeServerFolder + photoName(QDate(2001, 4, 22))},
        {NormalPhotoFolder, NormalServerFolder + photoName(QDate(2001, 4, 24))},
    };
    QVERIFY(QFile::remove(NormalPhotoFolder + photoName(QDate(2001, 3, 13))));
    QVERIFY(QFile::remove(LargePhotoFolder + photoName(QDate(2001, 4, 22))));
    // An empty file counts as missing too, and so does a photo cut short.
    QVERIFY(QFile::resize(NormalPhotoFolder + photoName(QDate(2001, 4, 24)), 0));
    const QString cut = LargePhotoFolder + photoName(QDate(2001, 4, 23));
    QVERIFY(QFile::resize(cut, QFileInfo(cut).size() / 2));
    removed.append({LargePhotoFolder, LargeServerFolder + photoName(QDate(2001, 4, 23))});

    QHash<QString, int> expected = requestCounts(LastDay);
    for (const auto& [folder, path] : removed)
        ++expected[path];
    const int totalBefore = m_publisher->totalRequests();

    PodProcess repair(podArguments({u"--repair"_s}));
    QVERIFY(repair.finish());
    QCOMPARE(repair.exitCode(), 0);
    QVERIFY2(repair.out().contains(u"repair: 4 photo file(s) missing"_s), qPrintable(repair.out()));
    QVERIFY2(repair.out().contains(u"cut short "_s + cut + u" (2001-04-23)"_s),
             qPrintable(repair.out()));
    QVERIFY2(repair.out().contains(u"photos: 4 fetched, 0 substituted, 0 failed"_s),
             qPrintable(repair.out()));
    QCOMPARE(requestCounts(LastDay), expected);
    QCOMPARE(m_publisher->totalRequests(), totalBefore + 4);
    verifyPhotosComplete(LastDay);
}

void tst_Collect::secondInstanceIsRefused()
{
    // The first copy stays busy with one slow photo.
    const QString slow = NormalServerFolder + photoName(QDate(2001, 3, 13));
    m_publisher->setPathDelayMs(slow, 8000);
    PodProcess first(podArguments({u"--collect"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(first.out().contains(u"  recorded"_s), RunTimeoutMs);

    for (const QString& mode : {u"--collect"_s, u"--repair"_s}) {
        PodProcess second(podArguments({mode}));
        QVERIFY(second.finish());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 2);
        QVERIFY2(second.err().contains(u"Another copy of the program is already using this "
                                       "working folder"_s),
                 qPrintable(second.err()));
        QVERIFY2(!second.out().contains(u"recorded"_s), qPrintable(second.out()));
    }
    QCOMPARE(first.process().state(), QProcess::Running);
    QVERIFY(QFile::exists(u"pod.lock"_s));

    QVERIFY(first.finish());
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(first.out().contains(u"photos: 10 fetched, 0 substituted, 0 failed"_s),
             qPrintable(first.out()));
    QCOMPARE(recordedDayCount(), 5);
    verifyPhotosComplete(LastDay);
}

void tst_Collect::refusedInstanceChangesNothing()
{
    {
        PodProcess first(podArguments({u"--collect"_s}));
        QVERIFY(first.finish());
        QCOMPARE(first.exitCode(), 0);
    }
    QVERIFY(QFile::remove(NormalPhotoFolder + photoName(LastDay)));
    // Another running program holds the folder.
    QLockFile held(u"pod.lock"_s);
    QVERIFY(held.tryLock(0));
    const QStringList before = folderSnapshot();
    const int requestsBefore = m_publisher->totalRequests();

    PodProcess second(podArguments({u"--collect"_s, u"--repair"_s}));
    QVERIFY(second.finish());
    QCOMPARE(second.exitCode(), 2);
    QVERIFY2(second.err().contains(u"Another copy of the program is already using this "
                                   "working folder"_s),
             qPrintable(second.err()));
    QCOMPARE(folderSnapshot(), before);
    QCOMPARE(m_publisher->totalRequests(), requestsBefore);
}

void tst_Collect::lockOfKilledProcessDoesNotBlock()
{
    const QList<QDate> days = SamplePublisher::archiveDays(LastDay);
    for (const QDate& day : days)
        m_publisher->setPathDelayMs(NormalServerFolder + photoName(day), 20000);
    {
        PodProcess killed(podArguments({u"--collect"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(killed.out().contains(u"  recorded"_s), RunTimeoutMs);
        killed.process().kill();
        QVERIFY(killed.finish(10000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    }
    QVERIFY(QFile::exists(u"pod.lock"_s));
    m_publisher->resetFaults();

    // The lock of the dead process is taken over; the repair fetches what the killed run left.
    PodProcess next(podArguments({u"--collect"_s, u"--repair"_s}));
    QVERIFY(next.finish());
    QVERIFY2(!next.err().contains(u"Another copy"_s), qPrintable(next.err()));
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(recordedDayCount(), 5);
    verifyPhotosComplete(LastDay);
}

void tst_Collect::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("from not a date")
        << QStringList{u"--collect"_s, u"--from"_s, u"bogus"_s} << u"--from needs a date"_s;
    QTest::newRow("to not a real day")
        << QStringList{u"--collect"_s, u"--to=2001-02-30"_s} << u"--to needs a date"_s;
    QTest::newRow("from without collect")
        << QStringList{u"--repair"_s, u"--from"_s, u"2001-04-21"_s} << u"go with --collect"_s;
    QTest::newRow("wallpaper without collect") << QStringList{u"--repair"_s, u"--set-wallpaper"_s}
                                               << u"--set-wallpaper goes with --collect"_s;
    QTest::newRow("wallpaper from the window")
        << QStringList{u"--set-wallpaper"_s} << u"--set-wallpaper goes with --collect"_s;
    QTest::newRow("unknown option")
        << QStringList{u"--collect"_s, u"--frm=2001-04-21"_s} << u"frm"_s;
    QTest::newRow("from after to")
        << QStringList{u"--collect"_s, u"--from"_s, u"2001-04-23"_s, u"--to"_s, u"2001-04-21"_s}
        << u"--from 2001-04-23 is later than --to 2001-04-21"_s;
    QTest::newRow("stray argument")
        << QStringList{u"--collect"_s, u"2001-04-21"_s} << u"unexpected argument"_s;
}

void tst_Collect::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    PodProcess pod(podArguments(arguments));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 2);
    QVERIFY2(pod.err().contains(message), qPrintable(pod.err()));
    // Nothing was done.
    QCOMPARE(m_publisher->totalRequests(), 0);
    QCOMPARE(recordedDayCount(), 0);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::killedRunLosesNoPhoto_data()
{
    QTest::addColumn<int>("linesSaved"); // of the saved queue's ten lines, as the kill left it
    QTest::newRow("the whole queue saved") << 10;
    QTest::newRow("killed before six files reached the saved queue") << 4;
}

// A kill -9 after the days are recorded and before their photos are in: the next plain run
// fetches every one of them from the saved queue (and the days the killed run recorded), no
// repair needed, and counts each file it fetched once, as the publisher served it.
void tst_Collect::killedRunLosesNoPhoto()
{
    QFETCH(int, linesSaved);
    const QList<QDate> days = SamplePublisher::archiveDays(LastDay);
    for (const QDate& day : days) {
        m_publisher->setPathDelayMs(NormalServerFolder + photoName(day), 20000);
        m_publisher->setPathDelayMs(LargeServerFolder + photoName(day), 20000);
    }
    PodProcess pod(podArguments({u"--collect"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(pod.out().contains(LastDay.toString(Qt::ISODate) + u"  recorded"_s),
                             RunTimeoutMs);
    // The queue reaches the disk while the program runs.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFileBytes(QueueFileName).count("\r\n"), 10, 10000);
    QVERIFY(pod.signal(SIGKILL));
    QVERIFY(pod.finish(10000));
    QCOMPARE(pod.exitStatus(), QProcess::CrashExit);
    QCOMPARE(recordedDayCount(), 5);
    const QList<QByteArray> saved = ReadFileBytes(QueueFileName).split('\n');
    WriteTextFile(QueueFileName, saved.mid(0, linesSaved).join('\n') + '\n');

    m_publisher->resetFaults();
    const int photosServedBefore = m_publisher->photoRequests();
    PodProcess next(podArguments({u"--collect"_s}));
    QVERIFY(next.finish());
    QCOMPARE(next.exitCode(), 0);
    QCOMPARE(m_publisher->photoRequests() - photosServedBefore, 10);
    QVERIFY2(next.out().contains(u"photos: 10 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(next.out()));
    verifyPhotosComplete(LastDay);
    QVERIFY(!QFile::exists(QueueFileName));
    QCOMPARE(leftoverPartFiles(), QStringList()); // the killed transfers' files are gone too
}

// A photo that fails on every daily run stays one entry, counting its runs; after five it is
// dropped and named once.
void tst_Collect::failingPhotoKeptOnce()
{
    const QString name = photoName(QDate(2001, 4, 22));
    const QString url = u"http://"_s + m_publisher->hostPort() + NormalServerFolder + name;
    m_publisher->setMissingPath(NormalServerFolder + name);
    for (int run = 1; run <= 3; ++run) {
        PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s}));
        QVERIFY(pod.finish());
        QCOMPARE(pod.exitCode(), 1);
        QVERIFY2(pod.out().contains(u"0 substituted, 1 failed"_s), qPrintable(pod.out()));
        QCOMPARE(ReadFileBytes(QueueFileName),
                 (url + u'|' + name + u"|0|%1|\r\n"_s.arg(run)).toUtf8());
    }

    // Five runs failed: the next start drops it with a line; the repair then finds the photo
    // missing and queues it afresh.
    WriteTextFile(QueueFileName, (url + u'|' + name + u"|0|5|\r\n"_s).toUtf8());
    PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.err().count(u"dropped from photo.nqf: "_s + url + u": it has failed in 5 runs"_s),
             1);
    QCOMPARE(ReadFileBytes(QueueFileName), (url + u'|' + name + u"|0|1|\r\n"_s).toUtf8());
}

// Past 65,535 entries every report still reaches its own entry, so the run ends.
void tst_Collect::queueOf70000NotFoundEnds()
{
    constexpr int Total = 70000;
    QByteArray lines;
    for (int i = 0; i < Total; ++i) {
        const QByteArray name = "20010421_gone" + QByteArray::number(i) + ".jpg";
        lines += "http://" + m_publisher->hostPort().toUtf8() + NormalServerFolder.toUtf8() + name +
                 '|' + name + "|0|\r\n";
        // Two causes by turns, each ending its file at the first answer, so that no run of one
        // cause pauses the downloads.
        if (i % 2 == 1)
            m_publisher->setTransientErrors(NormalServerFolder + QString::fromUtf8(name), 1, 429,
                                            u"3600"_s);
    }
    WriteTextFile(QueueFileName, lines);
    PodProcess pod(podArguments({u"--repair"_s}));
    QVERIFY(pod.finish(240000));
    QCOMPARE(pod.exitCode(), 1);
    QVERIFY2(pod.out().contains(u"photos: 0 fetched, 0 substituted, 70000 failed"_s),
             qPrintable(pod.out()));
    const QByteArray kept = ReadFileBytes(QueueFileName);
    QCOMPARE(kept.count("\r\n"), Total);
    QCOMPARE(kept.count("|0|1|\r\n"), Total);
    QCOMPARE(m_publisher->totalRequests(), Total);
}

void tst_Collect::dayWithoutPhotoIsNamed()
{
    const QDate day(2001, 4, 22);
    SampleDay texts = SamplePublisher::dayFor(day);
    texts.photoFileName.clear();
    m_publisher->setPageTexts(day, texts);
    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QVERIFY2(pod.out().contains(u"days: 5 recorded"_s), qPrintable(pod.out()));
    QVERIFY2(pod.errHasLine(u"no photo: 2001-04-22"_s, u"no photo link"_s), qPrintable(pod.err()));
    QCOMPARE(pod.err().count(u"no photo:"_s), 1);
}

void tst_Collect::publisherHostForms_data()
{
    QTest::addColumn<QString>("host"); // %1: the publisher's port
    QTest::addColumn<bool>("port80");  // the publisher listens on port 80
    QTest::newRow("upper case") << u"LOCALHOST:%1"_s << false;
    QTest::newRow("trailing dot") << u"127.0.0.1.:%1"_s << false;
    QTest::newRow("upper case, trailing dot") << u"LocalHost.:%1"_s << false;
    QTest::newRow("default port written out") << u"localhost:80"_s << true;
}

void tst_Collect::publisherHostForms()
{
    QFETCH(QString, host);
    QFETCH(bool, port80);
    std::unique_ptr<SamplePublisher> onPort80; // serves the same archive
    if (port80) {
        onPort80 = std::make_unique<SamplePublisher>(LastDay);
        if (!onPort80->start(80))
            QSKIP("port 80 cannot be listened on here");
        m_publisher = onPort80.get();
    }
    PodProcess pod({u"--collect"_s, u"--publisher-host"_s, host.arg(m_publisher->port())});
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == 0, qPrintable(pod.err()));
    QVERIFY2(pod.out().contains(u"days: 5 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    QVERIFY2(pod.out().contains(u"photos: 10 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(pod.out()));
    verifyPhotosComplete(LastDay);
}

void tst_Collect::badPublisherHost_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("host"); // %1: the publisher's port
    QTest::newRow("empty") << false << QString();
    QTest::newRow("with a scheme") << false << u"http://127.0.0.1:%1"_s;
    QTest::newRow("with a path") << false << u"127.0.0.1:%1/pod"_s;
    QTest::newRow("port too large") << false << u"127.0.0.1:99999"_s;
    QTest::newRow("port not a number") << false << u"127.0.0.1:pod"_s;
    QTest::newRow("window: with a scheme") << true << u"http://127.0.0.1:%1"_s;
    QTest::newRow("window: port not a number") << true << u"127.0.0.1:"_s;
}

void tst_Collect::badPublisherHost()
{
    QFETCH(bool, window);
    QFETCH(QString, host);
    QStringList arguments{u"--publisher-host"_s, host.arg(m_publisher->port())};
    if (!window)
        arguments.prepend(u"--collect"_s);
    PodProcess pod(arguments);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 2);
    QVERIFY2(pod.errHasLine(u"pod: --publisher-host needs a web host"_s, QString()),
             qPrintable(pod.err()));
    QCOMPARE(m_publisher->totalRequests(), 0);
    QCOMPARE(recordedDayCount(), 0);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::nextLinkLeavesTheSite_data()
{
    QTest::addColumn<QString>("href"); // %1: the other server, %2: the publisher
    const QString dayPage = SamplePublisher::dayPagePath(QDate(2001, 4, 23));
    QTest::newRow("another port") << u"http://%1"_s + dayPage;
    QTest::newRow("the day-page address in another address's query")
        << u"http://%1/go?to=http://%2"_s + dayPage;
}

void tst_Collect::nextLinkLeavesTheSite()
{
    QFETCH(QString, href);
    SamplePublisher other(LastDay);
    QVERIFY(other.start());
    const QString next = href.arg(other.hostPort(), m_publisher->hostPort());
    m_publisher->setNextLinkHref(QDate(2001, 4, 22), next);

    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    QVERIFY2(pod.out().contains(u"days: 3 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(other.totalRequests(), 0);
    QVERIFY2(pod.errHasLine(u"failed:"_s, MessageText(u"ENU"_s, Msg::PageOffSite) + u' ' + next),
             qPrintable(pod.err()));
    QCOMPARE(m_publisher->requestCount(SamplePublisher::dayPagePath(LastDay)), 0);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::pageThatNeverFinishes_data()
{
    QTest::addColumn<bool>("drips");
    QTest::newRow("never answers") << false;
    QTest::newRow("body stops half-way") << true;
}

void tst_Collect::pageThatNeverFinishes()
{
    QFETCH(bool, drips);
    const QString page = SamplePublisher::dayPagePath(QDate(2001, 4, 23));
    if (drips)
        m_publisher->setDripMs(page, 600000);
    else
        m_publisher->setPathDelayMs(page, 600000);
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_PAGE_TIME_LIMIT_MS"_s, u"1000"_s);
    setup.variables.insert(u"POD_PAGE_RETRY_PAUSE_MS"_s, u"100"_s);

    PodProcess pod(podArguments({u"--collect"_s}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    // Loaded, then three times again, then the run gives up naming the page and the cause; the
    // page is a day not collected.
    QCOMPARE(m_publisher->requestCount(page), 4);
    QVERIFY2(pod.errHasLine(u"failed:"_s, page), qPrintable(pod.err()));
    QVERIFY2(pod.errHasLine(u"failed:"_s, MessageText(u"ENU"_s, Msg::CauseTimedOut)),
             qPrintable(pod.err()));
    QVERIFY2(pod.out().contains(u"days: 3 recorded, 0 already recorded, 1 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(m_publisher->requestCount(SamplePublisher::dayPagePath(LastDay)), 0);
}

void tst_Collect::unreachablePublisherIsAFailure()
{
    const QString page = DayPageUrl(FirstArchiveDay, m_publisher->hostPort());
    const QStringList arguments = podArguments({u"--collect"_s});
    m_publisher->stop();
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_PAGE_RETRY_PAUSE_MS"_s, u"100"_s);
    PodProcess pod(arguments, setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitCode(), 1);
    // Counted and named with its cause; nothing but the run's own lines.
    QVERIFY2(pod.out().contains(u"days: 0 recorded, 0 already recorded, 1 failed\n"_s),
             qPrintable(pod.out()));
    const QString cause = MessageText(u"ENU"_s, Msg::PublisherUnreachable)
                              .replace(u"%1"_s, MessageText(u"ENU"_s, Msg::CauseConnectionRefused));
    QVERIFY2(pod.errHasLine(u"failed:"_s, cause + u' ' + page), qPrintable(pod.err()));
    for (const QString& line : pod.err().split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(MessageText(u"ENU"_s, Msg::ErrorCaption) + u": "_s) ||
                     line.startsWith(u"failed: "_s),
                 qPrintable(pod.err()));
}

void tst_Collect::impossiblePageDate()
{
    const QDate apr22(2001, 4, 22);
    const QDate ahead = QDate::currentDate().addYears(10);
    const QString claimed =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(ahead, u"dddd, MMMM d, yyyy"_s);
    m_publisher->setDateText(apr22, claimed);
    {
        PodProcess pod(podArguments({u"--collect"_s, u"--to"_s, u"2001-04-22"_s}));
        QVERIFY(pod.finish());
        QCOMPARE(pod.exitCode(), 0);
        QVERIFY2(pod.out().contains(u"2001-04-22  recorded\n"_s), qPrintable(pod.out()));
        const QString note =
            claimed + u' ' + MessageText(u"ENU"_s, Msg::PageDateMismatch) + u"2001-04-22"_s;
        QVERIFY2(pod.errHasLine(u"2001-04-22  "_s, note), qPrintable(pod.err()));
        QVERIFY(QString::fromUtf8(ReadFileBytes(u"pod.log"_s)).contains(note + u"  "_s));
    }
    QVERIFY(IsDateRecorded(apr22));
    QVERIFY(!IsDateRecorded(ahead));

    // A row from the future already in the store does not hide the days still to come.
    {
        StoreConnection connection;
        connection.open();
        InsertDay(connection, {u"t"_s, {}, {}, {}, {}, {}, {}, u"future.jpg"_s}, ahead);
    }
    PodProcess next(podArguments({u"--collect"_s}));
    QVERIFY(next.finish());
    QCOMPARE(next.exitCode(), 0);
    QVERIFY2(next.out().contains(u"days: 2 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(next.out()));
    QVERIFY(IsDateRecorded(LastDay));
}

void tst_Collect::unreadableLockFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");   // pod.lock is a folder: the lock cannot be written
    QTest::addColumn<bool>("readOnly"); // the working folder cannot be written
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("garbage") << QByteArray("\x00\xff\x13 not a lock\n\n", 17) << false << false;
    // A file copied from a folder where the program ran: the process it names runs, but it
    // does not hold the lock.
    QTest::newRow("naming a running process")
        << QByteArray::number(QCoreApplication::applicationPid()) + "\npod\n" +
               QSysInfo::machineHostName().toUtf8() + '\n'
        << false << false;
    QTest::newRow("a folder in its place") << QByteArray() << true << false;
    QTest::newRow("working folder read-only") << QByteArray() << false << true;
}

void tst_Collect::unreadableLockFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    QFETCH(bool, readOnly);
    if (readOnly && ::geteuid() == 0)
        QSKIP("every folder can be written as root");
    if (folder)
        QVERIFY(QDir().mkdir(u"pod.lock"_s));
    else if (!readOnly)
        WriteTextFile(u"pod.lock"_s, content);
    const QFile::Permissions permissions = QFile::permissions(u"."_s);
    if (readOnly)
        QVERIFY(QFile::setPermissions(u"."_s, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] { QFile::setPermissions(u"."_s, permissions); });

    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(!pod.err().contains(u"Another copy"_s), qPrintable(pod.err()));
    if (folder || readOnly) {
        QCOMPARE(pod.exitCode(), 2);
        QVERIFY2(pod.err().contains(MessageText(u"ENU"_s, Msg::LockFileNotWritable)),
                 qPrintable(pod.err()));
        QCOMPARE(m_publisher->totalRequests(), 0);
        return;
    }
    QVERIFY2(pod.exitCode() == 0, qPrintable(pod.err()));
    QCOMPARE(recordedDayCount(), 5);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::unusableStore_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("not a database") << u"garbage"_s;
    QTest::newRow("empty") << u"empty"_s;
    QTest::newRow("truncated") << u"truncated"_s;
    QTest::newRow("locked by another program") << u"locked"_s;
}

void tst_Collect::unusableStore()
{
    QFETCH(QString, fault);
    // Unfinished downloads of an earlier run are kept through a failed start.
    const QByteArray queue = "http://127.0.0.1/pod/pictures/normal/a.jpg\r\n";
    WriteTextFile(QueueFileName, queue);
    std::unique_ptr<StoreConnection> holder;
    if (fault == u"garbage"_s) {
        WriteTextFile(u"pod.mdb"_s, QByteArray(3000, 'x'));
    } else if (fault == u"empty"_s) {
        WriteTextFile(u"pod.mdb"_s, QByteArray());
    } else if (fault == u"truncated"_s) {
        {
            StoreConnection connection;
            connection.open();
            for (const QDate& day : SamplePublisher::archiveDays(LastDay))
                InsertDay(connection, {u"t"_s, {}, {}, {}, {}, {}, {}, u"p.jpg"_s}, day);
        }
        QVERIFY(QFile::resize(u"pod.mdb"_s, 1024));
    } else {
        holder = std::make_unique<StoreConnection>();
        holder->open();
        QSqlQuery query(holder->database());
        QVERIFY(query.exec(u"BEGIN EXCLUSIVE"_s));
    }

    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 2);
    const QStringList lines = pod.err().split(u'\n', Qt::SkipEmptyParts);
    const QString message = MessageText(u"ENU"_s, Msg::StoreUnusable);
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [&](const QString& l) { return l.contains(message); }),
             1);
    QVERIFY2(!pod.err().contains(MessageText(u"ENU"_s, Msg::UnexpectedError)),
             qPrintable(pod.err()));
    QCOMPARE(ReadFileBytes(QueueFileName), queue);
    QCOMPARE(m_publisher->totalRequests(), 0);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::signalInTheFirstMoments_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_Collect::signalInTheFirstMoments()
{
    QFETCH(int, signal);
    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.process().waitForStarted());
    // The moment the program catches the signal, long before its browser is ready.
    const QString status = u"/proc/%1/status"_s.arg(pod.process().processId());
    const quint64 bit = quint64(1) << (signal - 1);
    auto catches = [&] {
        const QByteArray text = ReadFileBytes(status);
        const qsizetype at = text.indexOf("SigCgt:");
        return at >= 0 && (text.mid(at + 7, 17).trimmed().toULongLong(nullptr, 16) & bit) != 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(catches(), 10000);
    QVERIFY(pod.signal(signal));
    QVERIFY(pod.finish(30000));
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

void tst_Collect::setsTheNewestDaysWallpaper()
{
    // The desktop's tool, a fake that records its arguments; no session bus, so no portal.
    QTemporaryDir tools;
    const QString log = tools.filePath(u"calls.log"_s);
    WriteTextFile(tools.filePath(u"gsettings"_s),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                      QFile::encodeName(log) + "\"\n");
    QFile::setPermissions(tools.filePath(u"gsettings"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PodProcess::Setup setup;
    setup.variables.insert(u"PATH"_s, tools.path() + u':' + qEnvironmentVariable("PATH"));
    setup.variables.insert(u"XDG_CURRENT_DESKTOP"_s, u"MATE"_s);
    setup.variables.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
                           u"unix:path="_s + tools.filePath(u"none"_s));

    PodProcess first(podArguments({u"--collect"_s, u"--set-wallpaper"_s}), setup);
    QVERIFY(first.finish());
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(
        first.out().contains(u"wallpaper: "_s + MessageText(u"ENU"_s, Msg::WallpaperSet) + u'\n'),
        qPrintable(first.out() + first.err()));
    const QString large = QDir::current().absoluteFilePath(LargePhotoFolder + photoName(LastDay));
    // gsettings reads the value as a GVariant string.
    const QByteArray call =
        "set\norg.mate.background\npicture-filename\n'" + large.toUtf8() + "'\n";
    QCOMPARE(ReadFileBytes(log), call);

    // A run that records nothing new leaves the wallpaper alone.
    PodProcess second(podArguments({u"--collect"_s, u"--set-wallpaper"_s}), setup);
    QVERIFY(second.finish());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(second.out().contains(u"wallpaper: no new day"_s), qPrintable(second.out()));
    QCOMPARE(ReadFileBytes(log), call);
}

// A day page answered with something the browser does not finish as a page: a failed load
// with its cause, reloaded a bounded number of times, then the run ends by itself. The same
// with one page at a time and with pages loaded ahead.
void tst_Collect::dayPageThatIsNoPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("cause"); // a message number, or the text itself

    using F = SamplePublisher::PageFault;
    const QString file = QString::number(Msg::CauseSentFile);
    const QString nothing = QString::number(Msg::CauseNoContent);
    const QString tooLarge = QString::number(Msg::CausePageTooLarge);
    for (const int pages : {1, 4}) {
        const QByteArray suffix = pages == 1 ? " one at a time" : " pages ahead";
        QTest::newRow(QByteArray("attachment" + suffix).constData())
            << int(F::Attachment) << 0 << pages << file;
        QTest::newRow(QByteArray("octet-stream" + suffix).constData())
            << int(F::OctetStream) << 0 << pages << file;
        QTest::newRow(QByteArray("204" + suffix).constData())
            << int(F::NoContent) << 0 << pages << nothing;
        QTest::newRow(QByteArray("nested" + suffix).constData())
            << int(F::DeepNesting) << 0 << pages << tooLarge;
    }
    QTest::newRow("401") << int(F::Status) << 401 << 1 << u"HTTP 401 Unauthorized"_s;
    QTest::newRow("403 pages ahead") << int(F::Status) << 403 << 4 << u"HTTP 403 Forbidden"_s;
}

void tst_Collect::dayPageThatIsNoPage()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(int, pages);
    QFETCH(QString, cause);
    if (const int number = cause.toInt())
        cause = MessageText(u"ENU"_s, number);
    cause.replace(u"%1"_s, QString::number(PageSnapshot::MaxSnapshotChars >> 20));

    // Five days before the faulty one, so that pages are loaded ahead by then.
    const QDate faulty(2001, 4, 25);
    m_publisher->setLastDay(QDate(2001, 4, 28));
    SamplePublisher::PageFault fault;
    fault.kind = SamplePublisher::PageFault::Kind(kind);
    fault.status = status;
    const QString page = SamplePublisher::dayPagePath(faulty);
    m_publisher->setPageFault(page, fault);
    QTemporaryDir home;
    PodProcess::Setup setup;
    setup.variables.insert(u"HOME"_s, home.path());
    setup.variables.insert(u"POD_PAGE_TIME_LIMIT_MS"_s, u"20000"_s);
    setup.variables.insert(u"POD_PAGE_RETRY_PAUSE_MS"_s, u"100"_s);

    PodProcess pod(podArguments({u"--collect"_s, u"--pages"_s, QString::number(pages)}), setup);
    // The memory of the program and its browser processes, all through the run.
    qint64 peakKb = 0;
    const QDeadlineTimer runEnd(RunTimeoutMs);
    while (!pod.process().waitForFinished(100) && !runEnd.hasExpired())
        peakKb = qMax(peakKb, treeResidentKb(pod.process().processId()));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == 1, qPrintable(pod.out() + pod.err()));
    // The days before it are in; the faulty one was loaded and reloaded three times, then the
    // run stopped there, naming the page and the cause.
    QVERIFY2(pod.out().contains(u"days: 5 recorded, 0 already recorded, 1 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(recordedDayCount(), 5);
    QCOMPARE(m_publisher->requestCount(page), 4);
    QVERIFY2(pod.errHasLine(u"failed:"_s, page), qPrintable(pod.err()));
    QVERIFY2(pod.errHasLine(u"failed:"_s, MessageText(u"ENU"_s, Msg::CauseHead) + cause),
             qPrintable(pod.err()));
    QVERIFY(!QFile::exists(u"pod.lock"_s));
    // A file the publisher sent is saved nowhere.
    QDirIterator saved(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (saved.hasNext()) {
        const QString name = saved.next();
        QVERIFY2(!name.contains(u"day.html"_s) && !name.contains(u"PhotoOfTheDay"_s),
                 qPrintable(name));
    }
    QVERIFY(!QFile::exists(u"day.html"_s));
    qInfo("peak memory of pod and its browser processes: %lld MB", peakKb / 1024);
    QVERIFY2(peakKb < 1024 * 1024, qPrintable(QString::number(peakKb / 1024) + u" MB"_s));
}

// The browser's renderers die (killed) while the day in hand loads and the days after it wait,
// loaded ahead, to be read: each is a failed load of a page made anew, loaded again, and the run
// goes on to its end.
void tst_Collect::rendererKilledDuringTheRun()
{
    m_publisher->setLastDay(QDate(2001, 4, 28));
    const QString slow = SamplePublisher::dayPagePath(QDate(2001, 4, 24));
    const QString ahead = SamplePublisher::dayPagePath(QDate(2001, 4, 27));
    m_publisher->setPathDelayMs(slow, 4000);
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_PAGE_RETRY_PAUSE_MS"_s, u"100"_s);
    PodProcess pod(podArguments({u"--collect"_s, u"--pages"_s, u"4"_s}), setup);
    QVERIFY(QTest::qWaitFor([&] { return m_publisher->requestCount(ahead) > 0; }, RunTimeoutMs));
    // The pages ahead have a moment to arrive while the slow one is still on its way.
    QTest::qWait(1000);
    QCOMPARE(m_publisher->requestCount(slow), 1);
    const QList<qint64> renderers = rendererPids(pod.process().processId());
    QVERIFY(!renderers.isEmpty());
    for (const qint64 pid : renderers)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == 0, qPrintable(pod.out() + pod.err()));
    QCOMPARE(recordedDayCount(), 9);
    QVERIFY(m_publisher->requestCount(ahead) >= 2);
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

// A publisher that takes requests and never answers them, with pages given an hour: the run
// stands still, and after the no-progress limit it ends, naming what it waited for. Either while
// it harvests (nothing answers) or while it waits for the photos (one photo never comes).
void tst_Collect::runThatStandsStillEndsItself_data()
{
    QTest::addColumn<bool>("pages");
    QTest::newRow("day page") << true;
    QTest::newRow("photo") << false;
}

void tst_Collect::runThatStandsStillEndsItself()
{
    QFETCH(bool, pages);
    const QDate day(2001, 4, 21);
    if (pages)
        m_publisher->setDelayMs(600000);
    else
        m_publisher->setPathDelayMs(NormalServerFolder + photoName(day), 600000);
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_PAGE_TIME_LIMIT_MS"_s, u"3600000"_s);
    setup.variables.insert(u"POD_NO_PROGRESS_LIMIT_MS"_s, u"3000"_s);
    PodProcess pod(podArguments({u"--collect"_s, u"--from"_s, day.toString(Qt::ISODate), u"--to"_s,
                                 day.toString(Qt::ISODate)}),
                   setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QCOMPARE(pod.exitCode(), 1);
    const QString waitingFor = pages ? MessageText(u"ENU"_s, Msg::WaitingForPage)
                                           .arg(DayPageUrl(day, m_publisher->hostPort()))
                                     : MessageText(u"ENU"_s, Msg::WaitingForPhotosOne).arg(1);
    QVERIFY2(pod.errHasLine(u"failed: "_s, waitingFor), qPrintable(pod.err()));
    QVERIFY2(pod.out().contains(pages ? u"days: 0 recorded, 0 already recorded, 1 failed\n"_s
                                      : u"days: 1 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

// The computer's clock set (libfaketime) to one moment, 11:00 UTC on 11 March 2026, seen from
// the far west (UTC-12, where it is still the 10th) and the far east (UTC+14, already the
// 12th): the publisher may have any day that has begun somewhere on Earth, the 12th, wherever
// the computer is; a page dated the 13th is refused naming the rule and the dates.
void tst_Collect::clockAndThePublisher_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("localTime");
    QTest::addColumn<QDate>("publisherNewest");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("days");
    const QDate mar12(2026, 3, 12);
    const QDate mar13(2026, 3, 13);
    QTest::newRow("west, the newest day on Earth")
        << u"Etc/GMT+12"_s << u"2026-03-10 23:00:00"_s << mar12 << 0
        << u"days: 3 recorded, 0 already recorded, 0 failed"_s;
    QTest::newRow("west, a day begun nowhere")
        << u"Etc/GMT+12"_s << u"2026-03-10 23:00:00"_s << mar13 << 1
        << u"days: 3 recorded, 0 already recorded, 1 failed"_s;
    QTest::newRow("east, a day begun nowhere")
        << u"Etc/GMT-14"_s << u"2026-03-12 01:00:00"_s << mar13 << 1
        << u"days: 3 recorded, 0 already recorded, 1 failed"_s;
}

void tst_Collect::clockAndThePublisher()
{
    QFETCH(QString, zone);
    QFETCH(QString, localTime);
    QFETCH(QDate, publisherNewest);
    QFETCH(int, exitCode);
    QFETCH(QString, days);
    const QString faketime = u"/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"_s;
    if (!QFile::exists(faketime))
        QSKIP("needs libfaketime");
    m_publisher->setLastDay(publisherNewest);
    {
        StoreConnection connection;
        connection.open();
        InsertDay(connection, {u"t"_s, {}, {}, {}, {}, {}, {}, u"x.jpg"_s}, QDate(2026, 3, 9));
    }
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_PAGE_RETRY_PAUSE_MS"_s, u"100"_s);
    setup.variables.insert(u"TZ"_s, zone);
    setup.variables.insert(u"LD_PRELOAD"_s, faketime);
    setup.variables.insert(u"FAKETIME"_s, u'@' + localTime);
    // Timers and time limits keep the real steady clock.
    setup.variables.insert(u"FAKETIME_DONT_FAKE_MONOTONIC"_s, u"1"_s);
    PodProcess pod(podArguments({u"--collect"_s}), setup);
    // The library slows the program's start and end down.
    QVERIFY(pod.finish(3 * RunTimeoutMs));
    QVERIFY2(pod.result() == exitCode, qPrintable(pod.out() + pod.err()));
    QVERIFY2(pod.out().contains(days + u'\n'), qPrintable(pod.out() + pod.err()));
    for (const QDate& day : {QDate(2026, 3, 10), QDate(2026, 3, 11), QDate(2026, 3, 12)})
        QVERIFY(IsDateRecorded(day));
    QVERIFY(!IsDateRecorded(QDate(2026, 3, 13)));
    if (publisherNewest > QDate(2026, 3, 12)) {
        const QString rule = MessageText(u"ENU"_s, Msg::CauseDatedBeforeItsDay)
                                 .arg(u"2026-03-13"_s, u"2026-03-12"_s);
        QVERIFY2(pod.errHasLine(u"failed:"_s, rule), qPrintable(pod.err()));
    }
}

// Day pages that would keep `pod --collect` where it is, one page at a time and with pages
// loaded ahead: a page that refreshes itself is asked for once and read as it came; a next-day
// link back to the day before ends the run with its cause and exit 1. Nothing is fetched twice.
void tst_Collect::pagesThatGoNowhere_data()
{
    QTest::addColumn<bool>("back"); // the next-day link goes back, else the page refreshes
    QTest::addColumn<QString>("pages");
    QTest::newRow("refresh, one at a time") << false << u"1"_s;
    QTest::newRow("refresh, pages ahead") << false << u"4"_s;
    QTest::newRow("link back, one at a time") << true << u"1"_s;
    QTest::newRow("link back, pages ahead") << true << u"4"_s;
}

void tst_Collect::pagesThatGoNowhere()
{
    QFETCH(bool, back);
    QFETCH(QString, pages);
    // 13 March and 21 to 29 April: the fault on the 28th, past the days read one by one.
    const QDate last(2001, 4, 29);
    const QDate day(2001, 4, 28);
    const QDate before(2001, 4, 27);
    m_publisher->setLastDay(last);
    if (back) {
        m_publisher->setNextLinkHref(day, SamplePublisher::dayPagePath(before));
    } else {
        SamplePublisher::PageFault refresh;
        refresh.kind = SamplePublisher::PageFault::Refresh;
        m_publisher->setPageFault(SamplePublisher::dayPagePath(day), refresh);
    }
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_NO_PROGRESS_LIMIT_MS"_s, u"20000"_s);
    PodProcess pod(podArguments({u"--collect"_s, u"--pages"_s, pages}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == (back ? 1 : 0), qPrintable(pod.out() + pod.err()));
    const QList<QDate> days = SamplePublisher::archiveDays(last);
    const qsizetype read = back ? days.indexOf(day) + 1 : days.size();
    QVERIFY2(pod.out().contains(u"days: %1 recorded, 0 already recorded, 0 failed\n"_s.arg(read)),
             qPrintable(pod.out()));
    for (qsizetype i = 0; i < read; ++i) {
        const QString page = SamplePublisher::dayPagePath(days.at(i));
        QVERIFY2(m_publisher->requestCount(page) == 1, qPrintable(page));
        QVERIFY(m_publisher->requestCount(NormalServerFolder + photoName(days.at(i))) <= 1);
    }
    if (back) {
        const QString cause =
            MessageText(u"ENU"_s, Msg::PageLinksBack).arg(u"2001-04-28"_s, u"2001-04-27"_s);
        QVERIFY2(pod.errHasLine(u"failed:"_s, cause), qPrintable(pod.err()));
        QVERIFY(!IsDateRecorded(last));
    }
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

// Day pages the publisher answers with a redirect. Sent on to their own canonical address
// (every page, by 301, 302 or 308), they are read there: every day is recorded, each at the
// cost of one request for its page and one for the redirect. Sent on to another day's page,
// off the publisher's host, or round in a loop, the run stops naming what happened.
void tst_Collect::pagesThatAreRedirected_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("pages");
    QTest::newRow("canonical address, 301, one at a time") << u"canonical"_s << 301 << u"1"_s;
    QTest::newRow("canonical address, 302, pages ahead") << u"canonical"_s << 302 << u"4"_s;
    QTest::newRow("canonical address, 308, one at a time") << u"canonical"_s << 308 << u"1"_s;
    QTest::newRow("another day, one at a time") << u"other day"_s << 302 << u"1"_s;
    QTest::newRow("another day, pages ahead") << u"other day"_s << 307 << u"4"_s;
    QTest::newRow("another host") << u"other host"_s << 302 << u"1"_s;
    QTest::newRow("a loop") << u"loop"_s << 302 << u"1"_s;
}

void tst_Collect::pagesThatAreRedirected()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, pages);
    // 13 March and 21 to 28 April: the faulty day is the sixth, past the days read one by one.
    const QDate last(2001, 4, 28);
    const QDate faulty(2001, 4, 25);
    const QDate target(2001, 4, 27);
    m_publisher->setLastDay(last);
    const QString host = m_publisher->hostPort();
    const QString page = SamplePublisher::dayPagePath(faulty);
    const QString script = page.section(u'?', 0, 0);
    SamplePublisher::PageFault redirect;
    redirect.kind = SamplePublisher::PageFault::Redirect;
    redirect.status = status;
    if (fault == u"canonical"_s)
        m_publisher->setPageFault(script, redirect);
    else if (fault == u"other day"_s)
        redirect.location = SamplePublisher::dayPagePath(target);
    else if (fault == u"other host"_s)
        redirect.location = u"http://localhost:"_s + QString::number(m_publisher->port()) + page;
    else
        redirect.location = page;
    if (fault != u"canonical"_s)
        m_publisher->setPageFault(page, redirect);

    PodProcess::Setup setup;
    setup.variables.insert(u"POD_PAGE_RETRY_PAUSE_MS"_s, u"100"_s);
    PodProcess pod(podArguments({u"--collect"_s, u"--pages"_s, pages}), setup);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    const QList<QDate> days = SamplePublisher::archiveDays(last);
    if (fault == u"canonical"_s) {
        QVERIFY2(pod.exitCode() == 0, qPrintable(pod.out() + pod.err()));
        QCOMPARE(recordedDayCount(), days.size());
        for (const QDate& day : days) {
            const QString asked = SamplePublisher::dayPagePath(day);
            QVERIFY2(m_publisher->requestCount(asked) == 1, qPrintable(asked));
            QVERIFY2(m_publisher->requestCount(asked + u'&' + SamplePublisher::canonicalParam()) ==
                         1,
                     qPrintable(asked));
        }
        // One request per day page and one per redirect (pages loaded ahead also ask for
        // days past the archive's end).
        if (pages == u"1"_s)
            QCOMPARE(m_publisher->requestCount(script), 2 * int(days.size()));
        verifyPhotosComplete(last);
        return;
    }
    QVERIFY2(pod.exitCode() == 1, qPrintable(pod.out() + pod.err()));
    // The days before the faulty one are in; it is not.
    QCOMPARE(recordedDayCount(), int(days.indexOf(faulty)));
    QVERIFY(!IsDateRecorded(faulty));
    QVERIFY(!IsDateRecorded(target));
    if (fault == u"other day"_s) {
        const QString named = MessageText(u"ENU"_s, Msg::PageRedirectedToOtherDay)
                                  .arg(DayPageUrl(faulty, host), DayPageUrl(target, host));
        QVERIFY2(pod.errHasLine(u"failed:"_s, named), qPrintable(pod.err()));
        QCOMPARE(m_publisher->requestCount(page), 1);
    } else if (fault == u"other host"_s) {
        QVERIFY2(pod.errHasLine(u"failed:"_s, redirect.location), qPrintable(pod.err()));
        QCOMPARE(m_publisher->requestCount(page), 1);
    } else {
        // Four loads, each followed ten times and refused the eleventh, then given up.
        QCOMPARE(m_publisher->requestCount(page), 4 * 11);
        const QString cause = MessageText(u"ENU"_s, Msg::CauseTooManyRedirects).arg(10);
        QVERIFY2(pod.errHasLine(u"failed:"_s, cause), qPrintable(pod.err()));
    }
    QVERIFY(!QFile::exists(u"pod.lock"_s));
}

// The run stopped (SIGSTOP to it and its browser processes, as Ctrl-Z does) for longer than the
// no-progress limit and the page limit, then continued: the time it was held counts toward
// neither, and the run goes on to its end. Held while it harvests, or while it waits for a
// photo that is on its way.
void tst_Collect::runHeldAndContinued_data()
{
    QTest::addColumn<bool>("pages");
    QTest::newRow("while harvesting") << true;
    QTest::newRow("while waiting for a photo") << false;
}

void tst_Collect::runHeldAndContinued()
{
    QFETCH(bool, pages);
    const QString slowPhoto = NormalServerFolder + photoName(LastDay);
    const QString watched = pages ? SamplePublisher::dayPagePath(QDate(2001, 4, 22)) : slowPhoto;
    // The photo comes about a second after the run continues: within the limit only when the
    // time it was held does not count.
    constexpr int HeldMs = 7000;
    if (pages)
        m_publisher->setPageDelayMs(300);
    else
        m_publisher->setPathDelayMs(slowPhoto, HeldMs + 3500);
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_NO_PROGRESS_LIMIT_MS"_s, u"3000"_s);
    setup.variables.insert(u"POD_PAGE_TIME_LIMIT_MS"_s, u"3000"_s);
    PodProcess pod(podArguments({u"--collect"_s}), setup);
    QVERIFY(QTest::qWaitFor([&] { return m_publisher->requestCount(watched) > 0; }, RunTimeoutMs));
    // Past the harvest's end, and past the other photos (whose bytes would count as progress
    // for a moment more): the run waits for the one photo.
    if (!pages)
        QVERIFY(pod.printed(LastDay.toString(Qt::ISODate), RunTimeoutMs));
    QTest::qWait(pages ? 500 : 2000);
    const QList<qint64> tree = processTree(pod.process().processId());
    signalTree(tree, SIGSTOP);
    auto resume = qScopeGuard([&] { signalTree(tree, SIGCONT); });
    QTest::qWait(HeldMs);
    resume.dismiss();
    signalTree(tree, SIGCONT);
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == 0, qPrintable(pod.out() + pod.err()));
    QCOMPARE(recordedDayCount(), 5);
    verifyPhotosComplete(LastDay);
}

// A photo (the large wallpaper, 73 KB) sent without a length at 2 KB/s, far below the least
// pace: the bytes that come are no progress, and neither are the download displays changing
// meanwhile. The run ends after the no-progress limit (12 s, past the manager's ten-second
// wake-up), naming the photo it waited for, well before the photo would have been in.
void tst_Collect::tricklingPhotoIsNoProgress()
{
    const QString name = photoName(QDate(2001, 4, 22));
    const QString path = LargeServerFolder + name;
    SamplePublisher::PhotoFault trickle;
    trickle.kind = SamplePublisher::PhotoFault::Trickle;
    trickle.withLength = false;
    trickle.bytesPerSecond = 2048;
    trickle.count = 100;
    m_publisher->setPhotoFault(path, trickle);
    const qint64 trickleMs = m_publisher->photoBytes(path).size() * 1000 / 2048;
    constexpr int LimitMs = 12000;
    QVERIFY2(trickleMs > 2 * LimitMs, qPrintable(QString::number(trickleMs)));
    PodProcess::Setup setup;
    setup.variables.insert(u"POD_NO_PROGRESS_LIMIT_MS"_s, QString::number(LimitMs));
    QElapsedTimer clock;
    clock.start();
    PodProcess pod(podArguments({u"--collect"_s}), setup);
    QVERIFY(pod.finish());
    const qint64 tookMs = clock.elapsed();
    QCOMPARE(pod.exitStatus(), QProcess::NormalExit);
    QVERIFY2(pod.exitCode() == 1, qPrintable(pod.out() + pod.err()));
    const QString waitingFor = MessageText(u"ENU"_s, Msg::WaitingForPhotosOne).arg(1);
    QVERIFY2(pod.errHasLine(u"failed: "_s, waitingFor), qPrintable(pod.err()));
    QVERIFY2(pod.out().contains(u"days: 5 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(pod.out()));
    QVERIFY2(tookMs < trickleMs, qPrintable(QString::number(tookMs)));
    QVERIFY(!QFile::exists(LargePhotoFolder + name));
    QVERIFY(leftoverPartFiles().isEmpty());
}

// `pod-collect` that is `pod` itself (a link to it, or a copy of the wrong file): `pod --collect`
// would start itself again and again. It ends at once with status 2, naming the file.
void tst_Collect::collectProgramThatIsPod_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a link to pod") << true;
    QTest::newRow("a copy of pod") << false;
}

void tst_Collect::collectProgramThatIsPod()
{
    QFETCH(bool, link);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString pod = bin.filePath(u"pod"_s);
    const QString collect = bin.filePath(u"pod-collect"_s);
    QVERIFY(QFile::copy(PodProcess::program(), pod));
    QVERIFY(link ? QFile::link(pod, collect) : QFile::copy(pod, collect));
    PodProcess::Setup setup;
    setup.program = pod;
    PodProcess run(podArguments({u"--collect"_s}), setup);
    QVERIFY(run.finish(20000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 2);
    // Named as found beside pod, or as the running copy knows itself.
    const QFileInfo found(collect);
    const QString named = ShippedMessageText(Msg::CollectProgramIsPod)
                              .arg(link ? found.absoluteFilePath() : found.canonicalFilePath());
    QVERIFY2(run.err() == u"pod: "_s + named + u'\n', qPrintable(run.err()));
    QCOMPARE(m_publisher->totalRequests(), 0);
}

// A folder name whose bytes are no text in the locale (UTF-8 here): `pod --setup` with it, and a
// run inside such a folder, are refused with exit 2 naming the bytes; no other folder is made
// in its place. The bytes reach the program through the shell, as a user's would.
void tst_Collect::folderNameThatIsNoText_data()
{
    QTest::addColumn<QString>("script"); // $0 the program, $1 the folder's bytes (printf form)
    QTest::newRow("--setup") << uR"sh(exec "$0" --setup "$(printf "$1")")sh"_s;
    QTest::newRow("--folder") << uR"sh(exec "$0" --collect --folder "$(printf "$1")")sh"_s;
    QTest::newRow("run inside it")
        << uR"sh(d="$(printf "$1")"; mkdir "$d" && cd "$d" && exec "$0" --collect)sh"_s;
}

void tst_Collect::folderNameThatIsNoText()
{
    QFETCH(QString, script);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    PodProcess::Setup setup;
    setup.folder = parent.path();
    setup.program = u"/bin/sh"_s;
    PodProcess pod({u"-c"_s, script, PodProcess::program(), u"bytes\\377\\376"_s}, setup);
    QVERIFY(pod.finish());
    QVERIFY2(pod.result() == 2, qPrintable(pod.out() + pod.err()));
    QVERIFY2(pod.err().contains(u"\"bytes\\xff\\xfe\" is not text in this system's encoding"_s) ||
                 pod.err().contains(u"/bytes\\xff\\xfe\" is not text in this system's encoding"_s),
             qPrintable(pod.err()));
    // Nothing but the folder the shell made, and nothing in it.
    const QStringList made = QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(made.size() <= 1, qPrintable(made.join(u' ')));
    for (const QString& name : made)
        QVERIFY(QDir(parent.path() + u'/' + name)
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Forty days whose photos the publisher does not have, then thirty good days: every good photo
// comes in the first run, each asked for once, whatever the failures before them.
void tst_Collect::missingPhotosHoldNothingBack()
{
    const QDate last(2001, 6, 28);
    m_publisher->setLastDay(last);
    const QList<QDate> days = SamplePublisher::archiveDays(last);
    QCOMPARE(days.size(), 70);
    const QList<QDate> missing = days.first(40);
    const QList<QDate> good = days.mid(40);
    for (const QDate& day : missing) {
        m_publisher->setMissingPath(NormalServerFolder + photoName(day));
        m_publisher->setMissingLarge(photoName(day), true);
    }
    const auto goodOnDisk = [&good] {
        return std::all_of(good.cbegin(), good.cend(), [](const QDate& day) {
            return QFile::exists(NormalPhotoFolder + photoName(day)) &&
                   QFile::exists(LargePhotoFolder + photoName(day));
        });
    };
    // As a daily timer runs it, until the good photos are in (or twenty runs).
    int runs = 0;
    while (!goodOnDisk() && runs < 20) {
        ++runs;
        PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s, u"--retry-pause-ms=20"_s}));
        QVERIFY(pod.finish(120000));
        QCOMPARE(pod.exitCode(), 1);
    }
    qInfo("the good photos were all in after %d run(s)", runs);
    QCOMPARE(runs, 1);
    for (const QDate& day : good) {
        QCOMPARE(m_publisher->requestCount(NormalServerFolder + photoName(day)), 1);
        QCOMPARE(m_publisher->requestCount(LargeServerFolder + photoName(day)), 1);
    }
    for (const QDate& day : missing)
        QCOMPARE(m_publisher->requestCount(NormalServerFolder + photoName(day)), 1);
    // The missing ones stay queued, counted as failed once.
    const QByteArray kept = ReadFileBytes(QueueFileName);
    QCOMPARE(kept.count("\r\n"), 80);
    QCOMPARE(kept.count("|1|\r\n"), 80);
}

// A photo folder the user cannot write in: the run says so once and ends failed, and the
// photos stay queued. Run as a user other than root, who may write anywhere.
void tst_Collect::unwritablePhotoFolderEndsTheRun()
{
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    const bool asNobody = ::geteuid() == 0;
    if (asNobody && setpriv.isEmpty())
        QSKIP("needs setpriv to run as another user than root");
    const QString normal = QDir::current().absoluteFilePath(NormalPhotoFolder);
    PodProcess::Setup setup;
    if (asNobody) {
        // Everything belongs to nobody but the normal photos' folder.
        QVERIFY(QDir().mkpath(u"home"_s));
        QDirIterator it(u"."_s, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QVERIFY(::chown(".", 65534, 65534) == 0);
        while (it.hasNext())
            QVERIFY(::chown(QFile::encodeName(it.next()).constData(), 65534, 65534) == 0);
        QVERIFY(::chown(QFile::encodeName(normal).constData(), 0, 0) == 0);
        QVERIFY(QFile::setPermissions(QDir::currentPath(), QFile::permissions(QDir::currentPath()) |
                                                               QFileDevice::ExeOther |
                                                               QFileDevice::ReadOther));
        setup.program = setpriv;
        setup.configHome = QDir::current().absoluteFilePath(u"home"_s);
        setup.cacheHome = setup.configHome;
        setup.variables.insert(u"HOME"_s, setup.configHome);
        setup.variables.insert(u"XDG_RUNTIME_DIR"_s, QString());
    }
    QVERIFY(QFile::setPermissions(normal, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther));
    QStringList arguments = podArguments({u"--collect"_s});
    if (asNobody)
        arguments = QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                                PodProcess::program()} +
                    arguments;
    PodProcess pod(arguments, setup);
    QVERIFY(pod.finish(60000));
    QCOMPARE(pod.exitCode(), 1);
    const QString cause =
        u"cannot write in "_s + QDir::cleanPath(normal) + u": Permission denied"_s;
    QVERIFY2(pod.err().count(cause) == 1, qPrintable(pod.err()));
    // Every normal photo is still queued, none counted as failed.
    const QByteArray kept = ReadFileBytes(QueueFileName);
    for (const QDate& day : SamplePublisher::archiveDays(LastDay)) {
        const QByteArray entry =
            (NormalServerFolder + photoName(day) + u'|' + photoName(day) + u"|0|\r\n"_s).toUtf8();
        QVERIFY2(kept.contains(entry), kept.constData());
    }
    QCOMPARE(QDir(normal).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The publisher stopped with photos queued: its day page cannot be reached, so the photos are
// not tried on and on; they stay queued and the run ends soon, its cause said once.
void tst_Collect::unreachablePublisherLeavesPhotosQueued()
{
    QByteArray queued;
    for (const QDate& day : SamplePublisher::archiveDays(LastDay)) {
        for (const QString& folder : {NormalServerFolder, LargeServerFolder})
            queued +=
                (u"http://"_s + m_publisher->hostPort() + folder + photoName(day) + u'|' +
                 photoName(day) + (folder == NormalServerFolder ? u"|0|\r\n"_s : u"|1|\r\n"_s))
                    .toUtf8();
    }
    WriteTextFile(QueueFileName, queued);
    const QStringList arguments = podArguments({u"--collect"_s});
    m_publisher->stop();
    PodProcess pod(arguments);
    // The program's own limit: the photos are not tried on and on (ten attempts with growing
    // pauses take minutes), so the run ends well within half a minute.
    QVERIFY(pod.finish(30000));
    QCOMPARE(pod.exitCode(), 1);
    QCOMPARE(ReadFileBytes(QueueFileName), queued);
    const QString cause = MessageText(u"ENU"_s, Msg::PublisherUnreachable)
                              .replace(u"%1"_s, MessageText(u"ENU"_s, Msg::CauseConnectionRefused));
    QVERIFY2(pod.err().count(cause) == 1, qPrintable(pod.err()));
}

void tst_Collect::terminalSpeaksTheUsersLanguage_data()
{
    // The locale, then what the terminal shows in its language: a day line (its start stays
    // the same in every language), the summary, the line when nothing newer is published, a
    // usage error, the help, and the setup's lines.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("collected");
    QTest::addColumn<QString>("upToDate");
    QTest::addColumn<QString>("usageError");
    QTest::addColumn<QStringList>("help");
    QTest::addColumn<QStringList>("setup");
    QTest::newRow("English") << u"en_US.UTF-8"_s
                             << QStringList{u"2001-04-24  recorded\n"_s,
                                            u"days: 5 recorded, 0 already recorded, 0 failed\n"_s,
                                            u"photos: 10 fetched, 0 substituted, 0 failed\n"_s,
                                            u"elapsed: "_s}
                             << u"no day after 2001-04-24 is published yet\n"_s
                             << u"pod: --set-wallpaper goes with --collect\n"_s
                             << QStringList{u"Usage: pod [options]"_s, u"Options:"_s,
                                            u"Make a ready working folder"_s, u"Examples: "_s}
                             << QStringList{u"created pod.mdb\n"_s, u"working folder ready: "_s};
    QTest::newRow("Chinese") << u"zh_CN.UTF-8"_s
                             << QStringList{u"2001-04-24  recorded 已保存\n"_s,
                                            u"天数：已保存 5，原已保存 0，失败 0\n"_s,
                                            u"照片：已下载 10，以小图代替 0，失败 0\n"_s,
                                            u"用时："_s}
                             << u"2001-04-24 之后的日子尚未发布\n"_s
                             << u"pod: --set-wallpaper 只能与 --collect 一起使用\n"_s
                             << QStringList{u"在给定目录中建立一个可用的工作文件夹"_s, u"示例："_s,
                                            u"--publisher-host <host[:port]>"_s}
                             << QStringList{u"已创建 pod.mdb\n"_s, u"工作文件夹已就绪："_s};
}

void tst_Collect::terminalSpeaksTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, collected);
    QFETCH(QString, upToDate);
    QFETCH(QString, usageError);
    QFETCH(QStringList, help);
    QFETCH(QStringList, setup);
    PodProcess::Setup inLocale;
    inLocale.variables = {{u"LANG"_s, locale}, {u"LC_ALL"_s, locale}};

    PodProcess first(podArguments({u"--collect"_s}), inLocale);
    QVERIFY(first.finish());
    QCOMPARE(first.result(), 0);
    for (const QString& part : collected)
        QVERIFY2(first.out().contains(part), qPrintable(part + u" in:\n"_s + first.out()));
    PodProcess second(podArguments({u"--collect"_s}), inLocale);
    QVERIFY(second.finish());
    QCOMPARE(second.result(), 0);
    QVERIFY2(second.out().contains(upToDate), qPrintable(second.out()));

    PodProcess usage({u"--set-wallpaper"_s}, inLocale);
    QVERIFY(usage.finish());
    QCOMPARE(usage.result(), 2);
    QCOMPARE(usage.err(), usageError);

    PodProcess helpRun({u"--help"_s}, inLocale);
    QVERIFY(helpRun.finish());
    QCOMPARE(helpRun.result(), 0);
    for (const QString& part : help)
        QVERIFY2(helpRun.out().contains(part), qPrintable(part + u" in:\n"_s + helpRun.out()));

    QTemporaryDir made;
    PodProcess setupRun({u"--setup"_s, made.filePath(u"photos"_s)}, inLocale);
    QVERIFY(setupRun.finish());
    QCOMPARE(setupRun.result(), 0);
    for (const QString& part : setup)
        QVERIFY2(setupRun.out().contains(part), qPrintable(part + u" in:\n"_s + setupRun.out()));
}

void tst_Collect::chineseTerminalHasNoEnglish_data()
{
    QTest::addColumn<bool>("interrupted");
    QTest::newRow("collect and repair") << false;
    QTest::newRow("interrupted") << true;
}

// Under a Chinese locale every line a run prints is Chinese, but for what scripts match or
// what names a thing: a day line's date and English outcome word, paths and addresses.
void tst_Collect::chineseTerminalHasNoEnglish()
{
    QFETCH(bool, interrupted);
    // A day without a photo link, a photo answered with a web page, and (to be interrupted)
    // a slow page.
    SampleDay texts = SamplePublisher::dayFor(QDate(2001, 4, 22));
    texts.photoFileName.clear();
    m_publisher->setPageTexts(QDate(2001, 4, 22), texts);
    m_publisher->setPhotoFault(NormalServerFolder + photoName(QDate(2001, 4, 23)),
                               photoFault(u"page"_s));
    const QString slowPage = SamplePublisher::dayPagePath(QDate(2001, 4, 24));
    if (interrupted)
        m_publisher->setPathDelayMs(slowPage, SlowAnswerMs);
    // Days recorded before: the repair makes the search index anew, saying how far it got.
    PodProcess before(podArguments({u"--collect"_s, u"--to"_s, u"2001-04-21"_s}));
    QVERIFY(before.finish());
    QCOMPARE(before.result(), 0);
    PodProcess::Setup inChinese;
    inChinese.variables = {{u"LANG"_s, u"zh_CN.UTF-8"_s}, {u"LC_ALL"_s, u"zh_CN.UTF-8"_s}};
    PodProcess pod(podArguments({u"--collect"_s, u"--repair"_s}), inChinese);
    if (interrupted) {
        QTRY_VERIFY_WITH_TIMEOUT(m_publisher->requestCount(slowPage) > 0, RunTimeoutMs);
        QVERIFY(pod.signal(SIGINT));
    }
    QVERIFY(pod.finish());
    QCOMPARE(pod.result(), 1);

    const QStringList expected =
        interrupted ? QStringList{u"已中断："_s, u"天数："_s, u"用时："_s}
                    : QStringList{u"搜索索引："_s,           u"无照片：2001-04-22"_s, u"修复："_s,
                                  u"失败：照片下载失败："_s, u"说明文字："_s,         u"天数："_s};
    const QString printed = pod.out() + pod.err();
    for (const QString& part : expected)
        QVERIFY2(printed.contains(part), qPrintable(part + u" in:\n"_s + printed));
    static const QRegularExpression dayLineStart(
        u"^\\d{4}-\\d{2}-\\d{2}  (recorded|already recorded|failed)"_s);
    static const QRegularExpression pathOrAddress(u"\\S*/\\S*"_s);
    static const QRegularExpression englishWord(u"[A-Za-z]{2,}"_s);
    for (QString line : printed.split(u'\n', Qt::SkipEmptyParts)) {
        line.remove(dayLineStart).remove(pathOrAddress);
        QVERIFY2(!line.contains(englishWord), qPrintable(line + u" in:\n"_s + printed));
    }
}

QTEST_MAIN(tst_Collect)
#include "tst_collect.moc"

// Links planted under the names of the files a run writes, and a photo whose name looks like a
// temporary file: the run works as usual, the files the links point to keep their bytes, and
// the photo stays; the links are replaced by the program's own files.
void tst_Collect::plantedLinksAndLookalikesUntouched()
{
    const QByteArray users = "the user's own file\n";
    WriteTextFile(u"users.txt"_s, users);
    for (const QString& name : {u"pod.lock"_s, RunMarkerFileName, QueueFileName})
        QVERIFY(QFile::link(u"users.txt"_s, name));
    const QString lookalike = NormalPhotoFolder + u"keep.ABCDEF.part"_s;
    WriteTextFile(lookalike, "a real photo");

    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QCOMPARE(pod.exitCode(), 0);
    QVERIFY2(pod.out().contains(u"photos: 10 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(ReadFileBytes(u"users.txt"_s), users);
    QCOMPARE(ReadFileBytes(lookalike), QByteArray("a real photo"));
    verifyPhotosComplete(LastDay);
    QVERIFY(!QFileInfo::exists(QueueFileName) && !QFileInfo(QueueFileName).isSymLink());
}

// A missing large wallpaper whose name is "lg_wallpaper.jpg" is replaced by the small one of
// that name: only the folder of its address changes.
void tst_Collect::smallWallpaperKeepsTheName()
{
    const QDate day(2001, 4, 24);
    SampleDay texts = SamplePublisher::dayFor(day);
    texts.photoFileName = u"lg_wallpaper.jpg"_s;
    m_publisher->setPageTexts(day, texts);
    m_publisher->setMissingPath(LargeServerFolder + texts.photoFileName);

    PodProcess pod(podArguments({u"--collect"_s}));
    QVERIFY(pod.finish());
    QVERIFY2(pod.out().contains(u"photos: 9 fetched, 1 substituted, 0 failed\n"_s),
             qPrintable(pod.out()));
    QCOMPARE(m_publisher->requestCount(SmallWallpaperServerFolder + texts.photoFileName), 1);
    QCOMPARE(ReadFileBytes(LargePhotoFolder + texts.photoFileName),
             m_publisher->photoBytes(SmallWallpaperServerFolder + texts.photoFileName));
}
