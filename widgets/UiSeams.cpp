#include "widgets/UiSeams.h"

#include <QDesktopServices>
#include <QFileDialog>

UiSeams::UiSeams()
{
    messageBox = [](QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                    const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, caption, text, buttons, owner);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    chooseFolder = [](QWidget* owner, const QString& title, const QString& startFolder) {
        return QFileDialog::getExistingDirectory(owner, title, startFolder,
                                                 QFileDialog::ShowDirsOnly);
    };
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}
