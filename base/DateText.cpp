/*
 * Formats dates in the language file's locale: English and the year-first languages get fixed
 * patterns, and other languages use the locale's long date format.
 */
#include "base/DateText.h"

#include "base/QtTranslations.h"

using namespace Qt::StringLiterals;

namespace {

// Chinese and Japanese write the year first, with the characters for year, month and day.
bool writesYearFirst(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese || locale.language() == QLocale::Japanese;
}

} // namespace

QLocale LanguageLocale(const QString& code)
{
    const QLocale locale = LocaleOfLanguageCode(code);
    // A C locale result is replaced by US English, so dates never take the C locale's names.
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString DayPageDateText(const QLocale& locale, const QDate& day)
{
    if (locale.language() == QLocale::English)
        return locale.toString(day, u"MMMM d, yyyy"_s);
    // Chinese and Japanese take the year-first pattern with 年, 月 and 日, whatever the locale's own
    // long format is.
    if (writesYearFirst(locale))
        return locale.toString(day, u"yyyy年M月d日"_s);
    return locale.toString(day, QLocale::LongFormat);
}

QString FullDateText(const QLocale& locale, const QDate& day)
{
    if (writesYearFirst(locale))
        return locale.toString(day, u"yyyy年M月d日 dddd"_s);
    return locale.toString(day, QLocale::LongFormat);
}

QString MonthHeadingText(const QLocale& locale, const QDate& month)
{
    if (writesYearFirst(locale))
        return locale.toString(month, u"yyyy年M月"_s);
    return locale.toString(month, u"MMMM yyyy"_s);
}
