#pragma once

#include <QFrame>

class PodContext;
class QDateEdit;
class QWidget;

// Helpers the tabs build their designed controls with. Each control's objectName is its field
// name; a positive tag is the number of its caption in the language file.

template <typename T> T* named(T* object, const char* name, int tag = 0)
{
    object->setObjectName(QString::fromLatin1(name));
    if (tag > 0)
        object->setProperty("Tag", tag);
    return object;
}

// A panel: flat, or sunken with a styled frame.
QFrame* newPanel(QWidget* parent, const char* name, QFrame::Shadow shadow = QFrame::Plain);

// A narrow date picker with a drop-down calendar, limited to the archive's days up to today.
QDateEdit* newDatePicker(QWidget* parent, const char* name);

// Brings a picker's date into the archive without running its change handler, and tells the
// user when a day before the archive or in its gap was refused.
void checkPickerDate(QDateEdit* picker, PodContext& context);
