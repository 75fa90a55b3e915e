/*
 * Implements the shared context: the working paths derived from the folder, translated messages,
 * message boxes routed through the seams with fallbacks to standard error or a desktop notice, and
 * the process log's line for each day.
 */
#include "app/PodContext.h"

#include "app/Language.h"
#include "app/MessageIds.h"
#include "app/ProcessLog.h"

#include <QDateTime>
#include <cstdio>

using namespace Qt::StringLiterals;

PodContext::PodContext(const PodOptions& options) : m_options(options) {}

void PodContext::SetWorkingFolder(const QString& folder)
{
    // Until this runs, the log and template paths keep their relative defaults.
    paths = WorkingPaths(folder);
    LogPath = paths.log();
    TemplatePath = paths.pageTemplate();
}

QString PodContext::MessageText(int number) const
{
    return ::MessageText(LanguageCode, number);
}

QMessageBox::StandardButton PodContext::ShowBox(QMessageBox::Icon icon, const QString& caption,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons)
{
    // Before start-up ends, only Critical boxes are also written to standard error, unless the
    // seams print every box.
    if (!started && icon == QMessageBox::Critical && !seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    // After start-up, a plain Ok box while the window is hidden in the tray becomes a notice and
    // returns Ok without waiting.
    if (started && buttons == QMessageBox::Ok && seams.notify && WindowHidden()) {
        QString flat = text;
        flat.replace(u"\r\n"_s, u"\n"_s);
        Notify(caption, flat);
        return QMessageBox::Ok;
    }
    return seams.messageBox(boxOwner, icon, caption, text, buttons);
}

QMessageBox::StandardButton PodContext::ShowFatalBox(const QString& caption, const QString& text)
{
    // Unlike ShowBox, this writes to standard error whatever the icon.
    if (!started && !seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    return seams.messageBox(boxOwner, QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

bool PodContext::WindowHidden() const
{
    // With no hiddenInTray seam, the window counts as visible.
    return seams.hiddenInTray && seams.hiddenInTray();
}

void PodContext::Notify(const QString& title, const QString& text)
{
    if (seams.notify)
        seams.notify(title, text);
}

void PodContext::WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome)
{
    // An outcome outside the three cases leaves number at 0, and an empty line is then passed to
    // the log.
    int number = 0;
    switch (outcome) {
    case roRecorded:
        number = Msg::LogRecorded;
        break;
    case roAlreadyRecorded:
        number = Msg::LogSkipped;
        break;
    case roFailed:
        number = Msg::LogFailed;
        break;
    }
    const QString line = number == 0 ? QString()
                                     : LogLine(dateText, MessageText(number), detail, outcome,
                                               LogTimeStamp(QDateTime::currentDateTime()));
    AppendLogLine(LogPath, line, MessageText(Msg::LogNotCreated));
}

void WriteBoxToStandardError(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    // Flushed so that the line shows at once, even if the process ends right after.
    std::fflush(stderr);
}
