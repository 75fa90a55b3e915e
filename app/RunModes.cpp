#include "app/RunModes.h"

#include "app/PodApplication.h"
#include "app/Startup.h"
#include "app/TfmMain.h"
#include "base/BusAutolaunch.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodSettings.h"
#include "base/StartFolder.h"
#include "base/WorkingFolder.h"
#include "desktop/FolderOffer.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "run/CommandLine.h"
#include "run/InstanceChannel.h"
#include "run/UnattendedRun.h"
#include "store/PodError.h"
#include "widgets/UiContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The first working folder made is the one that runs started elsewhere use (`pod --collect`
// from a timer, the window from the menu); a folder remembered and still there stays so.
void RememberSetUpFolder(const QString& folder)
{
    UseProgramSettingsFile();
    PodSettings settings = PodSettings::Load();
    if (IsWorkingFolder(settings.workingFolder))
        return;
    settings.workingFolder = QDir(folder).absolutePath();
    settings.Save();
    std::printf("%s\n", ShippedMessageText(Msg::SetupFolderRemembered)
                            .arg(QDir::toNativeSeparators(settings.workingFolder))
                            .toLocal8Bit()
                            .constData());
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
        RememberSetUpFolder(folder);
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
    // Without a session bus, none is started (it would outlive the window).
    PreventBusAutolaunch();
    // Rules given here yield to the user's QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(u"qt.webenginecontext.info=false"_s);
    // Without a screen (tests, CI) there is no OpenGL either: the browser draws in software,
    // and what Qt says about the missing graphics stays out of the output, as for an
    // unattended run.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"offscreen"_s)) {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        InstallQuietMessageHandler();
    }
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) {
        flags += " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }
}

bool EnterWindowFolder(const CommandLine& line)
{
    // Without a screen nobody can answer: the proposed folder is taken.
    bool declined = false;
    const FolderOfferFn offer =
        QGuiApplication::platformName() == u"offscreen"_s
            ? FolderOfferFn([](const QString& proposed) { return proposed; })
            : FolderOfferFn([&declined](const QString& proposed) {
                  const QString accepted = OfferWorkingFolder(proposed);
                  declined = accepted.isEmpty();
                  return accepted;
              });
    if (EnterWorkingFolder(line, offer, &declined))
        return true;
    // The person who pressed Cancel reads a sentence in their language (the terminal has
    // had the same).
    if (declined)
        TellOfferDeclined();
    return false;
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
