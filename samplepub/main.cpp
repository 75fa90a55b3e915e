// pod-samplepub: serves the sample publisher's archive until it is interrupted.
#include "samplepub/SamplePublisher.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The pipe between the signal handler and the event loop: onSignal writes to end 1, the notifier
// in main watches end 0; both stay -1 until installQuitSignals opens them.
int signalPipe[2] = {-1, -1};

// Only writes a byte: the event loop reads it and quits.
void onSignal(int)
{
    const char byte = 1;
    // write() may be called inside a signal handler where Qt calls may not; with a non-blocking
    // pipe a full buffer makes it fail at once rather than hang the handler, and the byte already
    // waiting is enough to quit.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool installQuitSignals()
{
    // The pipe is made before any handler is installed, so a signal never writes to -1; O_CLOEXEC
    // keeps it out of child processes.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes the system calls a signal interrupts, so the serving threads and the
    // event loop do not see EINTR from it.
    action.sa_flags = SA_RESTART;
    // False when either handler cannot be set, and main then exits with 1.
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each answering thread draws photos of several megabytes; with an allocation arena per
    // thread the memory they free is kept in many places. Two arenas keep the server small.
    mallopt(M_ARENA_MAX, 2);
    // Photos are drawn with text, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"pod-samplepub"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Serves a sample photo-of-the-day archive (day pages, index, photos, home and "
        "donation pages) for the collector's demo and tests."_s);
    parser.addHelpOption();
    // Options given a fourth field have a default that value() returns when the option is absent;
    // the day options below have none, so isSet() tells whether they were given.
    parser.addOption(
        {u"port"_s, u"TCP port to listen on (0 = any free port)."_s, u"port"_s, u"8471"_s});
    parser.addOption({u"address"_s, u"Address to listen on."_s, u"address"_s, u"127.0.0.1"_s});
    parser.addOption(
        {u"last-day"_s, u"The archive's last day (yyyy-MM-dd)."_s, u"date"_s, u"2001-06-30"_s});
    parser.addOption({u"nested-day"_s,
                      u"Serve this day's page as a small page of deeply nested SPANs."_s,
                      u"yyyy-MM-dd"_s});
    parser.addOption({u"refresh-day"_s,
                      u"Serve this day's page refreshing itself at once (a meta refresh)."_s,
                      u"yyyy-MM-dd"_s});
    parser.addOption({u"script-reload-day"_s,
                      u"Serve this day's page with a script that loads it again at once."_s,
                      u"yyyy-MM-dd"_s});
    parser.addOption({u"back-link-day"_s,
                      u"Make this day's next-day link point back to the archive day before it."_s,
                      u"yyyy-MM-dd"_s});
    parser.addOption({u"day-photo"_s,
                      u"Give that day's photo this file name (repeatable: yyyy-MM-dd=NAME)."_s,
                      u"yyyy-MM-dd=NAME"_s});
    parser.addOption({u"day-title"_s,
                      u"Give that day's page this title (repeatable: yyyy-MM-dd=TEXT)."_s,
                      u"yyyy-MM-dd=TEXT"_s});
    parser.addOption({u"delay-ms"_s, u"Wait this long before every response."_s, u"ms"_s, u"0"_s});
    parser.addOption({u"page-delay-ms"_s,
                      u"Wait this long (besides --delay-ms) before every day page's response."_s,
                      u"ms"_s, u"0"_s});
    parser.addOption({u"photos-as-html"_s,
                      u"Answer every photo with a web page (a hot-link guard, say); the number of "
                      "photo requests is printed at the end."_s});
    // process() answers --help and rejects unknown options itself, ending the program before the
    // checks below.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(u"port"_s).toUInt(&portOk);
    // The bound matters because the port is later cast to quint16: 70000 would otherwise wrap to
    // 4464.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "pod-samplepub: --port wants a number from 0 to 65535\n");
        return 2;
    }
    const QDate lastDay = QDate::fromString(parser.value(u"last-day"_s), u"yyyy-MM-dd"_s);
    // 2001-03-13 is the archive's first day, so an earlier last day would leave no archive.
    if (!lastDay.isValid() || lastDay < QDate(2001, 3, 13)) {
        std::fprintf(stderr, "pod-samplepub: --last-day wants a date (yyyy-MM-dd) from "
                             "2001-03-13 on\n");
        return 2;
    }
    bool delayOk = false;
    const int delay = parser.value(u"delay-ms"_s).toInt(&delayOk);
    if (!delayOk || delay < 0) {
        std::fprintf(stderr, "pod-samplepub: --delay-ms wants a number of milliseconds\n");
        return 2;
    }

    bool pageDelayOk = false;
    const int pageDelay = parser.value(u"page-delay-ms"_s).toInt(&pageDelayOk);
    if (!pageDelayOk || pageDelay < 0) {
        std::fprintf(stderr, "pod-samplepub: --page-delay-ms wants a number of milliseconds\n");
        return 2;
    }

    if (!installQuitSignals()) {
        std::perror("pod-samplepub: signal set-up");
        return 1;
    }
    // The notifier fires on the event loop's thread when onSignal's byte arrives, and quit() makes
    // app.exec() return.
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    SamplePublisher publisher(lastDay);
    publisher.setDelayMs(delay);
    publisher.setPageDelayMs(pageDelay);
    // A server of its own may run for the whole archive and longer: it keeps totals only.
    publisher.setKeepRequestLog(false);
    // The faults given by day, each on that day's page.
    const auto dayOption = [&](const QString& name, QDate* day) {
        // An absent option leaves `day` invalid and still succeeds; callers read an invalid day as
        // "not asked for".
        if (!parser.isSet(name))
            return true;
        *day = QDate::fromString(parser.value(name), Qt::ISODate);
        if (day->isValid())
            return true;
        std::fprintf(stderr, "pod-samplepub: --%s wants a date (yyyy-MM-dd)\n", qPrintable(name));
        return false;
    };
    const auto pageFault = [&](const QString& name, SamplePublisher::PageFault::Kind kind) {
        QDate day;
        if (!dayOption(name, &day))
            return false;
        if (day.isValid()) {
            SamplePublisher::PageFault fault;
            fault.kind = kind;
            publisher.setPageFault(SamplePublisher::dayPagePath(day), fault);
        }
        return true;
    };
    // Evaluated in order and short-circuited, so the first bad date stops the program with exit
    // code 2.
    if (!pageFault(u"nested-day"_s, SamplePublisher::PageFault::DeepNesting) ||
        !pageFault(u"refresh-day"_s, SamplePublisher::PageFault::Refresh) ||
        !pageFault(u"script-reload-day"_s, SamplePublisher::PageFault::ScriptReload))
        return 2;
    QDate backDay;
    if (!dayOption(u"back-link-day"_s, &backDay))
        return 2;
    if (backDay.isValid()) {
        const QList<QDate> days = SamplePublisher::archiveDays(lastDay);
        const qsizetype at = days.indexOf(backDay);
        // indexOf gives -1 for a day outside the archive and 0 for its first day, which has no day
        // before it. With the default last day, 2001-04-21 is at 1 and links back to 2001-03-13.
        if (at < 1) {
            std::fprintf(stderr, "pod-samplepub: --back-link-day wants an archive day after "
                                 "its first\n");
            return 2;
        }
        publisher.setNextLinkHref(backDay, SamplePublisher::dayPagePath(days.at(at - 1)));
    }
    // Days whose photo name or title is given.
    for (const auto& [name, photo] :
         {std::pair{u"day-photo"_s, true}, std::pair{u"day-title"_s, false}}) {
        for (const QString& value : parser.values(name)) {
            const qsizetype equals = value.indexOf(u'=');
            const QDate day = QDate::fromString(value.left(equals), Qt::ISODate);
            // With "2001-04-22=a.jpg" equals is 10 and the name is "a.jpg"; "2001-04-22=" (nothing
            // after it) and a value without '=' are refused.
            if (equals < 0 || !day.isValid() || value.size() == equals + 1) {
                std::fprintf(stderr, "pod-samplepub: --%s wants yyyy-MM-dd=TEXT\n",
                             qPrintable(name));
                return 2;
            }
            // Starts from the day's current texts, so a photo and a title given for the same day
            // both stay: the second option reads what the first one set.
            SampleDay texts = publisher.pageTexts(day);
            (photo ? texts.photoFileName : texts.title) = value.mid(equals + 1);
            publisher.setPageTexts(day, texts);
        }
    }
    const QString address = parser.value(u"address"_s);
    // The cast keeps the value because the port was checked to be at most 65535.
    if (!publisher.start(quint16(port), address)) {
        std::fprintf(stderr, "pod-samplepub: cannot listen on %s:%u\n", qPrintable(address), port);
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(publisher.hostPort()));
    // Flushed at once, since stdout into a pipe is fully buffered and a script waiting for the
    // port would otherwise not see it.
    std::fflush(stdout);

    const bool photosAsHtml = parser.isSet(u"photos-as-html"_s);
    if (photosAsHtml)
        publisher.setEveryPhotoFault(SamplePublisher::PhotoFault{});
    const int rc = app.exec();
    // stop() joins the serving threads first, so the totals printed below no longer change.
    publisher.stop();
    // What a benchmark reads off the server once it has stopped.
    std::printf("requests: %d\nphoto requests: %d\nday pages at once, at most: %d\n",
                publisher.totalRequests(), publisher.photoRequests(),
                publisher.mostDayPagesAtOnce());
    std::fflush(stdout);
    return rc;
}
