#include "app/CollectProgram.h"
#include "app/PodApplication.h"
#include "app/RunModes.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"
#include "run/CommandLine.h"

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
    case CommandLine::Mode::Verify:
        // The unattended run is a program without widgets, in this same process.
        return ExecCollectProgram(argv);
    case CommandLine::Mode::Window:
        break;
    }
    // Without a display Qt would abort; say what is missing and what works instead.
    if (!GraphicalSessionReachable(argc, argv)) {
        std::fprintf(stderr, "%s\n", NoGraphicalSessionLine().toLocal8Bit().constData());
        return 2;
    }
    PrepareWindowRun();
    PodApplication::PrepareBrowser();
    PodApplication app(argc, argv);
    PodApplication::setQuitOnLastWindowClosed(false);
    // The menu entry the desktop knows the window by (and its notices name).
    PodApplication::setDesktopFileName(QStringLiteral(POD_APP_ID));
    UseProgramSettingsFile();

    PodOptions options;
    if (!ReadRunOptions(line, PodSettings::Load(), options))
        return 2;
    if (!EnterWindowFolder(line))
        return 2;
    LogSettingsNotes(options);
    return RunWindow(app, line, options);
}
