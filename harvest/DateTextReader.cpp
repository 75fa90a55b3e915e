/*
 * Turns free date text into a QDate: a plain serial number is tried first, then any time of day is
 * cut out, the rest is split into number and letter tokens, and the tokens are matched to a day,
 * month and year. Month and weekday words are checked against English names and the locale's long,
 * short and standalone names. Numbers without a month word are placed in the order of the locale's
 * short date format. Any token that fits none of these roles makes the whole text unreadable.
 */
#include "harvest/DateTextReader.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

const QDate SerialDayZero{1899, 12, 30};
// The last day a serial number may name (31 December 9999).
constexpr qint64 LastSerialDay = 2958465;

// A run of ASCII digits (number) or of letters; blanks and punctuation only separate tokens.
struct Token
{
    QString text;
    bool number = false;
};

QList<Token> tokensOf(const QString& text)
{
    QList<Token> tokens;
    QString current;
    bool currentIsNumber = false;
    // Ends the token being built, if any; called whenever the kind of character changes and at
    // every separator.
    auto flush = [&] {
        if (!current.isEmpty())
            tokens.append({current, currentIsNumber});
        current.clear();
    };
    for (const QChar c : text) {
        // The year, month and day marks of East Asian dates separate like punctuation.
        const bool dateMark = c == u'年' || c == u'月' || c == u'日';
        // Only ASCII digits join a number token, so toInt always reads it; other digits separate
        // like punctuation.
        if (c.isDigit() && c.unicode() < 128) {
            if (!currentIsNumber)
                flush();
            currentIsNumber = true;
            current += c;
        } else if (c.isLetter() && !dateMark) {
            if (currentIsNumber)
                flush();
            currentIsNumber = false;
            current += c;
        } else {
            flush();
        }
    }
    flush();
    return tokens;
}

