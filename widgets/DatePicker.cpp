#include "widgets/DatePicker.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

using namespace Qt::StringLiterals;

QDate ReadWholeDate(const QString& text, const QString& displayFormat)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    for (const QString& format : {displayFormat, u"yyyy-MM-dd"_s, u"yyyyMMdd"_s}) {
        const QDate date = QLocale::system().toDate(trimmed, format);
        if (date.isValid())
            return date;
    }
    return QDate();
}

namespace {

// What may stand in a date being typed: digits, the usual separators and blanks.
bool mayBeTypedDate(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && !u"-./ "_s.contains(c))
            return false;
    }
    return true;
}

} // namespace

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {}

QSize DatePicker::sizeHint() const
{
    QSize hint = QDateEdit::sizeHint();
    // The widest date of the form: digits of the same width, the longest month and day.
    const QString widest = QLocale::system().toString(QDate(2000, 12, 28), displayFormat());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const int button =
        style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this).width();
    const int text = fontMetrics().horizontalAdvance(widest + u"0"_s);
    const int frame =
        hasFrame() ? 2 * style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, this) : 0;
    hint.setWidth(qMax(hint.width(), text + button + frame + 8));
    return hint;
}

QSize DatePicker::minimumSizeHint() const
{
    return sizeHint();
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        takeWholeDate(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    QLineEdit* edit = lineEdit();
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!m_wholeTyping && printable && typed.at(0).isDigit() && edit->hasSelectedText() &&
        edit->selectedText() == edit->text()) {
        // Typing over the whole date: a new date, read once it is complete.
        m_wholeTyping = true;
        // The date edit must not read the text on the way: it would take "2" for a date.
        const QSignalBlocker quiet(edit);
        edit->setText(typed);
        edit->setCursorPosition(int(typed.size()));
        event->accept();
        return;
    }
    if (m_wholeTyping) {
        switch (event->key()) {
        case Qt::Key_Escape: {
            // The typing is dropped: the date as it was.
            const QSignalBlocker quiet(edit);
            edit->clear();
            endWholeTyping();
            event->accept();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            endWholeTyping();
            QDateEdit::keyPressEvent(event); // the date is complete: Enter's usual ending
            return;
        case Qt::Key_Backspace: {
            const QSignalBlocker quiet(edit);
            edit->backspace();
            event->accept();
            return;
        }
        default:
            if (printable) {
                const QSignalBlocker quiet(edit);
                if (mayBeTypedDate(typed))
                    edit->insert(typed);
                event->accept();
                return;
            }
            // Arrows, Tab and the like: the date as far as it is typed is taken first.
            endWholeTyping();
            break;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event)
{
    endWholeTyping();
    QDateEdit::focusOutEvent(event);
}

QValidator::State DatePicker::validate(QString& input, int& pos) const
{
    if (m_wholeTyping) {
        if (!mayBeTypedDate(input))
            return QValidator::Invalid;
        const QDate typed = ReadWholeDate(input, displayFormat());
        return typed.isValid() && typed >= minimumDate() && typed <= maximumDate()
                   ? QValidator::Acceptable
                   : QValidator::Intermediate;
    }
    return QDateEdit::validate(input, pos);
}

QDateTime DatePicker::dateTimeFromText(const QString& text) const
{
    if (m_wholeTyping) {
        const QDate typed = ReadWholeDate(text, displayFormat());
        if (typed.isValid())
            return QDateTime(typed, time());
    }
    return QDateEdit::dateTimeFromText(text);
}

bool DatePicker::takeWholeDate(const QString& text)
{
    const QDate pasted = ReadWholeDate(text, displayFormat());
    if (!pasted.isValid())
        return false;
    // Beyond the bounds it becomes the nearest bound, as a typed date does.
    setDate(qBound(minimumDate(), pasted, maximumDate()));
    lineEdit()->selectAll();
    emit editingFinished();
    return true;
}

void DatePicker::endWholeTyping()
{
    if (!m_wholeTyping)
        return;
    m_wholeTyping = false;
    // The typed text as one date, the nearest bound beyond the bounds; text that is no date
    // leaves the date as it was. Either way the field shows the date it holds.
    const QDate typed = ReadWholeDate(lineEdit()->text(), displayFormat());
    if (typed.isValid())
        setDate(qBound(minimumDate(), typed, maximumDate()));
    lineEdit()->setText(textFromDateTime(QDateTime(date(), time())));
}
