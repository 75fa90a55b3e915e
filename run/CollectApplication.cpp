/*
 * Sets up the run's GUI application object so that exceptions escaping event handlers reach the
 * fatal-error handler.
 */
#include "run/CollectApplication.h"

#include "run/FatalErrors.h"

#include <unistd.h>

CollectApplication::CollectApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

bool CollectApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // If the handler returns, notify reports the event as not handled.
        HandleFatalError(e);
    }
    return false;
}

void PrepareBrowser()
{
    if (geteuid() == 0) {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
