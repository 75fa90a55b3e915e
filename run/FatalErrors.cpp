/*
 * Keeps one handler in a function-local static: SetFatalErrorHandler replaces it, and
 * HandleFatalError calls a copy of it. With no handler set, HandleFatalError prints the error and
 * ends the event loop with status 1.
 */
#include "run/FatalErrors.h"

#include "store/PodError.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

FatalErrorHandler& installedHandler()
{
    static FatalErrorHandler handler;
    return handler;
}

} // namespace

void SetFatalErrorHandler(FatalErrorHandler handler)
{
    installedHandler() = std::move(handler);
}

void HandleFatalError(const std::exception& e)
{
    // A copy: the handler may install another one.
    const FatalErrorHandler handler = installedHandler();
    if (handler) {
        handler(e);
        return;
    }
    std::fprintf(stderr, "%s\n", ErrorText(e).toLocal8Bit().constData());
    QCoreApplication::exit(1);
}
