/*
 * Wraps event delivery so that an exception escaping a handler goes to HandleFatalError; that
 * event then counts as not handled.
 */
#include "app/PodApplication.h"

#include "run/CollectApplication.h"
#include "run/FatalErrors.h"

PodApplication::PodApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void PodApplication::PrepareBrowser()
{
    ::PrepareBrowser();
}

bool PodApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleFatalError(e);
    }
    return false;
}
