#include "app/PodApplication.h"

#include "app/PodError.h"

#include <cstdio>

PodApplication::PodApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
