// pod-collect: the unattended run (`pod --collect`), which `pod` hands its command line to. It
// links no widget library: the browser's pages run under a QGuiApplication.
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodOptions.h"
#include "base/PodSettings.h"
#include "run/CollectApplication.h"
#include "run/CommandLine.h"
#include "run/SignalHandling.h"
#include "run/UnattendedRun.h"
#include "run/VerifyRun.h"

#include <QCoreApplication>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    // `pod` marks the environment of the program it hands over to, so that it knows itself
    // when started in this one's place; the mark goes no further.
    qunsetenv(HandedOverVariable);
    QCoreApplication::setApplicationName(u"pod"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(POD_VERSION));
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.mode == CommandLine::Mode::UsageError) {
        std::fprintf(stderr, "pod: %s\n", line.message.toLocal8Bit().constData());
        return line.exitStatus;
    }
    if (line.mode == CommandLine::Mode::Verify) {
        // The check needs neither the browser nor a display.
        CatchTerminationSignals();
        QCoreApplication app(argc, argv);
        UseProgramSettingsFile();
        PodOptions options;
        if (!ReadRunOptions(line, PodSettings::Load(), options) || !EnterWorkingFolder(line))
            return 2;
        return RunVerify(line, options);
    }
    if (line.mode != CommandLine::Mode::Collect) {
        std::fprintf(stderr, "pod-collect: %s\n",
                     ShippedMessageText(Msg::CollectProgramStartedAlone).toLocal8Bit().constData());
        return 2;
    }
    // SIGINT and SIGTERM end an unattended run with its status from the first moment on, also
    // while the browser engine is still being started.
    CatchTerminationSignals();
    PrepareUnattendedRun();
    PrepareBrowser();
    CollectApplication app(argc, argv);
    CollectApplication::setQuitOnLastWindowClosed(false);
    UseProgramSettingsFile();

    PodOptions options;
    if (!ReadRunOptions(line, PodSettings::Load(), options))
        return 2;
    if (!EnterWorkingFolder(line))
        return 2;
    LogSettingsNotes(options);
    return RunCollect(app, line, options);
}
