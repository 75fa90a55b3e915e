#pragma once

#include <QObject>
#include <functional>

class QDateEdit;

// Tells when the drop-down calendar of a date picker closes (the picker's close-up): it
// watches the calendar's pop-up window for being hidden. Owned by the picker.
class CalendarCloseUp : public QObject
{
    Q_OBJECT
public:
    static void watch(QDateEdit* picker, std::function<void()> closedUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CalendarCloseUp(QDateEdit* picker, std::function<void()> closedUp);
    std::function<void()> m_closedUp;
};
