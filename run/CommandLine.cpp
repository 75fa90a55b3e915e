#include "run/CommandLine.h"

#include "base/ArchiveCalendar.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"
#include "base/ProcessLog.h"
#include "base/WorkingPaths.h"
#include "download/DownloadLimits.h"
#include "run/CollectRun.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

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

// A line of the terminal in the user's language.
QString text(int number)
{
    return ShippedMessageText(number);
}

void printError(const QString& message)
{
    std::fprintf(stderr, "pod: %s\n", message.toLocal8Bit().constData());
}

// Qt's own words of the command line (the help's headings, the help and version options, the
// parser's errors) in the user's language, where Qt has a translation for it.
class QtParserWords
{
public:
    QtParserWords()
    {
        m_loaded = m_translator.load(QLocale::system(), u"qtbase"_s, u"_"_s,
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    QString operator()(const char* source) const
    {
        const QString translated =
            m_loaded ? m_translator.translate("QCommandLineParser", source) : QString();
        return translated.isEmpty() ? QString::fromLatin1(source) : translated;
    }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// The parser's error in the user's language: its English sentences read back and said again
// in Qt's translation.
QString parserError(const QCommandLineParser& parser, const QtParserWords& qt)
{
    const QString error = parser.errorText();
    for (const char* source : {"Unknown option '%1'.", "Unknown options: %1.",
                               "Missing value after '%1'.", "Unexpected value after '%1'."}) {
        const QStringList parts = QString::fromLatin1(source).split(u"%1"_s);
        const QString pattern = QRegularExpression::escape(parts.value(0)) + u"(.*)"_s +
                                QRegularExpression::escape(parts.value(1));
        const QRegularExpressionMatch match =
            QRegularExpression(u'^' + pattern + u'$').match(error);
        if (match.hasMatch())
            return qt(source).arg(match.captured(1));
    }
    return error;
}

void addOptions(QCommandLineParser& parser, const QtParserWords& qt)
{
    parser.setApplicationDescription(text(Msg::HelpDescription));
    // The help and version options as Qt makes them, in the user's language.
    parser.addOption({{u"h"_s, u"help"_s, u"?"_s}, qt("Displays help on commandline options.")});
    QCommandLineOption helpAll(u"help-all"_s, qt("Displays help including Qt specific options."));
    helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(helpAll);
    parser.addOption({{u"v"_s, u"version"_s}, qt("Displays version information.")});
    parser.addOption(
        {u"publisher-host"_s,
         text(Msg::HelpPublisherHost).arg(QLatin1StringView(PodOptions::DefaultPublisherHost)),
         u"host[:port]"_s});
    parser.addOption({u"home-host"_s,
                      text(Msg::HelpHomeHost).arg(QLatin1StringView(PodOptions::DefaultHomeHost)),
                      u"host[:port]"_s});
    parser.addOption({u"folder"_s, text(Msg::HelpFolder), u"directory"_s});
    parser.addOption({u"setup"_s, text(Msg::HelpSetup), u"directory"_s});
    parser.addOption({u"collect"_s, text(Msg::HelpCollect)});
    parser.addOption({u"repair"_s, text(Msg::HelpRepair)});
    parser.addOption({u"changed"_s, text(Msg::HelpChanged)});
    parser.addOption({u"verify"_s, text(Msg::HelpVerify)});
    parser.addOption({u"deep"_s, text(Msg::HelpDeep)});
    parser.addOption({u"set-wallpaper"_s, text(Msg::HelpSetWallpaper)});
    parser.addOption({u"from"_s, text(Msg::HelpFrom), u"yyyy-MM-dd"_s});
    parser.addOption({u"to"_s, text(Msg::HelpTo), u"yyyy-MM-dd"_s});
    parser.addOption({u"start"_s, text(Msg::HelpStart)});
    parser.addOption({u"pages"_s,
                      text(Msg::HelpPages).arg(MaxPagesInFlight).arg(PodOptions().pagesInFlight),
                      u"N"_s});
    parser.addOption({u"max-photo-size"_s, text(Msg::HelpMaxPhotoSize), u"MB"_s});
    // For tests: the first pause between the attempts at a photo (the longest is 60 times it).
    QCommandLineOption retryPause(u"retry-pause-ms"_s, u"First pause between attempts."_s, u"ms"_s);
    retryPause.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(retryPause);
}

// The help: the options with their defaults, then examples.
QString helpText(const QCommandLineParser& parser, const QtParserWords& qt)
{
    const QString examples =
        u"\n"_s + text(Msg::HelpExamples) +
        u"\n  pod --setup ~/photos && cd ~/photos && pod --publisher-host publisher.example:80\n"
        "  cd ~/photos && pod --collect --repair --publisher-host publisher.example:80\n"
        "  cd ~/photos && pod --verify --deep\n"_s;
    // Read before the application exists, the help cannot know the program's own name. Its
    // headings are Qt's: they are said in the user's language here.
    QString help = parser.helpText();
    const QString usage = u"Usage: <executable_name> [options]"_s;
    if (help.startsWith(usage))
        help.replace(0, usage.size(), qt("Usage: %1").arg(u"pod "_s + qt("[options]")));
    help.replace(u"\nOptions:\n"_s, u"\n"_s + qt("Options:") + u'\n');
    help.replace(u"<executable_name>"_s, u"pod"_s);
    return help + examples;
}

CommandLine usageError(const QString& message)
{
    CommandLine line;
    line.mode = CommandLine::Mode::UsageError;
    line.message = message;
    line.exitStatus = 2;
    return line;
}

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
    const QString given = option                  ? *option
                          : !remembered.isEmpty() ? remembered
                                                  : QString::fromLatin1(fallback);
    const QString host = NormalHostAndPort(given);
    if (host.isEmpty())
        printError(option ? text(Msg::UsageHost).arg(u"--"_s + QString::fromLatin1(name), given)
                          : text(Msg::UsageRememberedHost).arg(given));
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
          std::pair{"POD_COLLECT_INTERVAL_MS", &options.collectIntervalMs},
          std::pair{"POD_RETRY_NOTE_MS", &options.retryNoteIntervalMs},
          std::pair{"POD_STORE_WAIT_MS", &options.storeWaitMs}}) {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue(name, &ok);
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
        if (!ok || pause < 0 || pause > 60000) {
            std::fprintf(stderr, "pod: --retry-pause-ms needs a number of milliseconds\n");
            return false;
        }
        limits.firstRetryPauseMs = pause;
        limits.maxRetryPauseMs = pause * 60;
    }
    // The least pace of a photo, in KB/s, through the environment.
    bool paceOk = false;
    const int pace = qEnvironmentVariableIntValue("POD_LEAST_PACE_KBPS", &paceOk);
    if (paceOk && pace > 0)
        limits.leastPaceBytesPerSecond = qint64(pace) * 1024;
    if (!line.maxPhotoSize)
        return true;
    bool ok = false;
    const qint64 megabytes = line.maxPhotoSize->toLongLong(&ok);
    if (!ok || megabytes < 1 || megabytes > 1024 * 1024) {
        printError(text(Msg::UsageMaxPhotoSize).arg(*line.maxPhotoSize));
        return false;
    }
    limits.maxPhotoBytes = megabytes * 1024 * 1024;
    return true;
}

} // namespace

