#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Reads the date text of a day page leniently, the way a desktop's text-to-date conversion
// does. Accepted, with blanks and punctuation between the parts as they come:
// - a month name, full or short, in English or the locale's language, with the day and the
//   year in either order ("March 13, 2001", "13 Mar 2001", "2001 March 13th");
// - three numbers in the locale's short-date order ("03/13/2001" for en_US, "13.03.2001" for
//   de_DE); when that order gives no date, day and month swapped; a four-digit first number
//   always starts year-month-day ("2001-03-13", "2001/3/13", "2001年3月13日");
// - any of these with a weekday name in front or behind, and with a time of day after it;
// - a plain number: a serial day number counted from 30 December 1899 (36963 = 13 March 2001).
// Two-digit years 00 to 29 fall in 2000 to 2029, 30 to 99 in 1930 to 1999.
// Returns an invalid date when the text is none of these.
QDate ReadDateText(const QString& text, const QLocale& locale = QLocale::system());
