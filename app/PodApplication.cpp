#include "app/PodApplication.h"

#include "store/PodError.h"

#include <cstdio>
#include <unistd.h>

PodApplication::PodApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void PodApplication::PrepareBrowser()
{
    if (geteuid() == 0) {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("--no-sandbox"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool PodApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (m_handler) {
            m_handler(e);
        } else {
            std::fprintf(stderr, "%s\n", ErrorText(e).toLocal8Bit().constData());
            QCoreApplication::exit(1);
        }
    }
    return false;
}