bool matchesAny(const QString& word, const QStringList& names)
{
    for (const QString& name : names) {
        // Empty names are skipped, so they never match.
        if (!name.isEmpty() && word.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The month (1 to 12) a word names, or 0.
int monthOfWord(const QString& word, const QLocale& locale)
{
    static const std::array<const char16_t*, 12> english = {
        u"January", u"February", u"March",     u"April",   u"May",      u"June",
        u"July",    u"August",   u"September", u"October", u"November", u"December"};
    for (int m = 1; m <= 12; ++m) {
        const QString full = QString::fromUtf16(english[m - 1]);
        QStringList names = {full, full.left(3)};
        // September also has a four-letter short form.
        if (m == 9)
            names.append(u"Sept"_s);
        for (const QLocale::FormatType form : {QLocale::LongFormat, QLocale::ShortFormat}) {
            names.append(locale.monthName(m, form));
            names.append(locale.standaloneMonthName(m, form));
        }
        // Short forms some locales write with a closing dot ("févr.").
        for (qsizetype i = names.size() - 4; i < names.size(); ++i) {
            // Starts at the four locale names just added; dotless names appended here are visited
            // too.
            if (names[i].endsWith(u'.'))
                names.append(names[i].chopped(1));
        }
        if (matchesAny(word, names))
            return m;
    }
    return 0;
}

bool isWeekdayWord(const QString& word, const QLocale& locale)
{
    static const std::array<const char16_t*, 7> english = {
        u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"};
    for (int d = 1; d <= 7; ++d) {
        const QString full = QString::fromUtf16(english[d - 1]);
        QStringList names = {full, full.left(3)};
        for (const QLocale::FormatType form : {QLocale::LongFormat, QLocale::ShortFormat}) {
            names.append(locale.dayName(d, form));
            names.append(locale.standaloneDayName(d, form));
        }
        if (matchesAny(word, names))
            return true;
    }
    return false;
}

bool isOrdinalSuffix(const QString& word)
{
    return matchesAny(word, {u"st"_s, u"nd"_s, u"rd"_s, u"th"_s});
}

int yearOf(const Token& token)
{
    const int value = token.text.toInt();
    // Two-digit years pivot at 30: "29" gives 2029, "30" gives 1930. Three or four digits are
    // taken as written, so "099" is year 99.
    if (token.text.size() <= 2)
        return value < 30 ? 2000 + value : 1900 + value;
    return value;
}

// The order of day (d), month (M) and year (y) in the locale's short date form.
QString numericOrder(const QLocale& locale)
{
    // For a format such as "dd.MM.yyyy" the positions of d, M and y sort to "dMy"; a format
    // lacking any of the three falls back to month-day-year.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QList<QPair<qsizetype, QChar>> parts;
    for (const QChar part : {u'd', u'M', u'y'}) {
        const qsizetype at = format.indexOf(part);
        if (at < 0)
            return u"Mdy"_s;
        parts.append({at, part});
    }
    std::sort(parts.begin(), parts.end());
    return QString(parts[0].second) + parts[1].second + parts[2].second;
}

QDate dateOf(int year, int month, int day)
{
    // QDate itself rejects a day past the month's end (31 April), giving an invalid date.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    return QDate(year, month, day);
}

QDate fromSerial(const QString& text)
{
    // One to nine digits with an optional fraction that is dropped: "36963.75" names the same day
    // as "36963".
    static const QRegularExpression number(u"^\\d{1,9}(\\.\\d*)?$"_s);
    if (!number.match(text).hasMatch())
        return {};
    const qint64 days = text.section(u'.', 0, 0).toLongLong();
    if (days > LastSerialDay)
        return {};
    return SerialDayZero.addDays(days);
}

QDate fromTokens(const QList<Token>& all, const QLocale& locale)
{
    QList<Token> numbers;
    int month = 0;
    bool weekdaySeen = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Token& token = all.at(i);
        if (token.number) {
            // More than four digits cannot be a day, month or year.
            if (token.text.size() > 4)
                return {};
            numbers.append(token);
            continue;
        }
        // An ordinal ending right after a number ("13th") is skipped.
        if (i > 0 && all.at(i - 1).number && isOrdinalSuffix(token.text))
            continue;
        // Only the first month name counts; a second one falls through and fails the text unless
        // it is also a weekday name.
        if (const int m = monthOfWord(token.text, locale); m != 0 && month == 0) {
            month = m;
            continue;
        }
        if (!weekdaySeen && isWeekdayWord(token.text, locale)) {
            weekdaySeen = true;
            continue;
        }
        return {};
    }

    // Three or more digits, or a value above 31, can only be a year.
    auto isYearLike = [](const Token& t) { return t.text.size() >= 3 || t.text.toInt() > 31; };

    if (month != 0) {
        if (numbers.size() != 2)
            return {};
        // "13 March 2001" gives 13 and 2001; 2001 is year-like, so 13 is the day. In "March 5 7"
        // neither is, so 7 is the year (2007) and 5 the day.
        const bool firstIsYear = isYearLike(numbers[0]);
        const bool secondIsYear = isYearLike(numbers[1]);
        if (firstIsYear && secondIsYear)
            return {};
        // The year is the number that can only be a year, else the later one.
        const Token& year = firstIsYear ? numbers[0] : numbers[1];
        const Token& day = firstIsYear ? numbers[1] : numbers[0];
        return dateOf(yearOf(year), month, day.text.toInt());
    }

    if (numbers.size() != 3)
        return {};
    // A first number of three or four digits always means year-month-day, whatever the locale.
    if (numbers[0].text.size() >= 3)
        return dateOf(yearOf(numbers[0]), numbers[1].text.toInt(), numbers[2].text.toInt());
    const QString order = numericOrder(locale);
    int y = 0, m = 0, d = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar part = order.at(i);
        if (part == u'y')
            y = yearOf(numbers[i]);
        else if (part == u'M')
            m = numbers[i].text.toInt();
        else
            d = numbers[i].text.toInt();
    }
    const QDate inOrder = dateOf(y, m, d);
    // In Mdy order "13/03/2001" gives month 13, which is invalid, so the swap reads it as 13
    // March.
    return inOrder.isValid() ? inOrder : dateOf(y, d, m);
}

} // namespace

QDate ReadDateText(const QString& text, const QLocale& locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Serial numbers are tried first, so a lone number is never read as tokens.
    if (const QDate serial = fromSerial(t); serial.isValid())
        return serial;
    // A time of day after the date plays no part.
    static const QRegularExpression timeOfDay(
        u"\\b\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?\\s*([AaPp]\\.?[Mm]\\.?)?"_s);
    // Cutting out the time first keeps its digits from becoming extra number tokens.
    t.remove(timeOfDay);
    return fromTokens(tokensOf(t), locale);
}
