#include "app/CollectRun.h"
#include "app/FolderOffer.h"
#include "app/InstanceChannel.h"
#include "app/MessageIds.h"
#include "app/PodApplication.h"
#include "app/PodContext.h"
#include "app/PodError.h"
#include "app/PodOptions.h"
#include "app/PodSettings.h"
#include "app/StartFolder.h"
#include "app/TfmMain.h"
#include "app/WallpaperSetter.h"
#include "app/WorkingFolder.h"
#include "download/DownloadEngine.h"
#include "harvest/ArchiveCalendar.h"
#include "harvest/GetTab.h"
#include "harvest/HarvestEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// More pages at once would only weigh on the publisher.
constexpr int MaxPagesInFlight = 16;

bool hasArgument(int argc, char** argv, const char* name)
{
    // Both "--name value" and "--name=value".
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 &&
            (argv[i][length] == '\0' || argv[i][length] == '='))
            return true;
    }
    return false;
}

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        u"Collects a publisher's photo-of-the-day archive into the working folder (the "
        "current directory when it is one, else the remembered one)."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({u"publisher-host"_s,
                      u"The publisher's web host for this run (default: the remembered one, "
                      "else %1)."_s.arg(QLatin1StringView(PodOptions::DefaultPublisherHost)),
                      u"host[:port]"_s});
    parser.addOption({u"home-host"_s,
                      u"The program's home-page host for this run (default: the remembered "
                      "one, else %1)."_s.arg(QLatin1StringView(PodOptions::DefaultHomeHost)),
                      u"host[:port]"_s});
    parser.addOption({u"folder"_s,
                      u"The working folder for this run, wherever the program was started."_s,
                      u"directory"_s});
    parser.addOption({u"setup"_s, u"Make a ready working folder in the given directory and exit."_s,
                      u"directory"_s});
    parser.addOption({u"collect"_s,
                      u"Without a window: harvest the days after the newest recorded one, fetch "
                      "their photos, report and exit (0 all collected, 1 something failed, 2 bad "
                      "usage or a failed start)."_s});
    parser.addOption({u"repair"_s,
                      u"Without a window: fetch the photos of recorded days whose files are "
                      "missing or empty (after the harvest with --collect)."_s});
    parser.addOption({u"set-wallpaper"_s,
                      u"With --collect: set the newest day's photo as the desktop's wallpaper "
                      "when the run recorded it."_s});
    parser.addOption({u"from"_s, u"With --collect: the first day to harvest."_s, u"yyyy-MM-dd"_s});
    parser.addOption({u"to"_s, u"With --collect: the last day to harvest."_s, u"yyyy-MM-dd"_s});
    parser.addOption({u"start"_s, u"Start harvesting as soon as the window opens."_s});
    parser.addOption({u"pages"_s,
                      u"How many day pages the harvest loads at once, from 1 (one after the "
                      "other) to %1 (default %2)."_s.arg(MaxPagesInFlight)
                          .arg(PodOptions().pagesInFlight),
                      u"N"_s});
    parser.addOption({u"max-photo-size"_s,
                      u"With --collect or --repair: abandon a photo larger than this many "
                      "megabytes (default 64)."_s,
                      u"MB"_s});
    // For tests: the first pause between the attempts at a photo (the longest is 60 times it).
    QCommandLineOption retryPause(u"retry-pause-ms"_s, u"First pause between attempts."_s, u"ms"_s);
    retryPause.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(retryPause);
}

