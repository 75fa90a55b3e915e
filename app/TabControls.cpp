#include "app/TabControls.h"

#include "app/MessageIds.h"
#include "app/PodContext.h"
#include "app/Resource.h"
#include "harvest/ArchiveCalendar.h"

#include <QDateEdit>
#include <QLocale>
#include <QSignalBlocker>

QFrame* newPanel(QWidget* parent, const char* name, QFrame::Shadow shadow)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(shadow == QFrame::Sunken ? QFrame::StyledPanel : QFrame::NoFrame);
    frame->setFrameShadow(shadow);
    return frame;
}

QDateEdit* newDatePicker(QWidget* parent, const char* name)
{
    auto* picker = named(new QDateEdit(parent), name);
    picker->setCalendarPopup(true);
    picker->setMinimumDate(FirstArchiveDay);
    picker->setMaximumDate(QDate::currentDate());
    picker->setDisplayFormat(PickerDateFormat(QLocale::system()));
    // The designed picker is narrow: a slightly smaller font keeps a four-digit year in view.
    QFont font = picker->font();
    font.setPixelSize(10);
    picker->setFont(font);
    picker->setFrame(false);
    return picker;
}

void checkPickerDate(QDateEdit* picker, PodContext& context)
{
    const PickerDateCheck check = CheckedPickerDate(picker->date());
    if (check.date != picker->date()) {
        // The code's own changes of a picker are not the user's: they run no change handler.
        const QSignalBlocker blocker(picker);
        picker->setDate(check.date);
    }
    if (check.refused)
        context.ShowBox(QMessageBox::Information, context.MessageText(Msg::InformationCaption),
                        context.MessageText(Msg::DateOutsideArchive));
}
