#include "app/RunModes.h"

#include "app/CollectRun.h"
#include "app/CommandLine.h"
#include "app/InstanceChannel.h"
#include "app/PodApplication.h"
#include "app/Startup.h"
#include "app/TfmMain.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"
#include "base/StartFolder.h"
#include "base/WorkingFolder.h"
#include "desktop/FolderOffer.h"
#include "desktop/WallpaperSetter.h"
#include "download/DownloadEngine.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "widgets/UiContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// After an unattended run: the newest day's photo as the wallpaper, when the run recorded that
// day. 0 when it is set or there is nothing new to set, 1 when it could not be set.
int setNewestWallpaper(const UiContext& context, const CollectRun& run)
{
    QDate newest;
    try {
        newest = LatestRecordedDate(context.paths.store());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wallpaper: %s\n", ErrorText(e).toLocal8Bit().constData());
        return 1;
    }
    if (!run.recordedDays().contains(newest)) {
        std::printf("wallpaper: no new day was recorded, the wallpaper is left as it is\n");
        return 0;
    }
    const QString file = DayWallpaperFile(newest, context.paths);
    if (file.isEmpty()) {
        std::fprintf(stderr, "wallpaper: %s\n",
                     context.MessageText(Msg::NoPhotoForWallpaper).toLocal8Bit().constData());
        return 1;
    }
    WallpaperSetter setter(context);
    QEventLoop loop;
    bool set = false;
    QObject::connect(&setter, &WallpaperSetter::Finished, &loop,
                     [&](bool ok, const QString& message) {
                         set = ok;
                         std::fprintf(ok ? stdout : stderr, "wallpaper: %s\n",
                                      message.toLocal8Bit().constData());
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

} // namespace

int RunSetup(int argc, char** argv, const CommandLine& line)
{
    QCoreApplication app(argc, argv);
    const QString& folder = line.setupFolder;
    if (QDir::isRelativePath(folder) && !CurrentFolderKeepsItsBytes())
        return 2;
    try {
        const QStringList created = CreateWorkingFolder(folder);
        const QString createdLine = ShippedMessageText(Msg::TerminalCreated);
        for (const QString& path : created)
            std::printf("%s\n", createdLine.arg(path).toLocal8Bit().constData());
        std::printf(
            "%s\n",
            ShippedMessageText(Msg::TerminalFolderReady).arg(folder).toLocal8Bit().constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pod: %s\n", ErrorText(e).toLocal8Bit().constData());
        return 2;
    }
}

bool GraphicalSessionReachable(int argc, char** argv)
{
    QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            requested = QString::fromLocal8Bit(argv[i + 1]);
    }
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (requested.isEmpty())
        return x11 || wayland;
    // Any one of the platforms tried in turn that can start is enough.
    for (const QString& entry : requested.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0).trimmed();
        if (name == u"xcb"_s) {
            if (x11)
                return true;
        } else if (name.startsWith(u"wayland"_s)) {
            if (wayland)
                return true;
        } else {
            // offscreen, minimal, vnc, eglfs, linuxfb, ...: no display server needed.
            return true;
        }
    }
    return false;
}

QString NoGraphicalSessionLine()
{
    QString text = MessageText(LanguageCodeForLocale(QLocale::system()), Msg::NoGraphicalSession);
    if (text == u"E"_s)
        text = u"needs a graphical session to open its window, and none can be reached (no "
               u"display). Start it from the desktop, or collect without a window with "
               u"\"pod --collect\"."_s;
    return u"pod: "_s + text;
}

void PrepareWindowRun()
{
    // Rules given here yield to the user's QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(u"qt.webenginecontext.info=false"_s);
    // Without a screen (tests, CI) there is no OpenGL either: the browser draws in software,
    // and what Qt says about the missing graphics stays out of the output, as for an
    // unattended run.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"offscreen"_s)) {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        qInstallMessageHandler(quietMessages);
    }
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) {
        flags += " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }
}

void PrepareUnattendedRun()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen there is no OpenGL: the browser draws in software, and its report of the
    // graphics set-up stays out of the run's output.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QLoggingCategory::setFilterRules(u"qt.webenginecontext*=false"_s);
    qInstallMessageHandler(quietMessages);
    // The browser engine's own log lines go nowhere either.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --disable-logging --log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

bool EnterWorkingFolder(const CommandLine& line, bool window)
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
        FolderOfferFn offer;
        bool declined = false;
        if (window) {
            // Without a screen nobody can answer: the proposed folder is taken.
            offer = QGuiApplication::platformName() == u"offscreen"_s
                        ? FolderOfferFn([](const QString& proposed) { return proposed; })
                        : FolderOfferFn([&declined](const QString& proposed) {
                              const QString accepted = OfferWorkingFolder(proposed);
                              declined = accepted.isEmpty();
                              return accepted;
                          });
        }
        try {
            folder = ChooseWorkingFolder(QDir::currentPath(), settings, offer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pod: %s\n", ErrorText(e).toLocal8Bit().constData());
            return false;
        }
        if (declined) {
            // The person who pressed Cancel reads a sentence in their language; the terminal
            // says the same.
            std::fprintf(stderr, "pod: %s\n",
                         ShippedMessageText(Msg::NoWorkingFolderMade).toLocal8Bit().constData());
            TellOfferDeclined();
            return false;
        }
    }
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "pod: cannot enter the working folder %s\n", qPrintable(folder));
        return false;
    }
    return CurrentFolderKeepsItsBytes();
}

int RunCollect(PodApplication& app, const CommandLine& line, const PodOptions& options)
{
    CollectOptions collect;
    DownloadLimits limits;
    if (!ReadCollectOptions(line, options, collect, limits))
        return 2;
    // The window holds the folder: it runs the request with its own engines and reports back.
    if (const std::optional<int> status = RelayCollectToWindow(QDir::currentPath(), collect))
        return *status;
    UiContext context(options);
    // The folder entered above: every part takes its files from it.
    context.SetWorkingFolder(QDir::currentPath());
    HarvestEngine harvest(context);
    DownloadEngine downloads(context);
    downloads.downloadLimits = limits;
    CollectRun run(context, harvest, downloads, collect);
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

int RunWindow(PodApplication& app, const CommandLine& line, const PodOptions& options)
{
    // A window already open for this folder comes to the front instead.
    if (ActivateRunningWindow(QDir::currentPath()))
        return 0;
    TfmMain window(options);
    window.context().SetWorkingFolder(QDir::currentPath());
    // Without a screen nobody can answer a box: it is answered at once instead of waiting
    // forever. A box that ends the program is also written to standard error.
    if (QGuiApplication::platformName() == u"offscreen"_s) {
        window.context().seams.messageBox = [](QWidget*, QMessageBox::Icon, const QString&,
                                               const QString&, QMessageBox::StandardButtons buttons,
                                               const UiSeams::ButtonTexts&) {
            return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        };
    }
    try {
        if (!window.FormCreate())
            return 1;
    } catch (const std::exception& e) {
        // A failure during start-up is shown like any other fatal error.
        window.AppException(e);
        return 1;
    }
    window.show();
    if (line.start) {
        // The Get tab has proposed its day when the window was shown: press Start for the user.
        QTimer::singleShot(0, &window, [&window] {
            if (!window.harvest().isHarvesting())
                window.tsGet->btnGetClick();
        });
    }
    return app.exec();
}
