#include "harvest/CalendarCloseUp.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>

void CalendarCloseUp::watch(QDateEdit* picker, std::function<void()> closedUp)
{
    new CalendarCloseUp(picker, std::move(closedUp));
}

CalendarCloseUp::CalendarCloseUp(QDateEdit* picker, std::function<void()> closedUp)
    : QObject(picker), m_closedUp(std::move(closedUp))
{
    // The calendar lives in a pop-up window of its own, made with the picker.
    picker->calendarWidget()->window()->installEventFilter(this);
}

bool CalendarCloseUp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && m_closedUp)
        m_closedUp();
    return QObject::eventFilter(watched, event);
}