bool KeepsItsBytes(const QByteArray& path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

QString PathBytesText(const QByteArray& path)
{
    QString text;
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
    const QtParserWords qt;
    addOptions(parser, qt);
    if (!parser.parse(arguments))
        return usageError(parserError(parser, qt));
    CommandLine line;
    if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s)) {
        line.mode = CommandLine::Mode::Help;
        line.message = helpText(parser, qt);
        return line;
    }
    if (parser.isSet(u"version"_s)) {
        line.mode = CommandLine::Mode::Version;
        return line;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            text(Msg::UsageUnexpectedArgument).arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(u"set-wallpaper"_s) && !parser.isSet(u"collect"_s))
        return usageError(text(Msg::UsageWallpaperWithCollect));
    if (parser.isSet(u"deep"_s) && !parser.isSet(u"verify"_s))
        return usageError(text(Msg::UsageDeepWithVerify));
    if (parser.isSet(u"changed"_s) && !parser.isSet(u"repair"_s))
        return usageError(text(Msg::UsageChangedWithRepair));
    if (parser.isSet(u"verify"_s) && (parser.isSet(u"collect"_s) || parser.isSet(u"repair"_s)))
        return usageError(text(Msg::UsageVerifyAlone));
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
    line.verify = parser.isSet(u"verify"_s);
    line.deep = parser.isSet(u"deep"_s);
    line.changed = parser.isSet(u"changed"_s);
    if (parser.isSet(u"setup"_s))
        line.mode = CommandLine::Mode::Setup;
    else if (line.verify)
        line.mode = CommandLine::Mode::Verify;
    else if (hasArgument(argc, argv, "--collect") || hasArgument(argc, argv, "--repair"))
        line.mode = CommandLine::Mode::Collect;
    else
        line.mode = CommandLine::Mode::Window;
    return line;
}

