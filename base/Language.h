#pragma once

#include <QLocale>
#include <QString>

// The three-letter language code of a locale (ENU, ENG, CHS, ...), as the language and help
// files are named. The C/POSIX locale counts as US English; an unmapped locale gives "".
QString LanguageCodeForLocale(const QLocale& locale);

// The language file that a lookup with this code reads, relative to the working folder:
// "language/<code>.ini" when it exists, else the fallback "language/enu.ini".
QString LanguageFilePath(const QString& code);

// A numbered message from section "Message", "E" when it is missing. Reads the file anew on
// every call and keeps no state, so any thread may call it.
QString MessageText(const QString& code, int number);

// A caption from section "Interface" by its key (a Tag number or 30000 for the title).
QString InterfaceText(const QString& code, int key);

// A message in the user's language (the system locale's) as the program ships it, English
// where that language has none: for the terminal, and for the time before there is a working
// folder to read the texts from. Empty when not even the English file has it.
QString ShippedMessageText(int number);
