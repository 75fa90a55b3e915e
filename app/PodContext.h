#pragma once

#include "app/PodOptions.h"
#include "app/UiSeams.h"
#include "store/DayTexts.h"

#include <QMessageBox>
#include <QString>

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
    // The working files, relative to the working folder.
    QString LogPath = QStringLiteral("pod.log");
    QString TemplatePath = QStringLiteral("pod.htt");

    UiSeams seams;
    // The window that owns the message boxes; none for an unattended run.
    QWidget* boxOwner = nullptr;
    // Start-up has finished: from then on only the seams report a box.
    bool started = false;

    QString MessageText(int number) const;
    // Shows a message box through the seams and returns the button pressed. Before start-up
    // has finished, a box that ends the program also goes to standard error, for runs without
    // a screen (unless the seams already print every box).
    QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // Shows a passing notice through the seams; nothing when no notice can be shown.
    void Notify(const QString& title, const QString& text);
    // Appends the line of one harvested day to the process log.
    void WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome);

private:
    PodOptions m_options;
};

// Writes "caption: text" to standard error, for boxes nobody can see.
void WriteBoxToStandardError(const QString& caption, const QString& text);
