#include "app/PodApplication.h"
#include "app/TfmMain.h"
#include "base/ArchiveCalendar.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "download/DownloadStatus.h"
#include "download/QueueFile.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "samplepub/SamplePublisher.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"
#include "widgets/PodStatusBar.h"
#include "widgets/Resource.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QDate FirstDay(2001, 4, 21);

QString photoOf(int day)
{
    return SamplePublisher::dayFor(FirstDay.addDays(day)).photoFileName;
}

// The state names shown in the queue list, top to bottom.
QStringList listStates(const TfmMain& w)
{
    QStringList states;
    const QAbstractItemModel* model = w.tsGet->mLog->model();
    for (int row = 0; row < model->rowCount(); ++row)
        states.append(model->index(row, 0).data().toString().section(u" - "_s, 0, 0));
    return states;
}

} // namespace

class tst_DownloadWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void displays();
    void fileTheStoreCannotPlaceIsKept();
    void statusBarWordsTheNumbers_data();
    void statusBarWordsTheNumbers();
    void closeQuestionSavesAndNextStartResumes();
    void closeWithoutUnfinishedAsksNothing();
    void closeQuestionDuringAHarvest();
    void queueFileThatCannotBeWritten();
    void retryAndRepairFromTheWindow();
    void retryingEntryIsShownAsWaiting();
    void pausedDownloadsResumeFromTheWindow();

private:
    // A started main window, in place of the one before, whose questions are answered No
    // until the test says otherwise; null when it did not start.
    TfmMain* startWindow();
    QStringList queueLines() const;
    QList<RecordedBox>& boxes() { return m_window->boxes.boxes; }
    void answer(QMessageBox::StandardButton button) { m_window->boxes.answer = button; }

    std::unique_ptr<WorkingFolderFixture> m_folder;
    std::unique_ptr<SamplePublisher> m_publisher;
    std::unique_ptr<WindowFixture> m_window;
};

void tst_DownloadWindow::init()
{
    m_folder = std::make_unique<WorkingFolderFixture>();
    m_publisher = std::make_unique<SamplePublisher>(FirstDay.addDays(30));
    QVERIFY(m_publisher->start());
}

void tst_DownloadWindow::cleanup()
{
    m_window.reset();
    m_publisher.reset();
    m_folder.reset();
}

TfmMain* tst_DownloadWindow::startWindow()
{
    PodOptions options;
    options.publisherHost = m_publisher->hostPort();
    m_window.reset();
    m_window = std::make_unique<WindowFixture>(options);
    m_window->boxes.answer = QMessageBox::No;
    if (!m_window->start())
        return nullptr;
    return &m_window->window();
}

QStringList tst_DownloadWindow::queueLines() const
{
    return QString::fromUtf8(ReadFileBytes(QueueFileName)).split(u"\r\n"_s);
}

void tst_DownloadWindow::fileTheStoreCannotPlaceIsKept()
{
    auto w = startWindow();
    QVERIFY(w);
    // A photo under the name is on disk already (another day's, whole), and the store cannot
    // say which days name it: its table is out of reach for the moment.
    const QString name = photoOf(2);
    const QByteArray other = m_publisher->photoBytes(u"/pod/pictures/normal/"_s + photoOf(3));
    QVERIFY(!other.isEmpty());
    WriteTextFile(NormalPhotoFolder + name, other);
    auto renamePod = [](const QString& from, const QString& to) {
        StoreConnection connection;
        connection.open();
        QVERIFY(QSqlQuery(connection.database())
                    .exec(u"ALTER TABLE "_s + from + u" RENAME TO "_s + to));
    };
    renamePod(u"POD"_s, u"POD_Away"_s);
    w->downloads().EnqueuePhotoFile(name, false);
    renamePod(u"POD_Away"_s, u"POD"_s);
    QTRY_VERIFY(!w->downloads().DownloadEntries().isEmpty() &&
                w->downloads().DownloadEntries().constFirst().State == TDownloadState::dsFailed);
    QCOMPARE(w->downloads().DownloadEntries().constFirst().Failure.Reason,
             TFailReason::frFileClash);
    QCOMPARE(ReadFileBytes(NormalPhotoFolder + name), other);
}

