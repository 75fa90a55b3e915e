#include "widgets/UiSeams.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>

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
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}
