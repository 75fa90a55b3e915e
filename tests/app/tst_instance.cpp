#include "app/InstanceChannel.h"
#include "app/Language.h"
#include "app/PodApplication.h"
#include "app/PodSettings.h"
#include "app/PodTray.h"
#include "download/DownloadEngine.h"
#include "download/PhotoUrls.h"
#include "harvest/HarvestEngine.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int RunTimeoutMs = 60000;

// The real program, started while the window under test holds the working folder.
class SecondStart
{
public:
    SecondStart(const QString& folder, const QStringList& arguments, const QString& config)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, config);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.start(QStringLiteral(POD_PROGRAM), arguments);
    }
    ~SecondStart()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits with the event loop running, so that the window in this process can answer.
    bool finished()
    {
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [this] { return m_process.state() == QProcess::NotRunning; }, RunTimeoutMs);
        out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.state() == QProcess::NotRunning &&
               m_process.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return m_process.exitCode(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits, with the event loop running, for a line on standard output that holds `part`.
    bool printed(const QString& part)
    {
        return QTest::qWaitFor(
                   [&] {
                       out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
                       return out.contains(part) || m_process.state() == QProcess::NotRunning;
                   },
                   RunTimeoutMs) &&
               out.contains(part);
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }

    QString out;
    QString err;

private:
    QProcess m_process;
};

} // namespace

// One window per working folder: a second start reaches the open window through its local
// socket instead of being refused.
class tst_Instance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestRoundTrip();
    void secondStartActivatesTheWindow_data();
    void secondStartActivatesTheWindow();
    void collectHandedToTheWindow_data();
    void collectHandedToTheWindow();
    void newDaysHandedToTheWindow();
    void interruptedHandOverStopsTheWindowsRun();
    void handedOverRunNeverWaitsForABox();
    void optionsTheWindowCannotHonour_data();
    void optionsTheWindowCannotHonour();

private:
    QTemporaryDir m_config;
};

void tst_Instance::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    UseProgramSettingsFile();
}

void tst_Instance::requestRoundTrip()
{
    CollectOptions options;
    options.collect = true;
    options.repair = true;
    options.from = QDate(2001, 4, 21);
    const CollectOptions back = CollectOptionsFromRequest(CollectRequest(options));
    QCOMPARE(back.collect, true);
    QCOMPARE(back.repair, true);
    QCOMPARE(back.from, options.from);
    QVERIFY(!back.to.isValid());
    // One name per folder, however the folder is written.
    QTemporaryDir dir;
    QCOMPARE(InstanceServerName(dir.path() + u"/./"_s), InstanceServerName(dir.path()));
    QVERIFY(InstanceServerName(dir.path()) != InstanceServerName(QDir::tempPath()));
}

void tst_Instance::secondStartActivatesTheWindow_data()
{
    QTest::addColumn<bool>("fromElsewhere");
    QTest::newRow("in the working folder") << false;
    QTest::newRow("from the menu, remembered folder") << true;
}

void tst_Instance::secondStartActivatesTheWindow()
{
    QFETCH(bool, fromElsewhere);
    WorkingFolderFixture folder;
    WindowFixture window;
    QVERIFY(window.start());
    window->show();
    window->tray()->HideToTray();
    QVERIFY(!window->isVisible());

    QTemporaryDir elsewhere;
    PodSettings settings;
    settings.workingFolder = folder.path();
    settings.Save();
    SecondStart second(fromElsewhere ? elsewhere.path() : folder.path(), {}, m_config.path());
    QVERIFY(second.finished());
    QVERIFY2(second.exitCode() == 0, qPrintable(second.err));
    QVERIFY(window->isVisible());
    QVERIFY(!window->tray()->tiPod->isVisible());
    QVERIFY(window.boxes.boxes.isEmpty());
}

void tst_Instance::collectHandedToTheWindow_data()
{
    QTest::addColumn<bool>("photoMissing");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("photos");
    QTest::newRow("all collected") << false << 0 << u"photos: 4 fetched, 0 substituted, 0 failed"_s;
    QTest::newRow("a photo missing")
        << true << 1 << u"photos: 3 fetched, 0 substituted, 1 failed"_s;
}

