#pragma once

#include <QLocale>
#include <QString>

class QWidget;

// Captions a window from the language file: the application title (key 30000), the window's
// own caption by its "Tag" property, and every child whose "Tag" is positive, by class (tab
// page, push button, static text, check box, menu item, label). A tagged child of any other
// class raises PodError("Incomplete language INI file") after the captions set so far. A child
// widget's "AccessibleTag" names the key of its accessible name (what a screen reader says of a
// control without a caption of its own), and "ToolTipTag" (a widget or a menu item) the key of
// its tool-tip. Then each of the window's widgets (not the boxes and dialogs it owns) receives a
// LanguageChange event, for texts it takes from the language file itself.
void ApplyLanguage(QWidget* form, const QString& code);

// The application title that the last ApplyLanguage set (key 30000).
QString ApplicationTitle();

// A design length at 96 dpi scaled to the given resolution, rounded half to even.
int ScaleByDpi(int length, int dpi);
// The same for the primary screen's logical resolution.
int ScaleByDpi(int length);

// The date form of the date pickers: the locale's short date with a four-digit year.
QString PickerDateFormat(const QLocale& locale);

// Centres a window on the primary screen; only that screen's size counts, not its place among
// several screens.
void centerOnPrimaryScreen(QWidget* form);
