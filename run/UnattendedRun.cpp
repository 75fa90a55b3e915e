#include "run/UnattendedRun.h"

#include "base/BusAutolaunch.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"
#include "download/DownloadEngine.h"
#include "run/CollectRun.h"
#include "run/CollectionSession.h"
#include "run/CommandLine.h"
#include "run/InstanceChannel.h"
#include "run/WallpaperSetter.h"
#include "store/PodError.h"
#include "store/RecordStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A line of the wallpaper's, as the terminal takes it.
QByteArray wallpaperLine(const QString& text)
{
    return ShippedMessageText(Msg::TerminalWallpaperLine).arg(text).toLocal8Bit();
}

// After an unattended run: the newest day's photo as the wallpaper, when the run recorded that
// day. 0 when it is set or there is nothing new to set, 1 when it could not be set.
int setNewestWallpaper(const PodContext& context, const CollectRun& run)
{
    QDate newest;
    try {
        newest = LatestRecordedDate(context.paths.store());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", wallpaperLine(ErrorText(e)).constData());
        return 1;
    }
    if (!run.recordedDays().contains(newest)) {
        std::printf("%s\n",
                    wallpaperLine(ShippedMessageText(Msg::TerminalWallpaperUnchanged)).constData());
        return 0;
    }
    const QString file = DayWallpaperFile(newest, context.paths);
    if (file.isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     wallpaperLine(context.MessageText(Msg::NoPhotoForWallpaper)).constData());
        return 1;
    }
    WallpaperSetter setter(context);
    QEventLoop loop;
    bool set = false;
    QObject::connect(
        &setter, &WallpaperSetter::Finished, &loop, [&](bool ok, const QString& message) {
            set = ok;
            std::fprintf(ok ? stdout : stderr, "%s\n", wallpaperLine(message).constData());
            loop.quit();
        });
    setter.start(file);
    loop.exec();
    return set ? 0 : 1;
}

// Drops what Qt and the browser engine say about their own set-up (runtime folders, graphics)
// from an unattended run's output; the program's own warnings begin with "pod:".
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg && !message.startsWith(u"pod:"_s))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

// A folder whose path is no text in the system's encoding would be named as another one (its
// odd bytes each read as U+FFFD), and its files looked for there: false, with the reason on
// standard error, when the current folder is one.
bool CurrentFolderKeepsItsBytes()
{
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here) || KeepsItsBytes(QByteArray(here)))
        return true;
    std::fprintf(stderr,
                 "pod: the working folder's path \"%s\" is not text in this system's encoding, "
                 "so pod cannot name it as it is; rename the folder, or run pod with a locale "
                 "(LANG) that reads it\n",
                 PathBytesText(QByteArray(here)).toLocal8Bit().constData());
    return false;
}

void InstallQuietMessageHandler()
{
    qInstallMessageHandler(quietMessages);
}

void PrepareUnattendedRun()
{
    // Without a session bus, none is started (it would outlive the run).
    PreventBusAutolaunch();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen there is no OpenGL: the browser draws in software, and its report of the
    // graphics set-up stays out of the run's output.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QLoggingCategory::setFilterRules(u"qt.webenginecontext*=false"_s);
    InstallQuietMessageHandler();
    // The browser engine's own log lines go nowhere either.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --disable-logging --log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

bool EnterWorkingFolder(const CommandLine& line, const FolderOfferFn& offer, const bool* declined)
{
    if (!line.folder && !CurrentFolderKeepsItsBytes())
        return false;
    QString folder;
    if (line.folder) {
        folder = *line.folder;
        if (!QFileInfo(folder).isDir()) {
            std::fprintf(
                stderr, "pod: %s\n",
                ShippedMessageText(Msg::UsageFolder).arg(folder).toLocal8Bit().constData());
            return false;
        }
    } else {
        PodSettings settings = PodSettings::Load();
        const QString current = QDir::currentPath();
        try {
            folder = ChooseWorkingFolder(current, settings, offer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pod: %s\n", ErrorText(e).toLocal8Bit().constData());
            return false;
        }
        // An unattended run started elsewhere (by a timer, in the home folder) says first where
        // its files go.
        if (!offer && !folder.isEmpty() && folder != current) {
            std::printf("%s\n", ShippedMessageText(Msg::CollectingIntoRemembered)
                                    .arg(QDir::toNativeSeparators(folder))
                                    .toLocal8Bit()
                                    .constData());
            std::fflush(stdout);
        }
        if (declined && *declined) {
            // The person who pressed Cancel reads a sentence in their language; the terminal
            // says the same.
            std::fprintf(stderr, "pod: %s\n",
                         ShippedMessageText(Msg::NoWorkingFolderMade).toLocal8Bit().constData());
            return false;
        }
    }
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "pod: cannot enter the working folder %s\n", qPrintable(folder));
        return false;
    }
    return CurrentFolderKeepsItsBytes();
}

int RunCollect(QCoreApplication& app, const CommandLine& line, const PodOptions& options)
{
    CollectOptions collect;
    DownloadLimits limits;
    if (!ReadCollectOptions(line, options, collect, limits))
        return 2;
    // The window holds the folder: it runs the request with its own engines and reports back.
    if (const std::optional<int> status = RelayCollectToWindow(QDir::currentPath(), collect))
        return *status;
    PodContext context(options);
    // The folder entered above: every part takes its files from it.
    context.SetWorkingFolder(QDir::currentPath());
    CollectionSession session(context);
    session.downloads().downloadLimits = limits;
    CollectRun run(session, collect);
    QObject::connect(&run, &CollectRun::Finished, &app, &QCoreApplication::exit);
    try {
        if (!run.Prepare())
            return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pod: %s\n", ErrorText(e).toLocal8Bit().constData());
        return 2;
    }
    run.catchTerminationSignals();
    QTimer::singleShot(0, &run, &CollectRun::start);
    // A fatal error ends the event loop with status 1 before the run could finish.
    const int status = qMax(app.exec(), run.exitStatus());
    if (!line.setWallpaper || !run.completed())
        return status;
    return qMax(status, setNewestWallpaper(context, run));
}
