/*
 * Builds the export date dialog at fixed pixel positions: two captioned date pickers and OK and
 * Cancel buttons. The dialog is widened by whatever extra width the pickers need in the current
 * font. FormCreate then applies the language's captions. Every close, whether by OK, Cancel or
 * Escape, passes through done, which first makes the end date no earlier than the start date.
 */
#include "export/TfmExpDate.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "widgets/DatePicker.h"
#include "widgets/Resource.h"

#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Keeps the given left, top and height, but never lets the picker be narrower than its own size
// hint. Example: a hint of 97 against a width of 89 adds 8 pixels, while a hint of 80 adds qMax(0,
// -9) = 0, so 89 stays.
QDateEdit* datePicker(QWidget* parent, const QString& name, const QRect& bounds)
{
    auto* picker = new DatePicker(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(PickerDateFormat(QLocale::system()));
    // The designed place, wide enough for the whole date in the font in use.
    picker->setGeometry(
        bounds.adjusted(0, 0, qMax(0, picker->sizeHint().width() - bounds.width()), 0));
    return picker;
}

QLabel* label(QWidget* parent, const QString& name, int tag, const QRect& bounds)
{
    auto* control = new QLabel(parent);
    control->setObjectName(name);
    control->setProperty("Tag", tag);
    control->setGeometry(bounds);
    return control;
}

} // namespace

TfmExpDate::TfmExpDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"fmExpDate"_s);
    setProperty("Tag", 33000);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(179, 121);

    Label1 = label(this, u"Label1"_s, 33001, QRect(17, 13, 49, 13));
    Label2 = label(this, u"Label2"_s, 33002, QRect(17, 44, 31, 13));
    // The pickers are made before the dialog's final width is set, because that width is taken
    // from dtpS's width; for example, dtpS at 97 makes the dialog 187 wide.
    dtpS = datePicker(this, u"dtpS"_s, QRect(80, 8, 89, 21));
    dtpE = datePicker(this, u"dtpE"_s, QRect(80, 40, 89, 21));
    Label1->setBuddy(dtpS);
    Label2->setBuddy(dtpE);
    // Wider pickers widen the dialog by as much.
    setFixedSize(179 + dtpS->width() - 89, 121);

    btOK = new QPushButton(this);
    btOK->setObjectName(u"btOK"_s);
    btOK->setProperty("Tag", 33003);
    btOK->setGeometry(12, 80, 75, 25);
    // As the default button, OK is what Enter triggers.
    btOK->setDefault(true);
    btOK->setAutoDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel has no Tag; FormCreate gives it its caption directly.
    btCancel = new QPushButton(this);
    btCancel->setObjectName(u"btCancel"_s);
    btCancel->setGeometry(92, 80, 75, 25);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmExpDate::FormCreate(const QString& languageCode)
{
    ApplyLanguage(this, languageCode);
    btCancel->setText(MessageText(languageCode, Msg::CancelButton));
}

void TfmExpDate::FormClose()
{
    // For example, a start of 10 May with an end of 3 May leaves both at 10 May; this also runs
    // when the dialog is cancelled.
    if (dtpE->date() < dtpS->date())
        dtpE->setDate(dtpS->date());
}

void TfmExpDate::done(int result)
{
    // The correction comes before QDialog::done ends exec, so a caller that reads dtpE afterwards
    // sees the corrected date.
    FormClose();
    QDialog::done(result);
}
