/*
 * Supplies the default seams: a modal QMessageBox with the caller's button texts, a folder picker,
 * and opening through QDesktopServices with Qt's log output held back. For the one openUrl call,
 * openQuietlyOnFailure installs holdMessage as Qt's message handler and keeps the previous one in
 * passOn. Messages from the calling thread are stored in held under heldLock, and other threads'
 * messages pass straight on. Afterwards the old handler returns, and the held messages are
 * replayed only when the opening succeeded.
 */
#include "widgets/UiSeams.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMutex>
#include <QThread>
#include <cstdio>

namespace {

// What Qt says while the desktop's opener is asked: held back from standard error until the
// answer is known. A failed opening is told in a box, so Qt's own words about it ("Unable to
// detect a launcher for ...") go; after a success they are passed on.
struct HeldMessage
{
    QtMsgType type;
    int line;
    // Copied as bytes, since the log context only points at them; a replay builds a new context on
    // these copies.
    QByteArray file, function, category;
    QString text;
};

QMutex heldLock;
QtMessageHandler passOn = nullptr;
// Only messages from this thread are held; null while nothing is being opened.
const QThread* holdingThread = nullptr;
QList<HeldMessage> held;

void forward(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (passOn) {
        passOn(type, context, text);
        return;
    }
    // With no earlier handler, the message is written in Qt's own format.
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        const QMutexLocker lock(&heldLock);
        if (QThread::currentThread() == holdingThread) {
            HeldMessage message{
                type, context.line, context.file, context.function, context.category, text};
            held.append(std::move(message));
            return;
        }
    }
    forward(type, context, text);
}

bool openQuietlyOnFailure(const QUrl& url)
{
    {
        const QMutexLocker lock(&heldLock);
        // Set under the lock before the handler is installed, so that its first message is already
        // held.
        holdingThread = QThread::currentThread();
        held.clear();
    }
    passOn = qInstallMessageHandler(holdMessage);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(passOn);
    QList<HeldMessage> messages;
    {
        const QMutexLocker lock(&heldLock);
        holdingThread = nullptr;
        // Swapping empties held while still locked.
        messages.swap(held);
    }
    // On failure the held messages are dropped, since the warning box reports the failure.
    if (opened) {
        for (const HeldMessage& message : std::as_const(messages)) {
            const QMessageLogContext context(message.file.constData(), message.line,
                                             message.function.constData(),
                                             message.category.constData());
            forward(message.type, context, message.text);
        }
    }
    return opened;
}

} // namespace

UiSeams::UiSeams()
{
    messageBox = [](QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                    const QString& text, QMessageBox::StandardButtons buttons,
                    const ButtonTexts& buttonTexts) {
        QMessageBox box(icon, caption, text, buttons, owner);
        for (const auto& [button, words] : buttonTexts) {
            if (QAbstractButton* shown = box.button(button))
                shown->setText(words);
        }
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    chooseFolder = [](QWidget* owner, const QString& title, const QString& startFolder) {
        return QFileDialog::getExistingDirectory(owner, title, startFolder,
                                                 QFileDialog::ShowDirsOnly);
    };
    openUrl = [](const QUrl& url) { return openQuietlyOnFailure(url); };
}