// The download limits of an unattended run; false (with a line on standard error) for a value
// that is not a whole number of megabytes from 1 on.
bool readDownloadOptions(const QCommandLineParser& parser, DownloadLimits& limits)
{
    if (parser.isSet(u"retry-pause-ms"_s)) {
        bool ok = false;
        const int pause = parser.value(u"retry-pause-ms"_s).toInt(&ok);
        if (!ok || pause < 0 || pause > 60000) {
            std::fprintf(stderr, "pod: --retry-pause-ms needs a number of milliseconds\n");
            return false;
        }
        limits.firstRetryPauseMs = pause;
        limits.maxRetryPauseMs = pause * 60;
    }
    if (!parser.isSet(u"max-photo-size"_s))
        return true;
    bool ok = false;
    const qint64 megabytes = parser.value(u"max-photo-size"_s).toLongLong(&ok);
    if (!ok || megabytes < 1 || megabytes > 1024 * 1024) {
        std::fprintf(stderr,
                     "pod: --max-photo-size needs a whole number of megabytes, not \"%s\"\n",
                     qPrintable(parser.value(u"max-photo-size"_s)));
        return false;
    }
    limits.maxPhotoBytes = megabytes * 1024 * 1024;
    return true;
}

bool isUnattended(int argc, char** argv)
{
    return hasArgument(argc, argv, "--collect") || hasArgument(argc, argv, "--repair");
}

// After an unattended run: the newest day's photo as the wallpaper, when the run recorded that
// day. 0 when it is set or there is nothing new to set, 1 when it could not be set.
int setNewestWallpaper(const PodContext& context, const CollectRun& run)
{
    QDate newest;
    try {
        newest = LatestRecordedDate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wallpaper: %s\n", ErrorText(e).toLocal8Bit().constData());
        return 1;
    }
    if (!run.recordedDays().contains(newest)) {
        std::printf("wallpaper: no new day was recorded, the wallpaper is left as it is\n");
        return 0;
    }
    const QString file = DayWallpaperFile(newest);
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

// The unattended run: the same start-up, harvest and downloads as the window, without any
// window or widget. Exit status 0 when everything was collected, 1 when something failed, 2 for bad
// usage or a failed start.
int runCollect(PodApplication& app, QCommandLineParser& parser, const PodOptions& options)
{
    CollectOptions collect;
    collect.collect = parser.isSet(u"collect"_s);
    collect.repair = parser.isSet(u"repair"_s);
    for (const auto& [name, date] :
         {std::pair{u"from"_s, &collect.from}, std::pair{u"to"_s, &collect.to}}) {
        if (!parser.isSet(name))
            continue;
        *date = QDate::fromString(parser.value(name), Qt::ISODate);
        if (!date->isValid()) {
            std::fprintf(stderr, "pod: --%s needs a date as yyyy-MM-dd, not \"%s\"\n",
                         qPrintable(name), qPrintable(parser.value(name)));
            return 2;
        }
    }
    if ((collect.from.isValid() || collect.to.isValid()) && !collect.collect) {
        std::fprintf(stderr, "pod: --from and --to go with --collect\n");
        return 2;
    }
    if (collect.from.isValid() && collect.to.isValid() && collect.from > collect.to) {
        std::fprintf(stderr,
                     "pod: --from %s is later than --to %s, so there is no day to harvest\n",
                     qPrintable(collect.from.toString(Qt::ISODate)),
                     qPrintable(collect.to.toString(Qt::ISODate)));
        return 2;
    }
    const bool setWallpaper = parser.isSet(u"set-wallpaper"_s);
    DownloadLimits limits;
    if (!readDownloadOptions(parser, limits))
        return 2;
    // What a window the run is handed to must be able to honour.
    if (parser.isSet(u"publisher-host"_s))
        collect.publisherHost = options.publisherHost;
    if (parser.isSet(u"home-host"_s))
        collect.homeHost = options.homeHost;
    if (parser.isSet(u"pages"_s))
        collect.pagesInFlight = options.pagesInFlight;
    if (parser.isSet(u"max-photo-size"_s))
        collect.maxPhotoBytes = limits.maxPhotoBytes;
    collect.setWallpaper = setWallpaper;
    // The window holds the folder: it runs the request with its own engines and reports back.
    if (const std::optional<int> status = RelayCollectToWindow(QDir::currentPath(), collect))
        return *status;
    PodContext context(options);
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
    if (!setWallpaper || !run.completed())
        return status;
    return qMax(status, setNewestWallpaper(context, run));
}

// The page time limit, the pause before a page is loaded again, the no-progress limit of a run
// and the interval of the automatic collection may be changed through the environment (tests
// use this, so that a page that never comes takes seconds).
void applyPageTimings(PodOptions& options)
{
    for (const auto& [name, value] :
         {std::pair{"POD_PAGE_TIME_LIMIT_MS", &options.pageTimeLimitMs},
          std::pair{"POD_PAGE_RETRY_PAUSE_MS", &options.pageRetryPauseMs},
          std::pair{"POD_NO_PROGRESS_LIMIT_MS", &options.noProgressLimitMs},
          std::pair{"POD_COLLECT_INTERVAL_MS", &options.collectIntervalMs}}) {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue(name, &ok);
        if (ok && ms > 0)
            *value = ms;
    }
}

// Moves into the working folder of this run: the one --folder names, else the current
// directory when it is one, else the remembered one, else (for the window) one the user accepts
// to make. When there is none the run stays where it is, and its start-up says what is missing.
// False, with the reason on standard error, when --folder names no folder or the accepted
// folder cannot be made.
bool enterWorkingFolder(const QCommandLineParser& parser, bool window)
{
    QString folder;
    if (parser.isSet(u"folder"_s)) {
        folder = parser.value(u"folder"_s);
        if (!QFileInfo(folder).isDir()) {
            std::fprintf(stderr, "pod: --folder needs a folder, not \"%s\"\n", qPrintable(folder));
            return false;
        }
    } else {
        PodSettings settings = PodSettings::Load();
        FolderOfferFn offer;
        if (window) {
            // Without a screen nobody can answer: the proposed folder is taken.
            offer = QGuiApplication::platformName() == u"offscreen"_s
                        ? FolderOfferFn([](const QString& proposed) { return proposed; })
                        : FolderOfferFn(
                              [](const QString& proposed) { return OfferWorkingFolder(proposed); });
        }
        try {
            folder = ChooseWorkingFolder(QDir::currentPath(), settings, offer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "pod: %s\n", ErrorText(e).toLocal8Bit().constData());
            return false;
        }
    }
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        std::fprintf(stderr, "pod: cannot enter the working folder %s\n", qPrintable(folder));
        return false;
    }
    return true;
}

