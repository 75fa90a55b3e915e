#pragma once

#include "base/PodContext.h"
#include "widgets/UiSeams.h"

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The shared context with the desktop's seams: the message boxes, the notices, the folder
// dialog and the opening of addresses. Tabs, dialogs, desktop parts and the runs take this;
// the engines see only its PodContext.
class UiContext : public PodContext
{
public:
    explicit UiContext(const PodOptions& options = PodOptions());

    UiSeams seams;
    // The window that owns the message boxes; none for an unattended run.
    QWidget* boxOwner = nullptr;
    // Start-up has finished: from then on only the seams report a box.
    bool started = false;
    // Set while a run handed over by `pod --collect` goes on in the window: it hears of every
    // box at once (the command gets it as a line), and the box itself then shows from the event
    // loop, so that the run never waits for a click; a question takes its safe answer (Yes).
    std::function<void(QMessageBox::Icon icon, const QString& caption, const QString& text)>
        boxHeard;

    // Shows a message box through the seams and returns the button pressed. Before start-up
    // has finished, a box that ends the program also goes to standard error, for runs without
    // a screen (unless the seams already print every box). While the window is hidden in the
    // tray, a box that only informs (OK alone) becomes a notice instead.
    QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const UiSeams::ButtonTexts& buttonTexts = {});
    // A box after which the program ends: always a box (never a notice), and on standard error
    // too when nobody may see it.
    QMessageBox::StandardButton ShowFatalBox(const QString& caption, const QString& text);
    // Whether a box now would pop up on an empty desktop: the window is hidden in the tray.
    bool WindowHidden() const;
    // Opens a file or web address with the desktop's program for it; when nothing could take
    // it, a box says that the opener is missing. Returns whether it was handed on.
    bool OpenUrl(const QUrl& url);
    // Shows a passing notice through the seams; nothing when no notice can be shown. A click on
    // it brings the window back, on `day` when that is given.
    void Notify(const QString& title, const QString& text, const QDate& day = QDate());

private:
    QMessageBox::StandardButton Present(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        const UiSeams::ButtonTexts& buttonTexts = {});
};

// Writes "caption: text" to standard error, for boxes nobody can see.
void WriteBoxToStandardError(const QString& caption, const QString& text);
