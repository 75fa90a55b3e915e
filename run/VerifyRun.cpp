/*
 * Checks the collection of the current folder from the command line and returns the exit status.
 * It builds a context for the folder and refuses early when the English language file is absent.
 * CheckCollection then gets a progress callback and a stop test tied to termination signals. On a
 * terminal, progress is redrawn in place and erased before other output; the report then prints as
 * notes, problem days, a summary and the manifest's outcome.
 */
#include "run/VerifyRun.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/PodOptions.h"
#include "run/CheckReportText.h"
#include "run/CollectionCheck.h"
#include "run/CommandLine.h"
#include "run/SignalHandling.h"
#include "run/StartupChecks.h"
#include "store/PodError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void print(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int RunVerify(const CommandLine& line, const PodOptions& options)
{
    PodContext context(options);
    context.SetWorkingFolder(QDir::currentPath());
    context.LanguageCode = LanguageCodeForLocale(QLocale::system());
    // Tested before any message text of the context is used; without the file the run is a failed
    // start, status 2, and nothing is checked.
    if (!QFileInfo(context.paths.file(u"language/enu.ini"_s)).isFile()) {
        print(stderr, u"pod: "_s + MissingLanguageFilesText(context.paths.folder()));
        return 2;
    }
    CollectionCheckOptions check;
    check.deep = line.deep;
    check.captions = options.writeCaptions;
    check.publisherHost = options.publisherHost;

    const bool terminal = ::isatty(::fileno(stdout)) == 1;
    bool progressShown = false;
    QElapsedTimer sinceShown;
    sinceShown.start();
    // Draws only on a terminal, and at most once every 100 ms unless done has reached total, so
    // the final count always shows; "\r" returns to the line's start and ESC[K erases what is left
    // of the old line.
    auto progress = [&](qint64 done, qint64 total) {
        if (!terminal || (sinceShown.elapsed() < 100 && done < total))
            return;
        sinceShown.restart();
        std::fprintf(stdout, "\r%s\x1b[K",
                     CheckProgressText(context, done, total).toLocal8Bit().constData());
        std::fflush(stdout);
        progressShown = true;
    };
    CollectionCheckReport report;
    try {
        report =
            CheckCollection(context.paths, check, progress, [] { return TerminationSignalCame(); });
    } catch (const std::exception& e) {
        // The progress line is erased first so that the error begins on a clean line.
        if (progressShown)
            std::fprintf(stdout, "\r\x1b[K");
        std::fflush(stdout);
        print(stderr, u"pod: "_s + context.MessageText(Msg::CheckCannotRun).arg(ErrorText(e)));
        return 2;
    }
    if (progressShown)
        std::fprintf(stdout, "\r\x1b[K");
    for (const QString& note : CheckNotes(context, report))
        print(stderr, note);
    for (const CheckedDay& day : report.problems)
        print(stdout, CheckedDayLine(context, day));
    // A stopped check prints neither summary nor manifest line and counts as not whole.
    if (report.stopped) {
        print(stderr, context.MessageText(Msg::CheckStopped));
        return 1;
    }
    print(stdout, CheckSummaryLine(context, report));
    const QString manifest = QDir::toNativeSeparators(context.paths.file(ManifestFileName));
    if (report.manifestWritten)
        print(stdout, context.MessageText(Msg::CheckManifestWritten).arg(manifest));
    else
        print(
            stderr,
            context.MessageText(Msg::CheckManifestNotWritten).arg(manifest, report.manifestError));
    // Status 0 needs both a whole collection and a written manifest; either one failing gives 1.
    return report.whole() && report.manifestWritten ? 0 : 1;
}
