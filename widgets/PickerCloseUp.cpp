/*
 * Watches a date picker's drop-down calendar window and, each time it hides, calls the stored
 * callback later through the event loop rather than during the hide.
 */
#include "widgets/PickerCloseUp.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QTimer>

// Parented to the picker, so the watcher is deleted with it.
PickerCloseUp::PickerCloseUp(QDateEdit* picker, std::function<void()> closedUp)
    : QObject(picker), m_closedUp(std::move(closedUp))
{
    picker->calendarWidget()->window()->installEventFilter(this);
}

bool PickerCloseUp::eventFilter(QObject* watched, QEvent* event)
{
    // Each Hide queues one call, and the event still passes on unfiltered.
    if (event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] { m_closedUp(); });
    return QObject::eventFilter(watched, event);
}
