#pragma once

#include <QObject>
#include <functional>

class QDateEdit;

// Reports the close-up of a date picker's drop-down calendar: the popup hiding. The report is
// queued, so it comes after the picker has settled its date (a cancelled popup puts the old
// date back while it hides).
class PickerCloseUp : public QObject
{
    Q_OBJECT
public:
    PickerCloseUp(QDateEdit* picker, std::function<void()> closedUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_closedUp;
};
