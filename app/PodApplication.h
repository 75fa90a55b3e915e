#pragma once

#include "run/FatalErrors.h"

#include <QApplication>
#include <exception>
#include <functional>

// The application object. Its notify() catches whatever an event handler lets escape and hands
// it to the installed handler for fatal errors (run/FatalErrors.h).
class PodApplication : public QApplication
{
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const std::exception&)>;

    PodApplication(int& argc, char** argv);

    // What the embedded browser needs before the application object exists: shared OpenGL
    // contexts, and no sandbox when running as root (the sandbox refuses root; only then).
    static void PrepareBrowser();

    bool notify(QObject* receiver, QEvent* event) override;
    void setExceptionHandler(ExceptionHandler handler) { SetFatalErrorHandler(std::move(handler)); }
};