void tst_DownloadWindow::displays()
{
    auto w = startWindow();
    QVERIFY(w);
    QTRY_COMPARE(w->sbPod->sbPanel[3]->text(), w->MessageText(Msg::QueueCount) + u'0');
    const QString idle = u'[' + w->MessageText(Msg::WorkerIdle) + u']';
    QCOMPARE(w->sbPod->sbPanel[2]->text(),
             w->MessageText(Msg::WorkersHead) + QStringList(5, idle).join(u' '));
    QCOMPARE(w->tray()->tiPod->toolTip(), ApplicationTitle());

    // A missing wallpaper replaced by the small one stays in the list, under its own address.
    const QString name = photoOf(2);
    m_publisher->setMissingLarge(name);
    // A harvest goes on (its first page held back), so the tray's tip counts the photos.
    m_publisher->setPathDelayMs(SamplePublisher::dayPagePath(FirstDay), 60000);
    HarvestRequest harvest;
    harvest.firstDay = FirstDay;
    harvest.queuePhotos = false;
    w->harvest().Start(harvest);
    w->downloads().EnqueuePhoto(name);
    auto* list = w->findChild<QListView*>(u"mLog"_s);
    QVERIFY(list && list->model());
    // The substituted entry stays in the list, but the count is of what is still to do.
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QTRY_COMPARE(w->sbPod->sbPanel[3]->text(), w->MessageText(Msg::QueueCount) + u'0');
    QTRY_COMPARE(list->model()->index(0, 0).data().toString(),
                 w->MessageText(Msg::StateSubstituted) + u" - "_s +
                     LargePhotoUrlBase(m_publisher->hostPort()) + name);
    // The harvest's progress follows the count.
    QVERIFY2(w->tray()->tiPod->toolTip().startsWith(w->sbPod->sbPanel[0]->text() + u"\r\n"_s +
                                                    w->MessageText(Msg::QueueCount) + u"0\r\n"_s),
             qPrintable(w->tray()->tiPod->toolTip()));
    w->harvest().Stop();
    QTRY_COMPARE(w->sbPod->sbPanel[2]->text(),
                 w->MessageText(Msg::WorkersHead) + QStringList(5, idle).join(u' '));
    QVERIFY(QFile::exists(NormalPhotoFolder + name));

    // One file of a photo alone: the wallpaper, numbered after the entry still listed.
    const QString single = photoOf(3);
    m_publisher->setPathDelayMs(u"/pod/pictures/lg_wallpaper/"_s + single, 300);
    w->downloads().EnqueuePhotoFile(single, true);
    const QList<TDownloadInfo> entries = w->downloads().DownloadEntries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].Id, entries[0].Id + 1);
    QCOMPARE(entries[1].Url, LargePhotoUrlBase(m_publisher->hostPort()) + single);
    QCOMPARE(entries[1].SizeKind, TSizeKind::skLarge);
    QTRY_COMPARE(w->downloads().DownloadEntries().size(), 1);
    QVERIFY(QFile::exists(LargePhotoFolder + single));
    QVERIFY(!QFile::exists(NormalPhotoFolder + single));
}

// The engine reports numbers; the status bar puts them into the workers panel and the count.
void tst_DownloadWindow::statusBarWordsTheNumbers_data()
{
    QTest::addColumn<quint8>("busy");
    QTest::addColumn<quint8>("waiting");
    QTest::addColumn<int>("toDo");
    QTest::addColumn<int>("downloading");
    QTest::addColumn<int>("retrying");
    QTest::addColumn<QString>("workers");
    QTest::addColumn<QString>("count");
    QTest::newRow("idle") << quint8(0) << quint8(0) << 0 << 0 << 0 << u"W: [i] [i] [i]"_s
                          << u"Q: 0"_s;
    QTest::newRow("first and third busy, second waiting")
        << quint8(0b101) << quint8(0b010) << 7 << 2 << 1 << u"W: [b] [w] [b]"_s
        << u"Q: 7 (2 down, 1 retry)"_s;
    QTest::newRow("failed ones only")
        << quint8(0) << quint8(0) << 3 << 0 << 0 << u"W: [i] [i] [i]"_s << u"Q: 3"_s;
}

