/*
 * Turns the program's arguments into a CommandLine and then into run options. ParseCommandLine
 * refuses any argument whose bytes do not survive the system's encoding, parses the rest with
 * QCommandLineParser and picks one mode: help, version, usage error (exit status 2), setup,
 * collect or window. ReadRunOptions then fills PodOptions from the command line, the remembered
 * settings, the defaults and the environment. ReadCollectOptions comes after it, because it copies
 * the publisher host, home host and page count that ReadRunOptions settled into the
 * CollectOptions. It also checks the dates and the download limits.
 */
#include "app/CommandLine.h"

#include "app/CollectRun.h"
#include "base/ArchiveCalendar.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"
#include "download/DownloadLimits.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Looks at the raw arguments rather than the parser. For name "--collect", both "--collect" and
// "--collect=x" match, but "--collected" does not, because the byte after the prefix is 'e', not
// the end or '='.
bool hasArgument(int argc, char** argv, const char* name)
{
    // Both "--name value" and "--name=value".
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        // strncmp only compares the prefix; the byte that follows it decides whether this is the
        // whole option name.
        if (std::strncmp(argv[i], name, length) == 0 &&
            (argv[i][length] == '\0' || argv[i][length] == '='))
            return true;
    }
    return false;
}

// Only declares the options; ParseCommandLine is what checks which of them go together
// (--set-wallpaper with --collect, and ReadCollectOptions for --from and --to).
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
    // Hidden from --help but still parsed; readDownloadOptions accepts 0 to 60000 for it.
    retryPause.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(retryPause);
}

// The help: the options with their defaults, then examples.
QString helpText(const QCommandLineParser& parser)
{
    const QString examples =
        u"\nExamples:\n"
        "  pod --setup ~/photos && cd ~/photos && pod --publisher-host publisher.example:80\n"
        "      make a working folder, then collect in the window\n"
        "  cd ~/photos && pod --collect --repair --publisher-host publisher.example:80\n"
        "      collect the new days and fetch missing photos without a window (daily timer)\n"_s;
    // Read before the application exists, the help cannot know the program's own name.
    QString help = parser.helpText();
    // QCommandLineParser writes this placeholder when there is no application object, so the fixed
    // name "pod" is put in.
    help.replace(u"<executable_name>"_s, u"pod"_s);
    return help + examples;
}

// Status 2 is the "bad usage" status that the --collect help text promises.
CommandLine usageError(const QString& message)
{
    CommandLine line;
    line.mode = CommandLine::Mode::UsageError;
    line.message = message;
    line.exitStatus = 2;
    return line;
}

// Tells an option that was not given (nullopt) from one given with an empty value, which callers
// such as chosenHost treat differently.
std::optional<QString> valueOf(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return std::nullopt;
    return parser.value(name);
}

// A host from the command line, else the remembered one, else the default; in the form the
// browser gives it back. Empty (with the reason on standard error) when it is no host[:port].
QString chosenHost(const std::optional<QString>& option, const char* name,
                   const QString& remembered, const char* fallback)
{
    // Precedence: the command line, then the remembered setting when it is not empty, then the
    // built-in default. An option given as an empty string still wins and is judged by
    // NormalHostAndPort.
    const QString given = option                  ? *option
                          : !remembered.isEmpty() ? remembered
                                                  : QString::fromLatin1(fallback);
    const QString host = NormalHostAndPort(given);
    // The message names the option when the host came from the command line, otherwise the
    // remembered host, since only that one can be changed in Settings.
    if (host.isEmpty())
        std::fprintf(
            stderr, "pod: %s needs a web host with an optional port (host[:port]), not \"%s\"%s\n",
            option ? qPrintable(u"--"_s + QString::fromLatin1(name)) : "the remembered host",
            qPrintable(given), option ? "" : " (change it in Settings)");
    return host;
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
        // Only a positive whole number replaces the default. An unset variable, text, 0 or a
        // negative value leaves the option as it was.
        if (ok && ms > 0)
            *value = ms;
    }
}