// A host from the command line, else the remembered one, else the default; in the form the
// browser gives it back. Empty (with the reason on standard error) when it is no host[:port].
QString chosenHost(const QCommandLineParser& parser, const char* option, const QString& remembered,
                   const char* fallback)
{
    const QString name = QString::fromLatin1(option);
    const QString given = parser.isSet(name)      ? parser.value(name)
                          : !remembered.isEmpty() ? remembered
                                                  : QString::fromLatin1(fallback);
    const QString host = NormalHostAndPort(given);
    if (host.isEmpty())
        std::fprintf(stderr,
                     "pod: %s needs a web host with an optional port (host[:port]), not \"%s\"%s\n",
                     parser.isSet(name) ? qPrintable(u"--"_s + name) : "the remembered host",
                     qPrintable(given), parser.isSet(name) ? "" : " (change it in Settings)");
    return host;
}

// The help: the options with their defaults, then examples.
void printHelp(const QCommandLineParser& parser)
{
    const QString examples =
        u"\nExamples:\n"
        "  pod --setup ~/photos && cd ~/photos && pod --publisher-host publisher.example:80\n"
        "      make a working folder, then collect in the window\n"
        "  cd ~/photos && pod --collect --repair --publisher-host publisher.example:80\n"
        "      collect the new days and fetch missing photos without a window (daily timer)\n"_s;
    // Read before the application exists, the help cannot know the program's own name.
    QString help = parser.helpText();
    help.replace(u"<executable_name>"_s, u"pod"_s);
    std::fputs((help + examples).toLocal8Bit().constData(), stdout);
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

// Makes a working folder without starting the window (no display needed).
int runSetup(int argc, char** argv, const QCommandLineParser& parser)
{
    QCoreApplication app(argc, argv);
    const QString folder = parser.value(u"setup"_s);
    try {
        const QStringList created = CreateWorkingFolder(folder);
        for (const QString& path : created)
            std::printf("created %s\n", path.toLocal8Bit().constData());
        std::printf("working folder ready: %s\n", folder.toLocal8Bit().constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pod: %s\n", ErrorText(e).toLocal8Bit().constData());
        return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before anything needs a display, so that --help, --version,
    // --setup and a wrong option work anywhere.
    QCoreApplication::setApplicationName(u"pod"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POD_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "pod: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s)) {
        printHelp(parser);
        return 0;
    }
    if (parser.isSet(u"version"_s)) {
        std::printf("pod %s\n", POD_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pod: unexpected argument %s\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        return 2;
    }
    if (parser.isSet(u"set-wallpaper"_s) && !parser.isSet(u"collect"_s)) {
        std::fprintf(stderr, "pod: --set-wallpaper goes with --collect\n");
        return 2;
    }
    if (parser.isSet(u"setup"_s))
        return runSetup(argc, argv, parser);
    // SIGINT and SIGTERM end an unattended run with its status from the first moment on, also
    // while the browser engine is still being started.
    if (isUnattended(argc, argv))
        CollectRun::CatchTerminationSignalsEarly();

    // An unattended run needs no display.
    if (isUnattended(argc, argv)) {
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
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    PodApplication::setQuitOnLastWindowClosed(false);
    UseProgramSettingsFile();

    PodOptions options;
    const PodSettings settings = PodSettings::Load();
    options.homeHost = parser.isSet(u"home-host"_s)   ? parser.value(u"home-host"_s)
                       : !settings.homeHost.isEmpty() ? settings.homeHost
                                                      : options.homeHost;
    // The publisher's host in the form the browser gives it back, so that the pages it loads
    // are known as the publisher's.
    options.publisherHost = chosenHost(parser, "publisher-host", settings.publisherHost,
                                       PodOptions::DefaultPublisherHost);
    if (options.publisherHost.isEmpty())
        return 2;
    applyPageTimings(options);
    if (parser.isSet(u"pages"_s)) {
        bool ok = false;
        options.pagesInFlight = parser.value(u"pages"_s).toInt(&ok);
        if (!ok || options.pagesInFlight < 1 || options.pagesInFlight > MaxPagesInFlight) {
            std::fprintf(stderr, "pod: --pages needs a number from 1 to %d, not \"%s\"\n",
                         MaxPagesInFlight, qPrintable(parser.value(u"pages"_s)));
            return 2;
        }
    }
    if (!enterWorkingFolder(parser, !isUnattended(argc, argv)))
        return 2;
    if (isUnattended(argc, argv))
        return runCollect(app, parser, options);

    // A window already open for this folder comes to the front instead.
    if (ActivateRunningWindow(QDir::currentPath()))
        return 0;
    TfmMain window(options);
    // Without a screen nobody can answer a box: it is answered at once instead of waiting
    // forever. A box that ends the program is also written to standard error.
    if (QGuiApplication::platformName() == u"offscreen"_s) {
        window.context().seams.messageBox = [](QWidget*, QMessageBox::Icon, const QString&,
                                               const QString&,
                                               QMessageBox::StandardButtons buttons) {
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
    if (parser.isSet(u"start"_s)) {
        // The Get tab has proposed its day when the window was shown: press Start for the user.
        QTimer::singleShot(0, &window, [&window] {
            if (!window.harvest().Harvesting)
                window.tsGet->btnGetClick();
        });
    }
    return app.exec();
}
