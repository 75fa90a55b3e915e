#pragma once

#include <QDateEdit>

// A date edit that also takes a date typed or pasted whole. A date edit edits its date field
// by field: with the whole date selected, typed digits land in one field and the rest is kept
// ("2003-02-10" typed over 2007-05-01 could give 2007-02-10). Here, typing over the whole
// selected date starts the date afresh and the typed text is read as one date when it is
// complete (Enter, leaving the field); a pasted date replaces the whole date. Elsewhere it
// edits as a date edit does.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Wide enough for the widest date of its form in its font, with the drop-down button.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;

private:
    // Takes `text` as a whole date (typed or pasted); false when it is none.
    bool takeWholeDate(const QString& text);
    void endWholeTyping();

    bool m_wholeTyping = false;
};

// Reads a date typed or pasted as a whole: in the picker's own form, as yyyy-MM-dd, or as
// the eight digits yyyyMMdd; blanks around it are ignored. Invalid when it is none of these.
QDate ReadWholeDate(const QString& text, const QString& displayFormat);
