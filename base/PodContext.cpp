#include "base/PodContext.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/ProcessLog.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

using namespace Qt::StringLiterals;

PodContext::PodContext(const PodOptions& options) : m_options(options) {}

void PodContext::SetWorkingFolder(const QString& folder)
{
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
    if (!started && icon == QMessageBox::Critical && !seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    if (started && buttons == QMessageBox::Ok && seams.notify && WindowHidden()) {
        QString flat = text;
        flat.replace(u"\r\n"_s, u"\n"_s);
        Notify(caption, flat);
        return QMessageBox::Ok;
    }
    return Present(icon, caption, text, buttons);
}

QMessageBox::StandardButton PodContext::Present(QMessageBox::Icon icon, const QString& caption,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons)
{
    if (!boxHeard)
        return seams.messageBox(boxOwner, icon, caption, text, buttons);
    boxHeard(icon, caption, text);
    if (buttons.testFlag(QMessageBox::Yes))
        return QMessageBox::Yes;
    const UiSeams::MessageBoxFn shown = seams.messageBox;
    const QPointer<QWidget> owner(boxOwner);
    QTimer::singleShot(0, [shown, owner, icon, caption, text, buttons] {
        shown(owner.data(), icon, caption, text, buttons);
    });
    return QMessageBox::Ok;
}

QMessageBox::StandardButton PodContext::ShowFatalBox(const QString& caption, const QString& text)
{
    if (!started && !seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    return Present(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

bool PodContext::WindowHidden() const
{
    return seams.hiddenInTray && seams.hiddenInTray();
}

void PodContext::Notify(const QString& title, const QString& text)
{
    if (seams.notify)
        seams.notify(title, text);
}

void PodContext::WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome)
{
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
    std::fflush(stderr);
}
