/*
 * Records each message box that goes through the seams in place of showing it, and returns the
 * button a user would have pressed.
 */
#include "support/BoxRecorder.h"

#include "widgets/UiSeams.h"

#include <bit>

using namespace Qt::StringLiterals;

void BoxRecorder::attach(UiSeams& seams)
{
    seams.messageBox = [this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                              const QString& text, QMessageBox::StandardButtons buttons,
                              const UiSeams::ButtonTexts& buttonTexts) {
        boxes.append({icon, caption, text, buttons, buttonTexts});
        if (warnEach)
            qWarning("unexpected message box: %s: %s", qPrintable(caption), qPrintable(text));
        if (onBox)
            onBox(boxes.constLast());
        // The buttons are bit flags, so this counts them: Yes|No gives 2, and the queued `answers`
        // or the default `answer` decide.
        const int choices = std::popcount(uint(buttons.toInt()));
        if (choices == 0)
            return QMessageBox::Ok;
        if (choices == 1)
            return QMessageBox::StandardButton(buttons.toInt());
        return answers.isEmpty() ? answer : answers.takeFirst();
    };
}

void BoxRecorder::clear()
{
    boxes.clear();
    answers.clear();
}

QString BoxRecorder::summary() const
{
    QStringList lines;
    for (const RecordedBox& box : boxes)
        lines << box.caption + u'|' + box.text;
    return lines.join(u'\n');
}