void tst_DownloadWindow::statusBarWordsTheNumbers()
{
    QFETCH(quint8, busy);
    QFETCH(quint8, waiting);
    QFETCH(int, toDo);
    QFETCH(int, downloading);
    QFETCH(int, retrying);
    DownloadTexts texts;
    texts.workersHead = u"W: "_s;
    texts.idleWord = u"i"_s;
    texts.busyWord = u"b"_s;
    texts.waitingWord = u"w"_s;
    texts.countLabel = u"Q: "_s;
    texts.countDetail = u"%1 down, %2 retry"_s;
    DownloadCounts counts;
    counts.workerCount = 3;
    counts.busyMask = busy;
    counts.waitingMask = waiting;
    counts.toDo = toDo;
    counts.downloading = downloading;
    counts.retrying = retrying;
    PodStatusBar bar;
    bar.resize(2000, 24);
    // Made as wide as the widest text first: what the numbers and states change later does
    // not move the panels.
    DownloadCounts first;
    first.workerCount = counts.workerCount;
    bar.ShowDownloads(texts, first);
    const int workersWidth = bar.sbPanel[2]->maximumWidth();
    const int queueWidth = bar.sbPanel[3]->width();
    bar.ShowDownloads(texts, counts);
    QTEST(bar.sbPanel[2]->text(), "workers");
    QTEST(bar.sbPanel[3]->text(), "count");
    QCOMPARE(bar.sbPanel[2]->maximumWidth(), workersWidth);
    QCOMPARE(bar.sbPanel[3]->width(), queueWidth);
    // Each text is whole in its panel, and in the panel's tool-tip.
    for (const QLabel* panel : {bar.sbPanel[2], bar.sbPanel[3]}) {
        const int needed = panel->fontMetrics().horizontalAdvance(panel->text()) +
                           2 * (panel->indent() + panel->frameWidth());
        QVERIFY2(needed <= (panel == bar.sbPanel[2] ? workersWidth : queueWidth),
                 qPrintable(panel->text()));
        QCOMPARE(panel->toolTip(), panel->text());
    }
}

void tst_DownloadWindow::closeQuestionSavesAndNextStartResumes()
{
    auto w = startWindow();
    QVERIFY(w);
    w->show();
    const QString substituted = photoOf(1);
    const QString failed = photoOf(2);
    const QString slow = photoOf(3);
    m_publisher->setMissingLarge(substituted);
    m_publisher->setMissingPath(u"/pod/pictures/normal/"_s + failed);
    w->downloads().EnqueuePhoto(substituted);
    w->downloads().EnqueuePhoto(failed);
    QTRY_COMPARE(listStates(*w), QStringList({w->MessageText(Msg::StateSubstituted),
                                              w->MessageText(Msg::StateFailed)}));
    // The list says why a file failed.
    QCOMPARE(w->tsGet->mLog->model()->index(1, 0).data().toString(),
             w->MessageText(Msg::StateFailed) + u" - "_s +
                 NormalPhotoUrlBase(m_publisher->hostPort()) + failed + u" ("_s +
                 w->MessageText(Msg::FailNotFound) + u')');
    m_publisher->setDelayMs(20000); // the next two stay in flight
    w->downloads().EnqueuePhoto(slow);
    QTRY_COMPARE(m_publisher->requestCount(u"/pod/pictures/lg_wallpaper/"_s + slow), 1);

    // The unfinished entries are on disk already while the program runs; a failed one counts
    // this run among its failed ones.
    const QString normal = NormalPhotoUrlBase(m_publisher->hostPort());
    const QString large = LargePhotoUrlBase(m_publisher->hostPort());
    const QStringList unfinished = {normal + failed + u'|' + failed + u"|0|1|"_s,
                                    normal + slow + u'|' + slow + u"|0|"_s,
                                    large + slow + u'|' + slow + u"|1|"_s, QString()};
    QTRY_COMPARE(queueLines(), unfinished);

    // No: the window stays and keeps the queue on disk as it is.
    answer(QMessageBox::No);
    w->close();
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].icon, QMessageBox::Question);
    QCOMPARE(boxes()[0].caption, w->MessageText(Msg::ConfirmCaption));
    // It counts the entries the saved queue holds, and its buttons say what they do.
    QCOMPARE(boxes()[0].text, w->MessageText(Msg::StillToFetchMany).arg(unfinished.size() - 1));
    QCOMPARE(boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(boxes()[0].buttonTexts, (QList<std::pair<QMessageBox::StandardButton, QString>>{
                                         {QMessageBox::Yes, w->MessageText(Msg::FetchNextTime)},
                                         {QMessageBox::No, w->MessageText(Msg::KeepRunning)}}));
    QVERIFY(w->isVisible());
    QCOMPARE(queueLines(), unfinished);

    // Yes: the three unfinished entries are written and the close does not wait for the
    // transfers in flight (20 s each): they are cut off, and their files are not there.
    answer(QMessageBox::Yes);
    w->close();
    QCOMPARE(boxes().size(), 2);
    QVERIFY(!w->isVisible());
    QCOMPARE(queueLines(), unfinished);
    QVERIFY(!QFile::exists(NormalPhotoFolder + slow));
    QVERIFY(!QFile::exists(LargePhotoFolder + slow));
    m_window.reset();

    // The next start takes them up again, numbered from 1, and fetches what it can; the saved
    // queue goes once nothing is left unfinished.
    m_publisher->resetFaults();
    w = startWindow();
    QVERIFY(w);
    QTRY_COMPARE(w->sbPod->sbPanel[3]->text(), w->MessageText(Msg::QueueCount) + u'0');
    QTRY_VERIFY(!QFile::exists(QueueFileName));
    for (const QString& file :
         QStringList{NormalPhotoFolder + failed, NormalPhotoFolder + slow, LargePhotoFolder + slow})
        QVERIFY2(QFile::exists(file), qPrintable(file));
}

