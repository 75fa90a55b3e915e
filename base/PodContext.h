#pragma once

#include "base/PodOptions.h"
#include "widgets/UiSeams.h"
#include "base/WorkingPaths.h"
#include "store/DayTexts.h"

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// What the parts of the program share, whether or not a window is shown: the language, the
// options, the desktop seams, the message boxes and the process log. Tabs, engines and the
// unattended run include this header, never the main window's.
class PodContext
{
public:
    explicit PodContext(const PodOptions& options = PodOptions());

    const PodOptions& options() const { return m_options; }
    PodOptions& options() { return m_options; }

    // The language code of the user's locale (ENU, CHS, ...; "" falls back to English).
    QString LanguageCode;
    // Where the working folder's files are; relative to the current folder until
    // SetWorkingFolder.
    WorkingPaths paths;
    // The process log and the page template (the working folder's, unless a test points
    // them elsewhere).
    QString LogPath = paths.log();
    QString TemplatePath = paths.pageTemplate();
    // Takes the working folder's files from `folder` from now on.
    void SetWorkingFolder(const QString& folder);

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

    QString MessageText(int number) const;
    // Shows a message box through the seams and returns the button pressed. Before start-up
    // has finished, a box that ends the program also goes to standard error, for runs without
    // a screen (unless the seams already print every box). While the window is hidden in the
    // tray, a box that only informs (OK alone) becomes a notice instead.
    QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // A box after which the program ends: always a box (never a notice), and on standard error
    // too when nobody may see it.
    QMessageBox::StandardButton ShowFatalBox(const QString& caption, const QString& text);
    // Whether a box now would pop up on an empty desktop: the window is hidden in the tray.
    bool WindowHidden() const;
    // Shows a passing notice through the seams; nothing when no notice can be shown.
    void Notify(const QString& title, const QString& text);
    // Appends the line of one harvested day to the process log.
    void WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome);

private:
    QMessageBox::StandardButton Present(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons);

    PodOptions m_options;
};

// Writes "caption: text" to standard error, for boxes nobody can see.
void WriteBoxToStandardError(const QString& caption, const QString& text);
