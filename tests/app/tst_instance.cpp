#include "app/PodApplication.h"
#include "base/InstanceLock.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/PodSettings.h"
#include "base/WorkingFolder.h"
#include "desktop/PodTray.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "run/InstanceChannel.h"
#include "samplepub/SamplePublisher.h"
#include "store/RecordStore.h"
#include "support/PodProcess.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int RunTimeoutMs = 60000;

// The real program, started in `folder` while the window under test holds it, with the
// settings of the test.
PodProcess::Setup beside(const QString& folder, const QString& config,
                         const QMap<QString, QString>& variables = {})
{
    PodProcess::Setup setup;
    setup.folder = folder;
    setup.configHome = config;
    setup.variables = variables;
    return setup;
}

// A window's socket held by another user: listens on `path` and answers any request with a
// line full of escape sequences and a success. Run as that user; `ready` is made once it
// listens.
const char* const ForeignWindowScript = R"(
use IO::Socket::UNIX;
my ($path, $ready) = @ARGV;
my ($dir) = $path =~ m{^(.*)/[^/]+$};
mkdir $dir, 0777; chmod 0777, $dir;
unlink $path;
my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $path, Listen => 5)
    or die "listen: $!";
chmod 0777, $path;
open(my $f, '>', $ready) or die; close $f;
while (my $c = $server->accept) {
    my $request = <$c>;
    print $c qq({"out":"\\u001b]0;OWNED\\u0007\\u001b[2J FOREIGN LINE"}\n{"status":0}\n);
    close $c;
}
)";

// A peer of the same user that misbehaves: holds `count` connections without a word, then
// sends one line of up to `bytes` bytes without an end, says how far it got, and keeps it all
// open.
const char* const FloodScript = R"(
use IO::Socket::UNIX;
$SIG{PIPE} = 'IGNORE';
$| = 1;
my ($path, $count, $bytes) = @ARGV;
my @held;
for (1 .. $count) {
    my $c = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Peer => $path) or last;
    push @held, $c;
}
my $w = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Peer => $path) or die "connect: $!";
my $chunk = 'x' x 65536;
my $sent = 0;
while ($sent < $bytes) {
    my $n = syswrite($w, $chunk);
    last unless defined $n;
    $sent += $n;
}
print "held ", scalar(@held), " sent $sent\n";
sleep 120;
)";

// The process's open descriptors and resident memory in kB.
int openDescriptors()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System).size());
}

qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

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
    void foreignSocketIsIgnored_data();
    void foreignSocketIsIgnored();
    void misbehavingPeerIsBounded();
    void handedOverRunNeverWaitsForABox();
    void handedOverRunHearsHarvestFailures_data();
    void handedOverRunHearsHarvestFailures();
    void optionsTheWindowCannotHonour_data();
    void optionsTheWindowCannotHonour();
    void handedOverRangeOfRecordedDays();
    void collectRefusedWhileTheWindowCollects_data();
    void collectRefusedWhileTheWindowCollects();
    void socketFoldersTooLong();
    void timerRunFindsTheWindow_data();
    void timerRunFindsTheWindow();
    void recordedSocketOnlyFromTheUser_data();
    void recordedSocketOnlyFromTheUser();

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
    PodProcess second({},
                      beside(fromElsewhere ? elsewhere.path() : folder.path(), m_config.path()));
    QVERIFY(second.finishWithEvents() && second.endedNormally());
    QVERIFY2(second.exitCode() == 0, qPrintable(second.err()));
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

    PodProcess collect({u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-22"_s},
                       beside(folder.path(), m_config.path()));
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    QVERIFY2(collect.exitCode() == exitCode, qPrintable(collect.out() + collect.err()));
    // The window's own harvest ran, and its report came back through the unattended command.
    QCOMPARE(days.size(), 2);
    QVERIFY(IsDateRecorded(QDate(2001, 4, 21)));
    QVERIFY(IsDateRecorded(QDate(2001, 4, 22)));
    QVERIFY(!IsDateRecorded(QDate(2001, 4, 23)));
    const QStringList lines = {u"2001-04-21  recorded\n"_s, u"2001-04-22  recorded\n"_s,
                               u"days: 2 recorded, 0 already recorded, 0 failed\n"_s,
                               photos + u'\n'};
    for (const QString& line : lines)
        QVERIFY2(collect.out().contains(line), qPrintable(collect.out()));
    QCOMPARE(collect.err().contains(u"failed: photo failed: "_s), photoMissing);
    if (photoMissing)
        QVERIFY2(collect.err().contains(missing), qPrintable(collect.err()));
    // The window goes on: its downloads still run and it can harvest again.
    QVERIFY(!window->harvest().isHarvesting());
    QVERIFY(QFileInfo(NormalPhotoFolder + SamplePublisher::dayFor(QDate(2001, 4, 21)).photoFileName)
                .isFile());
    // The run's last day was the run's own: Start at the window goes on to the archive's end.
    QSignalSpy stopped(&window->harvest(), &HarvestEngine::HarvestStopped);
    window->tsGet->btnGetClick();
    QVERIFY(stopped.wait(RunTimeoutMs));
    QVERIFY(IsDateRecorded(QDate(2001, 4, 24)));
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

    QStringList notices;
    window->context().seams.notify = [&](const QString&, const QString& notice, const QDate&) {
        notices << notice;
    };

    PodProcess first({u"--collect"_s}, beside(folder.path(), m_config.path()));
    QVERIFY(first.finishWithEvents() && first.endedNormally());
    QVERIFY2(first.exitCode() == 0, qPrintable(first.out() + first.err()));
    // The command prints its summary once; the window's end of the run is a notice there, not
    // a box, and no line of the command's.
    QCOMPARE(first.out().count(u"days: 3 recorded, 0 already recorded, 0 failed\n"_s), 1);
    const QString end = MessageText(u"ENU"_s, Msg::NewestDayReached);
    const QString printed = first.out() + first.err();
    QVERIFY2(!printed.contains(end), qPrintable(printed));
    QVERIFY2(window.boxes.boxes.isEmpty(), qPrintable(window.boxes.summary()));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(end + u'\n'), qPrintable(notices[0]));

    // The window's own publisher named again is no other setting.
    PodProcess second({u"--collect"_s, u"--publisher-host"_s, publisher.hostPort()},
                      beside(folder.path(), m_config.path()));
    QVERIFY(second.finishWithEvents() && second.endedNormally());
    QVERIFY2(second.exitCode() == 0, qPrintable(second.out() + second.err()));
    QVERIFY2(second.out().contains(u"no day after 2001-04-22 is published yet\n"_s),
             qPrintable(second.out()));
    // This run's counts, not the window's since it started; its end line on standard output.
    QVERIFY2(second.out().contains(u"days: 0 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(second.out()));
    QVERIFY2(second.out().contains(u"photos: 0 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(second.out()));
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

    PodProcess collect({u"--collect"_s, u"--from"_s, u"2001-04-21"_s},
                       beside(folder.path(), m_config.path()));
    QVERIFY2(collect.printed(u"2001-04-21  recorded"_s), qPrintable(collect.out()));
    QVERIFY(window->harvest().isHarvesting());
    collect.signal(SIGINT);
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    QCOMPARE(collect.exitCode(), 1);
    QVERIFY2(collect.err().contains(u"interrupted"_s), qPrintable(collect.err()));
    QVERIFY2(collect.out().contains(u"days: 1 recorded, 0 already recorded, 0 failed\n"_s),
             qPrintable(collect.out()));
    // The window's harvest has stopped and the window is free for the next run.
    QTRY_VERIFY(!window->harvest().isHarvesting());
    QVERIFY(!IsDateRecorded(QDate(2001, 4, 24)));
}

void tst_Instance::foreignSocketIsIgnored_data()
{
    QTest::addColumn<bool>("runtimeFolder"); // $XDG_RUNTIME_DIR set, else the temporary folder's
    QTest::addColumn<QString>("said");       // the line that says why the socket is ignored
    // Without $XDG_RUNTIME_DIR: the other user made the program's folder in /tmp first.
    QTest::newRow("folder made by another user") << false << u"belongs to another user"_s;
    // A socket of another user's in the user's own folder (moved there): the peer's id tells.
    QTest::newRow("socket of another user") << true << u"not by you; it is ignored"_s;
}

void tst_Instance::foreignSocketIsIgnored()
{
    QFETCH(bool, runtimeFolder);
    QFETCH(QString, said);
    if (::geteuid() != 0)
        QSKIP("needs root, to run the other user's side as nobody");
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    const QString perl = QStandardPaths::findExecutable(u"perl"_s);
    if (setpriv.isEmpty() || perl.isEmpty())
        QSKIP("needs setpriv and perl");

    SamplePublisher publisher(QDate(2001, 4, 22));
    QVERIFY(publisher.start());
    WorkingFolderFixture folder;
    // A temporary folder every user may write in, and the user's own runtime folder.
    QTemporaryDir shared;
    QVERIFY(
        QFile::setPermissions(shared.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther));
    QTemporaryDir runtime;
    const QString socketName = QFileInfo(InstanceServerName(folder.path())).fileName();
    QVERIFY(socketName.startsWith(u"pod-"_s));
    const QString foreignPath = runtimeFolder
                                    ? QString(shared.path() + u"/held/window"_s)
                                    : QString(shared.path() + u"/pod-runtime-0/"_s + socketName);
    const QString ready = shared.path() + u"/ready"_s;

    QProcess foreign;
    foreign.start(setpriv, {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, perl,
                            u"-e"_s, QString::fromLatin1(ForeignWindowScript), foreignPath, ready});
    QVERIFY(foreign.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ready), RunTimeoutMs);
    QMap<QString, QString> variables{{u"TMPDIR"_s, shared.path()}};
    if (runtimeFolder) {
        QVERIFY(QFile::rename(foreignPath, runtime.path() + u'/' + socketName));
        variables.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    } else {
        variables.insert(u"XDG_RUNTIME_DIR"_s, QString());
    }

    PodProcess collect({u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-21"_s,
                        u"--publisher-host"_s, publisher.hostPort()},
                       beside(folder.path(), m_config.path(), variables));
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    foreign.kill();
    foreign.waitForFinished();
    QVERIFY2(collect.exitCode() == 0, qPrintable(collect.out() + collect.err()));
    // Collected by the command itself; nothing of the other user's reached the terminal.
    QVERIFY(IsDateRecorded(QDate(2001, 4, 21)));
    QVERIFY2(collect.out().contains(u"2001-04-21  recorded\n"_s), qPrintable(collect.out()));
    const QString printed = collect.out() + collect.err();
    QVERIFY2(!printed.contains(u"FOREIGN"_s), qPrintable(printed));
    QVERIFY(!printed.contains(QChar(0x1b)));
    QVERIFY2(collect.err().contains(said), qPrintable(collect.err()));
}

void tst_Instance::misbehavingPeerIsBounded()
{
    const QString perl = QStandardPaths::findExecutable(u"perl"_s);
    if (perl.isEmpty())
        QSKIP("needs perl");
    WorkingFolderFixture folder;
    WindowFixture window;
    QVERIFY(window.start());
    window->show();
    window->tray()->HideToTray();
    const int descriptors = openDescriptors();
    const qint64 resident = residentKb();

    // Far more connections than the window keeps, and a line of 256 MB.
    constexpr qint64 LineBytes = 256 * 1024 * 1024;
    QProcess flood;
    flood.start(perl, {u"-e"_s, QString::fromLatin1(FloodScript), InstanceServerName(folder.path()),
                       u"900"_s, QString::number(LineBytes)});
    QVERIFY(flood.waitForStarted());
    QString report;
    QVERIFY(QTest::qWaitFor(
        [&] {
            report += QString::fromLatin1(flood.readAllStandardOutput());
            return report.contains(u'\n') || flood.state() == QProcess::NotRunning;
        },
        RunTimeoutMs));
    const QStringList words = report.split(u' ');
    QVERIFY2(words.size() == 4 && words.at(1).toInt() > 500, qPrintable(report));
    // The long line was cut off, not taken in.
    QVERIFY2(words.at(3).trimmed().toLongLong() < LineBytes, qPrintable(report));
    // The flood's connections are closed as the peer reads their end.
    QTRY_VERIFY2_WITH_TIMEOUT(
        openDescriptors() < descriptors + 40,
        qPrintable(u"%1 descriptors, %2 before"_s.arg(openDescriptors()).arg(descriptors)), 10000);
    QVERIFY2(residentKb() < resident + 64 * 1024,
             qPrintable(u"%1 kB resident, %2 kB before"_s.arg(residentKb()).arg(resident)));

    // A real second start is still answered while the peer holds its connections.
    QVERIFY(!window->isVisible());
    PodProcess second({}, beside(folder.path(), m_config.path()));
    QVERIFY(second.finishWithEvents() && second.endedNormally());
    QVERIFY2(second.exitCode() == 0, qPrintable(second.err()));
    QVERIFY(window->isVisible());
    flood.kill();
    flood.waitForFinished();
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

    std::unique_ptr<PodProcess> collect;
    // A box stays up, as a modal box does, until the command has ended (or the time is up).
    bool boxShown = false;
    bool endedWhileShown = false;
    window.boxes.onBox = [&](const RecordedBox&) {
        if (boxShown)
            return;
        boxShown = true;
        endedWhileShown = QTest::qWaitFor([&] { return !collect->running(); }, RunTimeoutMs);
    };
    collect =
        std::make_unique<PodProcess>(QStringList{u"--collect"_s, u"--from"_s, u"2001-04-21"_s},
                                     beside(folder.path(), m_config.path()));
    QVERIFY(collect->finishWithEvents() && collect->endedNormally());
    QVERIFY(boxShown);
    QVERIFY(endedWhileShown);
    QVERIFY2(collect->exitCode() == 1, qPrintable(collect->out() + collect->err()));
    QVERIFY2(collect->err().contains(u"HTTP 403 Forbidden"_s), qPrintable(collect->err()));
    QVERIFY2(collect->out().contains(u"days: 1 recorded, 0 already recorded, 1 failed\n"_s),
             qPrintable(collect->out()));
    QTRY_VERIFY(!window->harvest().isHarvesting());
}

void tst_Instance::handedOverRunHearsHarvestFailures_data()
{
    QTest::addColumn<bool>("leavesSite"); // else the second day's page answers 403
    QTest::addColumn<bool>("inTray");
    QTest::newRow("page given up") << false << false;
    QTest::newRow("next link leaves the site") << true << false;
    QTest::newRow("next link leaves the site, window in the tray") << true << true;
}

// What the harvest reports as a failure shows at the window as one box, reaches the command as
// one line, and fails the run, also while the window is in the tray (a notice, no box).
void tst_Instance::handedOverRunHearsHarvestFailures()
{
    QFETCH(bool, leavesSite);
    QFETCH(bool, inTray);
    WorkingFolderFixture folder; // first: the texts come from its language files
    SamplePublisher publisher(QDate(2001, 4, 24));
    QVERIFY(publisher.start());
    SamplePublisher other(QDate(2001, 4, 24));
    QVERIFY(other.start());
    const QString offSite =
        u"http://"_s + other.hostPort() + SamplePublisher::dayPagePath(QDate(2001, 4, 22));
    QString text;
    if (leavesSite) {
        publisher.setNextLinkHref(QDate(2001, 4, 21), offSite);
        text = MessageText(u"ENU"_s, Msg::PageOffSite) + u"\r\n"_s + offSite;
    } else {
        SamplePublisher::PageFault fault;
        fault.kind = SamplePublisher::PageFault::Status;
        fault.status = 403;
        publisher.setPageFault(SamplePublisher::dayPagePath(QDate(2001, 4, 22)), fault);
    }
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    options.pageRetryPauseMs = 100;
    WindowFixture window(options);
    QVERIFY(window.start());
    QStringList notices;
    window->context().seams.notify = [&](const QString&, const QString& notice, const QDate&) {
        notices << notice;
    };
    if (inTray) {
        window->show();
        window->tray()->HideToTray();
    }

    PodProcess collect({u"--collect"_s, u"--from"_s, u"2001-04-21"_s},
                       beside(folder.path(), m_config.path()));
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    QTRY_VERIFY(!window->harvest().isHarvesting());
    QVERIFY2(collect.exitCode() == 1, qPrintable(collect.out() + collect.err()));
    QVERIFY2(collect.out().contains(u"days: 1 recorded, 0 already recorded, "_s +
                                    (leavesSite ? u"0"_s : u"1"_s) + u" failed\n"_s),
             qPrintable(collect.out()));

    // The box comes from the event loop; in the tray, a notice says it at once instead.
    const auto criticalBoxes = [&] {
        QList<RecordedBox> critical;
        for (const RecordedBox& box : std::as_const(window.boxes.boxes)) {
            if (box.icon == QMessageBox::Critical)
                critical << box;
        }
        return critical;
    };
    QTRY_COMPARE(criticalBoxes().size(), inTray ? 0 : 1);
    const QList<RecordedBox> critical = criticalBoxes();
    if (inTray)
        QVERIFY(notices.contains(QString(text).replace(u"\r\n"_s, u"\n"_s)));
    else {
        QCOMPARE(critical[0].caption, MessageText(u"ENU"_s, Msg::ErrorCaption));
        if (leavesSite)
            QCOMPARE(critical[0].text, text);
        text = critical[0].text;
    }
    if (text.isEmpty())
        return;
    QString flat = text;
    flat.replace(u"\r\n"_s, u" "_s);
    // Heard once as the box's line (none for a notice), and listed once among the failures.
    const QStringList errLines = collect.err().split(u'\n');
    QCOMPARE(errLines.count(MessageText(u"ENU"_s, Msg::ErrorCaption) + u": "_s + flat),
             inTray ? 0 : 1);
    QCOMPARE(errLines.count(u"failed: "_s + flat), 1);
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

    PodProcess collect(QStringList{u"--collect"_s} + arguments,
                       beside(folder.path(), m_config.path()));
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    QCOMPARE(collect.exitCode(), 2);
    QVERIFY2(collect.err().contains(u"cannot honour "_s + named), qPrintable(collect.err()));
    QCOMPARE(publisher.totalRequests(), 0);
    QVERIFY(!window->harvest().isHarvesting());
}

// Days recorded before, walked again by a command: nothing on disk is fetched again, the counts
// are the run's own, and the window then proposes the day after the newest recorded one.
void tst_Instance::handedOverRangeOfRecordedDays()
{
    SamplePublisher publisher(QDate(2001, 4, 24));
    QVERIFY(publisher.start());
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());
    PodProcess first({u"--collect"_s}, beside(folder.path(), m_config.path()));
    QVERIFY(first.finishWithEvents() && first.endedNormally());
    QVERIFY2(first.exitCode() == 0, qPrintable(first.out() + first.err()));
    QTRY_COMPARE_WITH_TIMEOUT(window->downloads().ActiveDownloads(), 0, RunTimeoutMs);
    const int photosServed = publisher.photoRequests();
    QCOMPARE(photosServed, 10);
    // Another range run of the window leaves the picker behind the newest day.
    window->tsGet->dtpGet->setDate(QDate(2001, 4, 21));

    PodProcess again({u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-22"_s},
                     beside(folder.path(), m_config.path()));
    QVERIFY(again.finishWithEvents() && again.endedNormally());
    QVERIFY2(again.exitCode() == 0, qPrintable(again.out() + again.err()));
    QVERIFY2(again.out().contains(u"days: 0 recorded, 2 already recorded, 0 failed\n"_s),
             qPrintable(again.out()));
    QVERIFY2(again.out().contains(u"photos: 0 fetched, 0 substituted, 0 failed\n"_s),
             qPrintable(again.out()));
    QCOMPARE(publisher.photoRequests(), photosServed);
    QCOMPARE(window->tsGet->dtpGet->date(), QDate(2001, 4, 25));
    QVERIFY2(window->tsGet->edURL->text().contains(u"month=04&day=25"_s),
             qPrintable(window->tsGet->edURL->text()));
}

void tst_Instance::collectRefusedWhileTheWindowCollects_data()
{
    QTest::addColumn<bool>("handedOver"); // the run going on came from another command
    QTest::newRow("the window's own run") << false;
    QTest::newRow("a run handed over") << true;
}

// A refused run is bad timing, not a failed run: exit status 2, as for every refused start,
// and the run going on is left alone.
void tst_Instance::collectRefusedWhileTheWindowCollects()
{
    QFETCH(bool, handedOver);
    SamplePublisher publisher(QDate(2001, 4, 24));
    QVERIFY(publisher.start());
    // The second day's page keeps the run going while the second command comes.
    const QString slowPage = SamplePublisher::dayPagePath(QDate(2001, 4, 22));
    publisher.setPathDelayMs(slowPage, 15000);
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());

    std::unique_ptr<PodProcess> first;
    if (handedOver)
        first = std::make_unique<PodProcess>(QStringList{u"--collect"_s},
                                             beside(folder.path(), m_config.path()));
    else
        window->tsGet->btnGetClick();
    QTRY_VERIFY_WITH_TIMEOUT(publisher.requestCount(slowPage) > 0, RunTimeoutMs);
    QVERIFY(window->harvest().isHarvesting());

    PodProcess refused({u"--collect"_s}, beside(folder.path(), m_config.path()));
    QVERIFY(refused.finishWithEvents() && refused.endedNormally());
    QCOMPARE(refused.exitCode(), 2);
    QVERIFY2(refused.err().contains(u"the window is collecting already"_s),
             qPrintable(refused.err()));
    QVERIFY2(!refused.out().contains(u"days:"_s), qPrintable(refused.out()));
    // The run going on carries on to the archive's end.
    QVERIFY(window->harvest().isHarvesting());
    QTRY_VERIFY_WITH_TIMEOUT(IsDateRecorded(QDate(2001, 4, 24)), RunTimeoutMs);
    if (first) {
        QVERIFY(first->finishWithEvents() && first->endedNormally());
        QCOMPARE(first->exitCode(), 0);
    }
}

// $XDG_RUNTIME_DIR and $TMPDIR both so long that no socket's path fits in them (a socket's path
// has at most 107 bytes): the window listens in the program's own folder in /tmp instead, and
// `pod --collect` with the same variables hands its run to it.
void tst_Instance::socketFoldersTooLong()
{
    QTemporaryDir base;
    const QString runtime = base.path() + u'/' + QString(100, u'r');
    const QString temp = base.path() + u'/' + QString(100, u't');
    QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(temp));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(temp));

    SamplePublisher publisher(QDate(2001, 4, 22));
    QVERIFY(publisher.start());
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());
    const QString name = InstanceServerName(folder.path());
    QVERIFY2(name.startsWith(u"/tmp/pod-runtime-"_s), qPrintable(name));
    QSignalSpy days(&window->harvest(), &HarvestEngine::DayProcessed);

    PodProcess collect({u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-21"_s},
                       beside(folder.path(), m_config.path(),
                              {{u"XDG_RUNTIME_DIR"_s, runtime}, {u"TMPDIR"_s, temp}}));
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    QVERIFY2(collect.exitCode() == 0, qPrintable(collect.out() + collect.err()));
    // The window's own harvest ran the day.
    QCOMPARE(days.size(), 1);
    QVERIFY2(collect.out().contains(u"2001-04-21  recorded\n"_s), qPrintable(collect.out()));
}