// The download limits of an unattended run; false (with a line on standard error) for a value
// that is not a whole number of megabytes from 1 on.
bool readDownloadOptions(const CommandLine& line, DownloadLimits& limits)
{
    if (line.retryPauseMs) {
        bool ok = false;
        const int pause = line.retryPauseMs->toInt(&ok);
        // The longest pause is 60 times the first, so 500 ms gives pauses from 500 ms up to 30000
        // ms. 0 is allowed and makes every pause zero.
        if (!ok || pause < 0 || pause > 60000) {
            std::fprintf(stderr, "pod: --retry-pause-ms needs a number of milliseconds\n");
            return false;
        }
        limits.firstRetryPauseMs = pause;
        limits.maxRetryPauseMs = pause * 60;
    }
    if (!line.maxPhotoSize)
        return true;
    bool ok = false;
    const qint64 megabytes = line.maxPhotoSize->toLongLong(&ok);
    // The upper bound is 1048576 MB, which is 2^40 bytes after the multiplication and fits easily
    // in qint64. For example, 64 becomes 67108864 bytes.
    if (!ok || megabytes < 1 || megabytes > 1024 * 1024) {
        std::fprintf(stderr,
                     "pod: --max-photo-size needs a whole number of megabytes, not \"%s\"\n",
                     qPrintable(*line.maxPhotoSize));
        return false;
    }
    limits.maxPhotoBytes = megabytes * 1024 * 1024;
    return true;
}

} // namespace

