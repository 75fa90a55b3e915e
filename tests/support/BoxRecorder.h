#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>

struct UiSeams;

// One message box the program showed.
struct RecordedBox
{
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    // The words on the buttons that have their own (standard texts are not listed).
    QList<std::pair<QMessageBox::StandardButton, QString>> buttonTexts;
};

// Stands in for the user at the program's message boxes: every box is recorded instead of
// shown, and answered.
class BoxRecorder
{
public:
    // Takes over the seams' message box; the recorder must outlive every box shown through them.
    void attach(UiSeams& seams);

    // Every box shown, in order.
    QList<RecordedBox> boxes;
    // The answers to the boxes that ask (more than one button), in order; when none is left,
    // `answer`. A box with one button is answered with it.
    QList<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // For suites that expect no box: each box is also reported as a warning in the test log.
    bool warnEach = false;
    // Called with each box once it is recorded, e.g. to end an event loop waiting for it.
    std::function<void(const RecordedBox&)> onBox;

    // Forgets the boxes and the answers not given.
    void clear();
    // The boxes as "caption|text", one a line, for failure messages.
    QString summary() const;
};