void tst_Instance::timerRunFindsTheWindow_data()
{
    QTest::addColumn<bool>("copy"); // the run is in a copy of the folder, its lock copied along
    QTest::newRow("the window's folder") << false;
    QTest::newRow("a copy of the folder") << true;
}

// A daily timer's run (cron sets no XDG_RUNTIME_DIR, and hardly any other variable) reaches
// the window whose socket lies in the session's runtime folder: the window names its socket in
// the folder's lock. A copy of the folder, lock and all, is no way to the window.
void tst_Instance::timerRunFindsTheWindow()
{
    QFETCH(bool, copy);
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime);
    });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    SamplePublisher publisher(QDate(2001, 4, 22));
    QVERIFY(publisher.start());
    WorkingFolderFixture folder;
    PodOptions options;
    options.publisherHost = publisher.hostPort();
    WindowFixture window(options);
    QVERIFY(window.start());
    QVERIFY(InstanceServerName(folder.path()).startsWith(runtime.path() + u'/'));
    QSignalSpy days(&window->harvest(), &HarvestEngine::DayProcessed);

    QTemporaryDir home;
    QTemporaryDir copied;
    if (copy) {
        CreateWorkingFolder(copied.path());
        QVERIFY(QFile::copy(folder.path() + u"/pod.lock"_s, copied.filePath(u"pod.lock"_s)));
    }
    PodProcess::Setup bare;
    bare.folder = copy ? copied.path() : folder.path();
    bare.program = QStandardPaths::findExecutable(u"env"_s);
    QVERIFY(!bare.program.isEmpty());
    PodProcess collect({u"-i"_s, u"HOME="_s + home.path(),
                        u"PATH="_s + qEnvironmentVariable("PATH"), PodProcess::program(),
                        u"--collect"_s, u"--from"_s, u"2001-04-21"_s, u"--to"_s, u"2001-04-21"_s,
                        u"--publisher-host"_s, publisher.hostPort()},
                       bare);
    QVERIFY(collect.finishWithEvents() && collect.endedNormally());
    QVERIFY2(collect.exitCode() == 0, qPrintable(collect.out() + collect.err()));
    // The window's own harvest ran the day, or the copy's run did.
    QCOMPARE(days.size(), copy ? 0 : 1);
    QVERIFY2(collect.out().contains(u"2001-04-21  recorded\n"_s), qPrintable(collect.out()));
}