void tst_DownloadWindow::closeWithoutUnfinishedAsksNothing()
{
    auto w = startWindow();
    QVERIFY(w);
    const QString name = photoOf(4);
    m_publisher->setMissingLarge(name);
    w->downloads().EnqueuePhoto(name);
    QTRY_COMPARE(listStates(*w),
                 QStringList{w->MessageText(Msg::StateSubstituted)}); // only the substitute
    QVERIFY(w->FormCloseQuery());
    QVERIFY(boxes().isEmpty());
    QVERIFY(!QFile::exists(QueueFileName));
}

void tst_DownloadWindow::closeQuestionDuringAHarvest()
{
    auto w = startWindow();
    QVERIFY(w);
    // A harvest goes on (its first page held back) and photos wait behind slow ones.
    m_publisher->setPathDelayMs(SamplePublisher::dayPagePath(FirstDay), 60000);
    HarvestRequest harvest;
    harvest.firstDay = FirstDay;
    w->harvest().Start(harvest);
    QTRY_VERIFY(w->harvest().isHarvesting());

    // Nothing to fetch yet: the question says that the collection is still running.
    answer(QMessageBox::No);
    QVERIFY(!w->FormCloseQuery());
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, w->MessageText(Msg::CloseWhileCollecting));
    QCOMPARE(boxes()[0].buttonTexts, (QList<std::pair<QMessageBox::StandardButton, QString>>{
                                         {QMessageBox::Yes, w->MessageText(Msg::CloseNow)},
                                         {QMessageBox::No, w->MessageText(Msg::KeepRunning)}}));

    // Eight files queued at once, more than the workers take: the question names the number
    // the status bar's queue count shows at that moment.
    m_publisher->setDelayMs(20000);
    for (int day = 1; day <= 4; ++day)
        w->downloads().EnqueuePhoto(photoOf(day));
    QVERIFY(!w->FormCloseQuery());
    QCOMPARE(boxes().size(), 2);
    const QString count = w->sbPod->sbPanel[3]->text();
    const QString shown = count.mid(w->MessageText(Msg::QueueCount).size()).section(u' ', 0, 0);
    QCOMPARE(shown, u"8"_s);
    QCOMPARE(boxes()[1].text, w->MessageText(Msg::CloseWhileCollecting) + u"\r\n"_s +
                                  w->MessageText(Msg::StillToFetchMany).arg(shown));
    w->harvest().Stop();
}

