#include "app/PodApplication.h"
#include "app/PodError.h"
#include "app/PodOptions.h"
#include "app/TfmMain.h"
#include "app/WorkingFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        u"Collects a publisher's photo-of-the-day archive into the working folder "
        "(the current directory)."_s);
    parser.addHelpOption();
    parser.addOption({u"publisher-host"_s, u"The publisher's web host."_s, u"host[:port]"_s,
                      QString::fromLatin1(PodOptions::DefaultPublisherHost)});
    parser.addOption({u"home-host"_s, u"The program's home-page host."_s, u"host[:port]"_s,
                      QString::fromLatin1(PodOptions::DefaultHomeHost)});
    parser.addOption({u"setup"_s, u"Make a ready working folder in the given directory and exit."_s,
                      u"directory"_s});
}

// Makes a working folder without starting the window (no display needed).
int runSetup(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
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
    if (hasArgument(argc, argv, "--setup"))
        return runSetup(argc, argv);

    // The browser's sandbox refuses to run as root; only then is it switched off.
    if (geteuid() == 0) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PodApplication app(argc, argv);
    PodApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(u"pod"_s);

    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    PodOptions options;
    options.publisherHost = parser.value(u"publisher-host"_s);
    options.homeHost = parser.value(u"home-host"_s);

    TfmMain window(options);
    // Without a screen nobody can answer a box: it is answered at once instead of waiting
    // forever. A box that ends the program is also written to standard error.
    if (QGuiApplication::platformName() == u"offscreen"_s) {
        window.seams.messageBox = [](QWidget*, QMessageBox::Icon, const QString&, const QString&,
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
    return app.exec();
}
