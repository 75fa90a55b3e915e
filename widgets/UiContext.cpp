/*
 * Routes every box of the program through the seams. ShowBox picks between standard error, a tray
 * notice and a box, and Present picks between a box that waits for a click and the boxHeard path,
 * where the listener hears of the box at once and the box follows from the event loop.
 * ShowFatalBox skips the notice step, and OpenUrl falls back on a warning box.
 */
#include "widgets/UiContext.h"

#include "base/MessageIds.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

using namespace Qt::StringLiterals;

UiContext::UiContext(const PodOptions& options) : PodContext(options) {}

QMessageBox::StandardButton UiContext::ShowBox(QMessageBox::Icon icon, const QString& caption,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               const UiSeams::ButtonTexts& buttonTexts)
{
    // Before start-up, a critical box is also printed unless messageBox already prints every box.
    if (!started && icon == QMessageBox::Critical && !seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    // A notice needs all four: start-up done, OK as the only button, a notice seam and a hidden
    // window; Ok is returned as if clicked.
    if (started && buttons == QMessageBox::Ok && seams.notify && WindowHidden()) {
        QString flat = text;
        flat.replace(u"\r\n"_s, u"\n"_s);
        Notify(caption, flat);
        return QMessageBox::Ok;
    }
    return Present(icon, caption, text, buttons, buttonTexts);
}

QMessageBox::StandardButton UiContext::Present(QMessageBox::Icon icon, const QString& caption,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               const UiSeams::ButtonTexts& buttonTexts)
{
    if (!boxHeard)
        return seams.messageBox(boxOwner, icon, caption, text, buttons, buttonTexts);
    // The listener hears of the box first; a question with Yes among its buttons then gets Yes and
    // no box at all.
    boxHeard(icon, caption, text);
    if (buttons.testFlag(QMessageBox::Yes))
        return QMessageBox::Yes;
    // The seam and a guarded owner are copied, so the deferred box uses the seam as it is now and
    // a null owner if the window is gone by then; the caller gets Ok without waiting.
    const UiSeams::MessageBoxFn shown = seams.messageBox;
    const QPointer<QWidget> owner(boxOwner);
    QTimer::singleShot(0, [shown, owner, icon, caption, text, buttons, buttonTexts] {
        shown(owner.data(), icon, caption, text, buttons, buttonTexts);
    });
    return QMessageBox::Ok;
}

QMessageBox::StandardButton UiContext::ShowFatalBox(const QString& caption, const QString& text)
{
    if (!started && !seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    // No notice path: a fatal box always reaches Present.
    return Present(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

bool UiContext::WindowHidden() const
{
    // An empty hiddenInTray counts as not hidden.
    return seams.hiddenInTray && seams.hiddenInTray();
}

void UiContext::Notify(const QString& title, const QString& text, const QDate& day)
{
    if (seams.notify)
        seams.notify(title, text, day);
}

void WriteBoxToStandardError(const QString& caption, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool UiContext::OpenUrl(const QUrl& url)
{
    if (seams.openUrl(url))
        return true;
    // Through ShowBox, so a hidden window turns this warning into a notice.
    ShowBox(QMessageBox::Warning, MessageText(Msg::ErrorCaption), MessageText(Msg::NoOpener));
    return false;
}