void tst_Instance::recordedSocketOnlyFromTheUser_data()
{
    QTest::addColumn<QString>("lock"); // how the lock file is there
    QTest::addColumn<bool>("taken");   // its socket is taken
    QTest::newRow("held by this user") << u"held"_s << true;
    QTest::newRow("a link to a lock") << u"link"_s << false;
    QTest::newRow("another user's file") << u"foreign"_s << false;
}

// The socket named in a working folder's lock is taken only from a plain file of this user's:
// nobody else can point this user's runs at a socket of their choosing.
void tst_Instance::recordedSocketOnlyFromTheUser()
{
    QFETCH(QString, lock);
    QFETCH(bool, taken);
    if (lock == u"foreign"_s && ::geteuid() != 0)
        QSKIP("needs root, to give the file to another user");
    QTemporaryDir dir;
    const QString socket = dir.filePath(u"window"_s);
    const QString held = dir.filePath(lock == u"link"_s ? u"elsewhere.lock"_s : u"pod.lock"_s);
    InstanceLock holder(held);
    QCOMPARE(holder.tryLock(), InstanceLock::Result::Taken);
    holder.RecordSocket(socket);
    if (lock == u"link"_s)
        QVERIFY(QFile::link(held, dir.filePath(u"pod.lock"_s)));
    else if (lock == u"foreign"_s)
        QCOMPARE(::chown(QFile::encodeName(held).constData(), 65534, 65534), 0);
    QCOMPARE(InstanceLock::RecordedSocket(dir.filePath(u"pod.lock"_s)), taken ? socket : QString());
}

int main(int argc, char** argv)
{
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    tst_Instance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instance.moc"
