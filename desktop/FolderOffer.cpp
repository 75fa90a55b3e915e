/*
 * Builds the two windows shown at a start with no working folder: a dialog that proposes a folder
 * the user can type over or pick, and an information box shown after a decline. Both take their
 * texts through offerText. The dialog shows the path with native separators and returns it with
 * forward slashes and trimmed, or "" when it is not accepted.
 */
#include "desktop/FolderOffer.h"

#include "base/IniFile.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/WorkingFolder.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A text of the user's language from the files a new working folder receives (there is no
// working folder yet to read them from).
QString offerText(int number)
{
    return ShippedMessageText(number);
}

} // namespace

QString OfferWorkingFolder(const QString& proposed, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(u"fmFirstFolder"_s);
    dialog.setWindowTitle(offerText(Msg::FirstFolderCaption));
    auto* text = new QLabel(offerText(Msg::FirstFolderText), &dialog);
    text->setWordWrap(true);
    auto* folder = new QLineEdit(QDir::toNativeSeparators(proposed), &dialog);
    folder->setObjectName(u"edFolder"_s);
    auto* choose = new QPushButton(offerText(Msg::SettingsChooseFolder), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(offerText(Msg::FirstFolderMake));
    buttons->button(QDialogButtonBox::Cancel)->setText(offerText(Msg::CancelButton));
    auto* row = new QHBoxLayout;
    row->addWidget(folder, 1);
    row->addWidget(choose);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(520);

    // The lambda keeps a reference to the dialog on the stack; the dialog is its context object,
    // so the connection ends with the dialog. The folder dialog opens at the field's current text.
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&dialog, folder] {
        const QString chosen =
            QFileDialog::getExistingDirectory(&dialog, offerText(Msg::SettingsFolderTitle),
                                              folder->text(), QFileDialog::ShowDirsOnly);
        // An empty answer means the folder dialog was cancelled, so the typed path stays.
        if (!chosen.isEmpty())
            folder->setText(QDir::toNativeSeparators(chosen));
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Any result other than Accepted, closing by the title bar included, counts as a decline.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // For example, " C:\Pods " comes back as "C:/Pods". A field emptied before OK also gives "",
    // the same as a decline.
    return QDir::fromNativeSeparators(folder->text().trimmed());
}

void TellOfferDeclined(QWidget* parent)
{
    QMessageBox box(QMessageBox::Information, offerText(Msg::FirstFolderCaption),
                    offerText(Msg::NoWorkingFolderMade), QMessageBox::Ok, parent);
    box.setObjectName(u"fmOfferDeclined"_s);
    box.exec();
}