bool ReadRunOptions(const CommandLine& line, const PodSettings& settings, PodOptions& options)
{
    options.homeHost = line.homeHost                  ? *line.homeHost
                       : !settings.homeHost.isEmpty() ? settings.homeHost
                                                      : options.homeHost;
    // The publisher's host in the form the browser gives it back, so that the pages it loads
    // are known as the publisher's.
    options.publisherHost = chosenHost(line.publisherHost, "publisher-host", settings.publisherHost,
                                       PodOptions::DefaultPublisherHost);
    if (options.publisherHost.isEmpty())
        return false;
    applyPageTimings(options);
    options.writeCaptions = settings.writeCaptions;
    // A setting that is no on/off word keeps its default, and is named once.
    for (const PodSettings::UnreadWord& word : settings.unreadWords) {
        const QString note = text(Msg::SettingsWordUnread)
                                 .arg(word.key + u'=' + word.value, QSettings().fileName(),
                                      word.fallback ? u"true"_s : u"false"_s);
        printError(note);
        options.settingsNotes << note;
    }
    if (line.pages) {
        bool ok = false;
        options.pagesInFlight = line.pages->toInt(&ok);
        if (!ok || options.pagesInFlight < 1 || options.pagesInFlight > MaxPagesInFlight) {
            printError(text(Msg::UsagePagesNumber).arg(MaxPagesInFlight).arg(*line.pages));
            return false;
        }
    }
    return true;
}

void LogSettingsNotes(const PodOptions& options)
{
    for (const QString& note : options.settingsNotes) {
        try {
            AppendLogLine(WorkingPaths().log(),
                          LogTimeStamp(QDateTime::currentDateTime()) + u' ' + note,
                          text(Msg::LogNotCreated));
        } catch (const std::exception&) {
            // Standard error has it already.
        }
    }
}

bool ReadCollectOptions(const CommandLine& line, const PodOptions& options, CollectOptions& collect,
                        DownloadLimits& limits)
{
    collect.collect = line.collect;
    collect.repair = line.repair;
    collect.repairChanged = line.changed;
    for (const auto& [name, given, date] :
         {std::tuple{"from", &line.from, &collect.from}, std::tuple{"to", &line.to, &collect.to}}) {
        if (!*given)
            continue;
        *date = QDate::fromString(**given, Qt::ISODate);
        if (!date->isValid()) {
            printError(text(Msg::UsageDate).arg(QString::fromLatin1(name), **given));
            return false;
        }
    }
    if ((collect.from.isValid() || collect.to.isValid()) && !collect.collect) {
        printError(text(Msg::UsageDaysWithCollect));
        return false;
    }
    if (collect.from.isValid() && collect.to.isValid() && collect.from > collect.to) {
        printError(text(Msg::UsageFromAfterTo)
                       .arg(collect.from.toString(Qt::ISODate), collect.to.toString(Qt::ISODate)));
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
