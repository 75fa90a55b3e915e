#pragma once

#include <QGuiApplication>

// The application object of the unattended run: no widgets, only what the browser engine's
// pages need. Its notify() hands whatever an event handler lets escape to the handler for
// fatal errors (run/FatalErrors.h).
class CollectApplication : public QGuiApplication
{
    Q_OBJECT
public:
    CollectApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// What the embedded browser needs before the application object exists: shared OpenGL
// contexts, and no sandbox when running as root (the sandbox refuses root; only then).
void PrepareBrowser();
