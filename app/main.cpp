#include "app/CommandLine.h"
#include "app/PodApplication.h"
#include "app/RunModes.h"
#include "app/SignalHandling.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"

#include <QCoreApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // The command line is read before anything needs a display, so that --help, --version,
    // --setup and a wrong option work anywhere.
    QCoreApplication::setApplicationName(u"pod"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POD_VERSION));
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.mode) {
    case CommandLine::Mode::UsageError:
        std::fprintf(stderr, "pod: %s\n", line.message.toLocal8Bit().constData());
        return line.exitStatus;
    case CommandLine::Mode::Help:
        std::fputs(line.message.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Mode::Version:
        std::printf("pod %s\n", POD_VERSION);
        return 0;
    case CommandLine::Mode::Setup:
        return RunSetup(argc, argv, line);
    case CommandLine::Mode::Collect:
    case CommandLine::Mode::Window:
        break;
    }
    const bool unattended = line.mode == CommandLine::Mode::Collect;
    // Without a display Qt would abort; say what is missing and what works instead.
    if (!unattended && !GraphicalSessionReachable(argc, argv)) {
        std::fprintf(stderr, "%s\n", NoGraphicalSessionLine().toLocal8Bit().constData());
        return 2;
    }
    if (unattended) {
        // SIGINT and SIGTERM end an unattended run with its status from the first moment on,
        // also while the browser engine is still being started.
        CatchTerminationSignals();
        PrepareUnattendedRun();
    } else {
        PrepareWindowRun();
    }
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    PodApplication::setQuitOnLastWindowClosed(false);
    UseProgramSettingsFile();

    PodOptions options;
    if (!ReadRunOptions(line, PodSettings::Load(), options))
        return 2;
    if (!EnterWorkingFolder(line, !unattended))
        return 2;
    return unattended ? RunCollect(app, line, options) : RunWindow(app, line, options);
}
