#pragma once

#include <QLocale>
#include <QString>

// The locale a language code stands for (CHS: zh_CN, DEU: de_DE, ...); C for English and for a
// code the program does not know.
QLocale LocaleOfLanguageCode(const QString& code);

// Loads Qt's own translations (the standard buttons and dialogs) for the language of the
// language file that `code` reads, in place of any loaded before: a code without its own file
// reads the English one, and English leaves Qt's own texts. True when a translation is in use.
bool InstallQtTranslations(const QString& code);