bool KeepsItsBytes(const QByteArray& path)
{
    // A round trip through the local 8-bit encoding: bytes that are not valid in it decode to
    // replacement characters and encode back differently, so the comparison fails.
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

QString PathBytesText(const QByteArray& path)
{
    QString text;
    // Printable ASCII (0x20 to 0x7e) is kept as it is; every other byte is written as \x and two
    // lowercase hex digits. For example, byte 0xE9 gives "\xe9" and a newline gives "\x0a".
    for (const char byte : path) {
        const uchar value = uchar(byte);
        if (value >= 0x20 && value < 0x7f)
            text += QLatin1Char(byte);
        else
            text += u"\\x"_s + QString::number(value, 16).rightJustified(2, u'0');
    }
    return text;
}

CommandLine ParseCommandLine(int argc, char** argv)
{
    QStringList arguments;
    // Index 0 is the program's own path and is not checked.
    for (int i = 0; i < argc; ++i) {
        // An argument that is no text in the system's encoding would name another folder (its
        // odd bytes each read as U+FFFD): refused, never replaced.
        if (i > 0 && !KeepsItsBytes(QByteArray(argv[i])))
            return usageError(u"the argument \"%1\" is not text in this system's encoding, so "
                              "pod cannot name it as it is; rename the folder, or run pod with "
                              "a locale (LANG) that reads it"_s.arg(PathBytesText(argv[i])));
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    CommandLine line;
    // Help and version are answered before any other check, so "--help --set-wallpaper" still
    // prints the help.
    if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s)) {
        line.mode = CommandLine::Mode::Help;
        line.message = helpText(parser);
        return line;
    }
    if (parser.isSet(u"version"_s)) {
        line.mode = CommandLine::Mode::Version;
        return line;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(u"unexpected argument "_s + parser.positionalArguments().constFirst());
    // Checked here, not in ReadCollectOptions, so this mistake is reported before any setting is
    // read.
    if (parser.isSet(u"set-wallpaper"_s) && !parser.isSet(u"collect"_s))
        return usageError(u"--set-wallpaper goes with --collect"_s);
    // An empty string when --setup is not given; the mode below uses isSet, not this value.
    line.setupFolder = parser.value(u"setup"_s);
    line.publisherHost = valueOf(parser, u"publisher-host"_s);
    line.homeHost = valueOf(parser, u"home-host"_s);
    line.folder = valueOf(parser, u"folder"_s);
    line.from = valueOf(parser, u"from"_s);
    line.to = valueOf(parser, u"to"_s);
    line.pages = valueOf(parser, u"pages"_s);
    line.maxPhotoSize = valueOf(parser, u"max-photo-size"_s);
    line.retryPauseMs = valueOf(parser, u"retry-pause-ms"_s);
    line.collect = parser.isSet(u"collect"_s);
    line.repair = parser.isSet(u"repair"_s);
    line.setWallpaper = parser.isSet(u"set-wallpaper"_s);
    line.start = parser.isSet(u"start"_s);
    // Setup wins over everything else. Otherwise --collect or --repair alone selects the
    // windowless run (--repair needs no --collect), and anything else opens the window.
    if (parser.isSet(u"setup"_s))
        line.mode = CommandLine::Mode::Setup;
    else if (hasArgument(argc, argv, "--collect") || hasArgument(argc, argv, "--repair"))
        line.mode = CommandLine::Mode::Collect;
    else
        line.mode = CommandLine::Mode::Window;
    return line;
}

bool ReadRunOptions(const CommandLine& line, const PodSettings& settings, PodOptions& options)
{
    // Unlike the publisher host, the home host is taken as given, with no host[:port] check.
    options.homeHost = line.homeHost                  ? *line.homeHost
                       : !settings.homeHost.isEmpty() ? settings.homeHost
                                                      : options.homeHost;
    // The publisher's host in the form the browser gives it back, so that the pages it loads
    // are known as the publisher's.
    options.publisherHost = chosenHost(line.publisherHost, "publisher-host", settings.publisherHost,
                                       PodOptions::DefaultPublisherHost);
    if (options.publisherHost.isEmpty())
        return false;
    // Environment timings are applied after the hosts and before --pages, and they never fail the
    // run.
    applyPageTimings(options);
    if (line.pages) {
        bool ok = false;
        options.pagesInFlight = line.pages->toInt(&ok);
        // The value stays in options even when it is rejected, but the false return stops the run.
        if (!ok || options.pagesInFlight < 1 || options.pagesInFlight > MaxPagesInFlight) {
            std::fprintf(stderr, "pod: --pages needs a number from 1 to %d, not \"%s\"\n",
                         MaxPagesInFlight, qPrintable(*line.pages));
            return false;
        }
    }
    return true;
}

bool ReadCollectOptions(const CommandLine& line, const PodOptions& options, CollectOptions& collect,
                        DownloadLimits& limits)
{
    collect.collect = line.collect;
    collect.repair = line.repair;
    // The same parsing for --from and --to; each pointer pair links the parsed text to the date it
    // fills, and an absent option leaves its date invalid.
    for (const auto& [name, given, date] :
         {std::tuple{"from", &line.from, &collect.from}, std::tuple{"to", &line.to, &collect.to}}) {
        if (!*given)
            continue;
        *date = QDate::fromString(**given, Qt::ISODate);
        if (!date->isValid()) {
            std::fprintf(stderr, "pod: --%s needs a date as yyyy-MM-dd, not \"%s\"\n", name,
                         qPrintable(**given));
            return false;
        }
    }
    // Dates only steer a harvest, so they are refused with --repair alone.
    if ((collect.from.isValid() || collect.to.isValid()) && !collect.collect) {
        std::fprintf(stderr, "pod: --from and --to go with --collect\n");
        return false;
    }
    // The same day for both is allowed and harvests one day.
    if (collect.from.isValid() && collect.to.isValid() && collect.from > collect.to) {
        std::fprintf(stderr,
                     "pod: --from %s is later than --to %s, so there is no day to harvest\n",
                     qPrintable(collect.from.toString(Qt::ISODate)),
                     qPrintable(collect.to.toString(Qt::ISODate)));
        return false;
    }
    if (!readDownloadOptions(line, limits))
        return false;
    // What a window the run is handed to must be able to honour.
    if (line.publisherHost)
        collect.publisherHost = options.publisherHost;
    if (line.homeHost)
        collect.homeHost = options.homeHost;
    if (line.pages)
        collect.pagesInFlight = options.pagesInFlight;
    if (line.maxPhotoSize)
        collect.maxPhotoBytes = limits.maxPhotoBytes;
    collect.setWallpaper = line.setWallpaper;
    return true;
}