void tst_Instance::collectHandedToTheWindow()
{
    QFETCH(bool, photoMissing);
    QFETCH(int, exitCode);
    QFETCH(QString, photos);

    SamplePublisher publisher(QDate(2001, 4, 24));
    QVERIFY(publisher.start());
    const QString missing = SamplePublisher::dayFor(QDate(2001, 4, 22)).photoFileName;
    if (photoMissing)
        publisher.setMissingPath(u"/pod/pictures/normal/"_s + missing);
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    window->downloads().downloadLimits.firstRetryPauseMs = 20;
    window->downloads().downloadLimits.maxRetryPauseMs = 200;
    QVERIFY(window.start());
    QSignalSpy days(&window->harvest(), &HarvestEngine::DayProcessed);

    SecondStart collect(folder.path(),
                        {u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-22"_s},
                        m_config.path());
    QVERIFY(collect.finished());
    QVERIFY2(collect.exitCode() == exitCode, qPrintable(collect.out + collect.err));
    // The window's own harvest ran, and its report came back through the unattended command.
    QCOMPARE(days.size(), 2);
    QVERIFY(IsDateRecorded(QDate(2001, 4, 21)));
    QVERIFY(IsDateRecorded(QDate(2001, 4, 22)));
    QVERIFY(!IsDateRecorded(QDate(2001, 4, 23)));
    const QStringList lines = {u"2001-04-21  recorded\n"_s, u"2001-04-22  recorded\n"_s,
                               u"days: 2 recorded, 0 already recorded, 0 failed\n"_s,
                               photos + u'\n'};
    for (const QString& line : lines)
        QVERIFY2(collect.out.contains(line), qPrintable(collect.out));
    QCOMPARE(collect.err.contains(u"failed: photo failed: "_s), photoMissing);
    if (photoMissing)
        QVERIFY2(collect.err.contains(missing), qPrintable(collect.err));
    // The window goes on: its downloads still run and it can harvest again.
    QVERIFY(!window->harvest().Harvesting);
    QVERIFY(QFileInfo(NormalPhotoFolder + SamplePublisher::dayFor(QDate(2001, 4, 21)).photoFileName)
                .isFile());
}

void tst_Instance::newDaysHandedToTheWindow()
{
    // As a daily timer runs it: the days after the newest recorded one, then nothing new.
    SamplePublisher publisher(QDate(2001, 4, 22));
    QVERIFY(publisher.start());
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());

    SecondStart first(folder.path(), {u"--collect"_s}, m_config.path());
    QVERIFY(first.finished());
    QVERIFY2(first.exitCode() == 0, qPrintable(first.out + first.err));
    QVERIFY2(first.out.contains(u"days: 3 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(first.out));
    // The window's end of the run is told on standard output, as a standalone run's end is.
    const QString end = MessageText(u"ENU"_s, 60403);
    QVERIFY2(first.out.contains(end), qPrintable(first.out));
    QVERIFY2(!first.err.contains(end), qPrintable(first.err));

    // The window's own publisher named again is no other setting.
    SecondStart second(folder.path(), {u"--collect"_s, u"--publisher-host"_s, publisher.hostPort()},
                       m_config.path());
    QVERIFY(second.finished());
    QVERIFY2(second.exitCode() == 0, qPrintable(second.out + second.err));
    QVERIFY2(second.out.contains(u"no day after 2001-04-22 is published yet\n"_s),
             qPrintable(second.out));
    // This run's counts, not the window's since it started; its end line on standard output.
    QVERIFY2(second.out.contains(u"days: 0 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(second.out));
    QVERIFY2(second.out.contains(u"photos: 0 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(second.out));
}

void tst_Instance::interruptedHandOverStopsTheWindowsRun()
{
    SamplePublisher publisher(QDate(2001, 4, 24));
    QVERIFY(publisher.start());
    // The second day's page keeps the run busy until the signal comes.
    publisher.setPathDelayMs(SamplePublisher::dayPagePath(QDate(2001, 4, 22)), 20000);
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());

    SecondStart collect(folder.path(), {u"--collect"_s, u"--from"_s, u"2001-04-21"_s},
                        m_config.path());
    QVERIFY2(collect.printed(u"2001-04-21  recorded"_s), qPrintable(collect.out));
    QVERIFY(window->harvest().Harvesting);
    collect.signal(SIGINT);
    QVERIFY(collect.finished());
    QCOMPARE(collect.exitCode(), 1);
    QVERIFY2(collect.err.contains(u"interrupted"_s), qPrintable(collect.err));
    QVERIFY2(collect.out.contains(u"days: 1 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(collect.out));
    // The window's harvest has stopped and the window is free for the next run.
    QTRY_VERIFY(!window->harvest().Harvesting);
    QVERIFY(!IsDateRecorded(QDate(2001, 4, 24)));
}

// The window's run meets a day page it cannot have and shows its box, which nobody clicks: the
// handed-over run still reports to the command and ends.
void tst_Instance::handedOverRunNeverWaitsForABox()
{
    SamplePublisher publisher(QDate(2001, 4, 24));
    QVERIFY(publisher.start());
    SamplePublisher::PageFault fault;
    fault.kind = SamplePublisher::PageFault::Status;
    fault.status = 403;
    publisher.setPageFault(SamplePublisher::dayPagePath(QDate(2001, 4, 22)), fault);
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    options.pageRetryPauseMs = 100;
    WindowFixture window(options);
    QVERIFY(window.start());

    std::unique_ptr<SecondStart> collect;
    // A box stays up, as a modal box does, until the command has ended (or the time is up).
    bool boxShown = false;
    bool endedWhileShown = false;
    window.boxes.onBox = [&](const RecordedBox&) {
        if (boxShown)
            return;
        boxShown = true;
        endedWhileShown = QTest::qWaitFor([&] { return !collect->running(); }, RunTimeoutMs);
    };
    collect = std::make_unique<SecondStart>(
        folder.path(), QStringList{u"--collect"_s, u"--from"_s, u"2001-04-21"_s}, m_config.path());
    QVERIFY(collect->finished());
    QVERIFY(boxShown);
    QVERIFY(endedWhileShown);
    QVERIFY2(collect->exitCode() == 1, qPrintable(collect->out + collect->err));
    QVERIFY2(collect->err.contains(u"HTTP 403 Forbidden"_s), qPrintable(collect->err));
    QVERIFY2(collect->out.contains(u"days: 1 recorded, 0 already recorded, 1 failed\n"_s),
             qPrintable(collect->out));
    QTRY_VERIFY(!window->harvest().Harvesting);
}

void tst_Instance::optionsTheWindowCannotHonour_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("another publisher")
        << QStringList{u"--publisher-host"_s, u"127.0.0.1:1"_s} << u"--publisher-host"_s;
    QTest::newRow("other pages") << QStringList{u"--pages"_s, u"9"_s} << u"--pages"_s;
    QTest::newRow("photo size") << QStringList{u"--max-photo-size"_s, u"1"_s}
                                << u"--max-photo-size"_s;
    QTest::newRow("wallpaper") << QStringList{u"--set-wallpaper"_s} << u"--set-wallpaper"_s;
}

// Refused with exit status 2 and a line that names the option; nothing is harvested.
void tst_Instance::optionsTheWindowCannotHonour()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    SamplePublisher publisher(QDate(2001, 4, 22));
    QVERIFY(publisher.start());
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());

    SecondStart collect(folder.path(), QStringList{u"--collect"_s} + arguments, m_config.path());
    QVERIFY(collect.finished());
    QCOMPARE(collect.exitCode(), 2);
    QVERIFY2(collect.err.contains(u"cannot honour "_s + named), qPrintable(collect.err));
    QCOMPARE(publisher.totalRequests(), 0);
    QVERIFY(!window->harvest().Harvesting);
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Instance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance.moc"