void tst_DownloadWindow::queueFileThatCannotBeWritten()
{
    QVERIFY(QDir().mkdir(QueueFileName)); // a folder where the file should go
    auto w = startWindow();
    QVERIFY(w);
    m_publisher->setDelayMs(20000);
    w->downloads().EnqueuePhoto(photoOf(6));
    answer(QMessageBox::Yes);
    QString message;
    try {
        w->FormCloseQuery();
    } catch (const PodError& e) {
        message = e.message();
    }
    QCOMPARE(message, w->MessageText(Msg::QueueFileNotCreated));
    QCOMPARE(boxes().size(), 1);
    // The lock was given back: the queue can still be counted and saved elsewhere.
    QVERIFY(QDir().rmdir(QueueFileName));
    QVERIFY(w->FormCloseQuery());
    QCOMPARE(queueLines().size(), 3);
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_DownloadWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadwindow.moc"

void tst_DownloadWindow::retryAndRepairFromTheWindow()
{
    auto w = startWindow();
    QVERIFY(w);
    auto* list = w->tsGet->mLog;

    // A photo the publisher does not have: the list says why.
    const QString name = photoOf(4);
    const QString path = u"/pod/pictures/normal/"_s + name;
    m_publisher->setMissingPath(path);
    w->downloads().EnqueuePhotoFile(name, false);
    const QString url = NormalPhotoUrlBase(m_publisher->hostPort()) + name;
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QTRY_COMPARE(list->model()->index(0, 0).data().toString(),
                 w->MessageText(Msg::StateFailed) + u" - "_s + url + u" ("_s +
                     w->MessageText(Msg::FailNotFound) + u')');

    // The publisher has it again: the tray's item (also in the list's menu) retries it.
    QVERIFY(w->tray()->pmTray->actions().contains(w->tray()->miRetry));
    QVERIFY(list->actions().contains(w->tsGet->miRetryFailed));
    m_publisher->resetFaults();
    w->tray()->miRetry->trigger();
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, w->MessageText(Msg::RetryQueuedOne).arg(1));
    QTRY_COMPARE(list->model()->rowCount(), 0);
    QVERIFY(QFileInfo(NormalPhotoFolder + name).size() > 0);

    // A recorded day whose photo files are missing, and one of them empty: the list's repair
    // item queues both files and they are fetched.
    const QDate day = FirstDay.addDays(5);
    DayTexts texts;
    texts.Date = u"recorded"_s;
    texts.Photo = photoOf(5);
    StoreConnection connection;
    connection.open();
    InsertDay(connection, texts, day);
    connection.close();
    WriteTextFile(NormalPhotoFolder + texts.Photo, "");
    boxes().clear();
    w->tsGet->miRepairPhotos->trigger();
    // The box comes once the captions beside the photos are written too.
    QTRY_COMPARE(boxes().size(), 1);
    QVERIFY2(boxes()[0].text.startsWith(w->MessageText(Msg::RepairQueued).arg(2) + u"\r\n"_s +
                                        w->MessageText(Msg::CaptionsWritten).section(u'%', 0, 0)),
             qPrintable(boxes()[0].text));
    QVERIFY(
        QFile::exists(NormalPhotoFolder + QFileInfo(texts.Photo).completeBaseName() + u".xmp"_s));
    QTRY_VERIFY(QFileInfo(NormalPhotoFolder + texts.Photo).size() > 0 &&
                QFileInfo(LargePhotoFolder + texts.Photo).size() > 0);
    QTRY_COMPARE(list->model()->rowCount(), 0);
    // Nothing is missing any more: the same repair from its button beside the queue list.
    boxes().clear();
    QCOMPARE(w->tsGet->btnRepair->text(), w->MessageText(Msg::RepairMissingPhotos));
    w->tsGet->btnRepair->click();
    QTRY_COMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].text, w->MessageText(Msg::RepairQueued).arg(0) + u"\r\n"_s +
                                  w->MessageText(Msg::CaptionsWritten).arg(0));
}

