#pragma once

#include <QDate>
#include <QFrame>
#include <QString>
#include <QVariant>

class UiContext;
class QDateEdit;
class QWidget;

// Gives a control its name (objectName, the name the code and the language file know it by)
// and, when `tag` is positive, the number of its caption in the language file.
template <typename T> T* named(T* object, const char* name, int tag = 0)
{
    object->setObjectName(QString::fromLatin1(name));
    if (tag > 0)
        object->setProperty("Tag", tag);
    return object;
}

// Names the keys (section "Interface") of a control's accessible name and, when `toolTip` is
// positive, of its tool-tip; ApplyLanguage sets them in the user's language.
template <typename T> T* spoken(T* object, int accessibleName, int toolTip = 0)
{
    object->setProperty("AccessibleTag", accessibleName);
    if (toolTip > 0)
        object->setProperty("ToolTipTag", toolTip);
    return object;
}

// A panel of a tab: plain, or sunken around a browser view.
QFrame* MakePanel(QWidget* parent, const char* name, QFrame::Shadow shadow = QFrame::Plain);
// A narrow date picker with a drop-down calendar, limited to the archive's days up to today. A
// date can be typed; it is taken when complete, and outside the bounds the nearest one.
QDateEdit* MakeDatePicker(QWidget* parent, const char* name);
// Widens a picker to its designed width or more, so its whole date is in view whatever the
// font and scaling; returns how many pixels it is wider than designed (its panel's layout
// rule moves it and the controls left of it that much further left).
int FitPickerWidth(QDateEdit* picker);
// Sets a picker's date as the code's own change: no change handler runs.
void SetPickerDate(QDateEdit* picker, const QDate& date);
// Brings a picker's date into the archive (the picker's dateChanged is not emitted); a day
// before the archive or in its gap is refused with a box.
void CheckPickerDate(QDateEdit* picker, UiContext& context);
