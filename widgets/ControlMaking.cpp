#include "widgets/ControlMaking.h"

#include "base/ArchiveCalendar.h"
#include "base/MessageIds.h"
#include "widgets/DatePicker.h"
#include "widgets/Resource.h"
#include "widgets/UiContext.h"

#include <QDateEdit>
#include <QLocale>
#include <QSignalBlocker>

QFrame* MakePanel(QWidget* parent, const char* name, QFrame::Shadow shadow)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(shadow == QFrame::Sunken ? QFrame::StyledPanel : QFrame::NoFrame);
    frame->setFrameShadow(shadow);
    return frame;
}

QDateEdit* MakeDatePicker(QWidget* parent, const char* name)
{
    auto* picker = named(new DatePicker(parent), name);
    picker->setCalendarPopup(true);
    picker->setMinimumDate(FirstArchiveDay);
    picker->setMaximumDate(QDate::currentDate());
    picker->setDisplayFormat(PickerDateFormat(QLocale::system()));
    // The designed picker is narrow: a slightly smaller font keeps a four-digit year in view.
    QFont font = picker->font();
    font.setPixelSize(10);
    picker->setFont(font);
    picker->setFrame(false);
    // A typed date counts once it is complete (Enter, leaving the picker, an arrow key), not at
    // every digit: "2" on the way to "21" is no day the user chose. A year or day typed beyond
    // the archive's bounds becomes the nearest bound.
    picker->setKeyboardTracking(false);
    picker->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return picker;
}

int FitPickerWidth(QDateEdit* picker)
{
    const int designed = ScaleByDpi(81);
    const int width = qMax(designed, picker->sizeHint().width());
    if (picker->width() != width)
        picker->resize(width, picker->height());
    return width - designed;
}

void SetPickerDate(QDateEdit* picker, const QDate& date)
{
    const QSignalBlocker blocker(picker);
    picker->setDate(date);
}

void CheckPickerDate(QDateEdit* picker, UiContext& context)
{
    const PickerDateCheck check = CheckedPickerDate(picker->date());
    if (check.date != picker->date())
        SetPickerDate(picker, check.date);
    if (check.refused)
        context.ShowBox(QMessageBox::Information, context.MessageText(Msg::InformationCaption),
                        context.MessageText(Msg::DateOutsideArchive));
}
