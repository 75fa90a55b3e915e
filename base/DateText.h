#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Dates as the user reads them, in the language of the language file (its code: ENU, CHS, ...)
// rather than the system's. The window's start-up makes that language's locale the default
// (QLocale()), so the parts that show dates pass QLocale().

// The locale of a language code; US English for ENU, an empty or an unknown code.
QLocale LanguageLocale(const QString& code);

// The date at the top of a day page: "January 31, 2002" in English (the page's style writes it
// in capitals, as the publisher's pages do), "2002年1月31日" in Chinese, the locale's long date
// in other languages.
QString DayPageDateText(const QLocale& locale, const QDate& day);

// A day in full, as the status bar names the day being collected: "Friday, February 1, 2002",
// "2002年2月1日星期五".
QString FullDateText(const QLocale& locale, const QDate& day);

// A month with its year, as a heading over that month's days: "January 2002", "2002年1月".
QString MonthHeadingText(const QLocale& locale, const QDate& month);