// A file that waits between attempts says so, with the seconds left and why; its worker is not
// shown busy, and the count tells downloading and waiting apart.
void tst_DownloadWindow::retryingEntryIsShownAsWaiting()
{
    auto w = startWindow();
    QVERIFY(w);
    const QString name = photoOf(6);
    const QString path = u"/pod/pictures/normal/"_s + name;
    m_publisher->setTransientErrors(path, 1, 503, u"4"_s);
    w->downloads().EnqueuePhotoFile(name, false);
    const QString url = NormalPhotoUrlBase(m_publisher->hostPort()) + name;
    const QString why = u"HTTP 503 Service Unavailable"_s;
    QTRY_VERIFY(w->tsGet->mLog->model()->index(0, 0).data().toString().endsWith(u" s ("_s + why +
                                                                                u") - "_s + url));
    const QString line = w->tsGet->mLog->model()->index(0, 0).data().toString();
    QVERIFY2(line.startsWith(w->MessageText(Msg::StateRetrying).section(u'%', 0, 0)),
             qPrintable(line));
    const QString waiting = u'[' + w->MessageText(Msg::WorkerWaiting) + u']';
    const QString idle = u'[' + w->MessageText(Msg::WorkerIdle) + u']';
    QTRY_COMPARE(w->sbPod->sbPanel[2]->text(), w->MessageText(Msg::WorkersHead) + waiting + u' ' +
                                                   QStringList(4, idle).join(u' '));
    QCOMPARE(w->sbPod->sbPanel[3]->text(), w->MessageText(Msg::QueueCount) + u"1 ("_s +
                                               w->MessageText(Msg::QueueCountDetail).arg(0).arg(1) +
                                               u')');
    QVERIFY(
        w->tray()->tiPod->toolTip().contains(w->MessageText(Msg::QueueCountDetail).arg(0).arg(1)));
    // After the wait the photo comes, and the count is of what is left to do.
    QTRY_COMPARE_WITH_TIMEOUT(w->tsGet->mLog->model()->rowCount(), 0, 15000);
    QCOMPARE(m_publisher->requestCount(path), 2);
    QTRY_COMPARE(w->sbPod->sbPanel[3]->text(), w->MessageText(Msg::QueueCount) + u'0');
}

// Twenty files answered with a web page in a row pause the downloads: a box says so, the rest
// stay waiting, and the retry item goes on at once.
void tst_DownloadWindow::pausedDownloadsResumeFromTheWindow()
{
    auto w = startWindow();
    QVERIFY(w);
    SamplePublisher::PhotoFault page;
    page.kind = SamplePublisher::PhotoFault::HtmlPage;
    m_publisher->setEveryPhotoFault(page);
    constexpr int Photos = 20; // 40 files
    for (int i = 0; i < Photos; ++i)
        w->downloads().EnqueuePhoto(photoOf(i));
    QTRY_VERIFY_WITH_TIMEOUT(
        w->downloads().DownloadsPausedNow() && w->downloads().ActiveDownloads() == 0, 30000);
    QTRY_COMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0].caption, w->MessageText(Msg::DownloadsPausedCaption));
    QVERIFY2(boxes()[0].text.contains(w->MessageText(Msg::FailNotImage)),
             qPrintable(boxes()[0].text));
    // The list follows the queue at the next status report: an entry a worker held back while
    // it waited to retry shows "Paused" once that report has come.
    int failed = 0;
    int paused = 0;
    auto* model = w->tsGet->mLog->model();
    const auto countLines = [&] {
        failed = 0;
        paused = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString line = model->index(row, 0).data().toString();
            failed += line.startsWith(w->MessageText(Msg::StateFailed)) ? 1 : 0;
            paused += line.startsWith(w->MessageText(Msg::StatePaused) + u" - "_s) ? 1 : 0;
        }
        return failed + paused;
    };
    QTRY_COMPARE_WITH_TIMEOUT(countLines(), 2 * Photos, 10000);
    QCOMPARE(failed, 20);
    QVERIFY(m_publisher->photoRequests() <= 3 * 20 + 5);

    // Mended, and resumed from the window: everything comes.
    m_publisher->resetFaults();
    boxes().clear();
    w->tray()->miRetry->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w->downloads().DownloadEntries().size(), 0, 30000);
    for (int i = 0; i < Photos; ++i)
        QVERIFY(QFileInfo(NormalPhotoFolder + photoOf(i)).size() > 0);
}
