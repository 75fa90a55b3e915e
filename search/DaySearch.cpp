#include "search/DaySearch.h"

#include "store/DateForms.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every column a full-text search looks at, the shown ones first. The matching is done here,
// not by LIKE: the stored form hides what the user reads, and LIKE knows neither accents nor
// literal "%" and "_".
const QString AllColumnsStatement =
    u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo, Pod_Where, Pod_When, Pod_Who, "
    u"Pod_Related from POD"_s;
const QString PhotoNameStatement = u"select Pod_Date, Pod_Title, Pod_Disc, Pod_Photo from POD"_s;

enum Field { DateField, TitleField, DiscField, PhotoField, FirstOtherField };

// The columns in statement order, and whether each holds the stored form of a text.
const std::pair<const char*, bool> SearchedColumns[] = {
    {"Pod_Date", false}, {"Pod_Title", true}, {"Pod_Disc", true}, {"Pod_Photo", false},
    {"Pod_Where", true}, {"Pod_When", true},  {"Pod_Who", true},  {"Pod_Related", true}};

// A condition SQLite checks on its own, so that the rows read back are only those that may
// hold the folded text; each is then compared exactly as before. A column passes when it holds
// the text in plain ASCII (LIKE folds the case of ASCII letters only), when it has a letter outside
// ASCII (which may fold to the text), or, for a stored text, a "#" other than the escapes of the
// quotes (which may stand for anything). Outside those a column is plain ASCII read as it stands,
// so a column that fails cannot hold the text. Not used (empty) for a text with a quote or "#" in
// it, which the escapes may hide, nor for the empty text.
QString candidateCondition(const QString& folded, int firstField, int fields)
{
    if (folded.isEmpty() || folded.contains(u'"') || folded.contains(u'\'') ||
        folded.contains(u'#'))
        return {};
    QStringList tests;
    for (int field = firstField; field < fields; ++field) {
        const QString column = QString::fromLatin1(SearchedColumns[field].first);
        QString test = u"%1 like ? escape '\\' or length(cast(%1 as blob)) <> length(%1)"_s;
        if (SearchedColumns[field].second)
            test += u" or (instr(%1, '#') > 0 and instr(replace(replace(replace(%1, '#034', ''), "
                    u"'#035', ''), '#039', ''), '#') > 0)"_s;
        tests << u'(' + test.arg(column) + u')';
    }
    return u" where "_s + tests.join(u" or "_s);
}

// Whether a column holds the stored form of a text.
bool isStoredText(int field)
{
    return field != DateField && field != PhotoField;
}

// The text the user reads of a stored text; one that does not read back is taken as stored.
QString shownForSearch(const QString& stored)
{
    if (!stored.contains(u'#'))
        return stored;
    try {
        return DecodeFieldText(stored);
    } catch (const PodError&) {
        return stored;
    }
}

bool isAscii(const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

// True when `value` holds `folded` (a SearchFolded text).
bool holds(const QString& value, const QString& folded, bool foldedIsAscii)
{
    if (folded.isEmpty())
        return true;
    // Plain ASCII folds to its lower case: no copy needed.
    if (isAscii(value))
        return foldedIsAscii && value.contains(folded, Qt::CaseInsensitive);
    return SearchFolded(value).contains(folded);
}

// The folded form of a few letters: compatibility decomposition, marks dropped, the letters
// without a decomposition written plainly, case folded.
QString foldedLetters(const QString& letters)
{
    const QString decomposed = letters.normalized(QString::NormalizationForm_KD);
    QString folded;
    for (const QChar ch : decomposed) {
        switch (ch.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            break;
        }
        switch (ch.unicode()) {
        case 0x0141: // Ł
        case 0x0142: // ł
            folded += u'l';
            break;
        case 0x00D8: // Ø
        case 0x00F8: // ø
            folded += u'o';
            break;
        case 0x0110: // Đ
        case 0x0111: // đ
            folded += u'd';
            break;
        case 0x00DF: // ß
        case 0x1E9E: // ẞ
            folded += u"ss"_s;
            break;
        case 0x00C6: // Æ
        case 0x00E6: // æ
            folded += u"ae"_s;
            break;
        case 0x0152: // Œ
        case 0x0153: // œ
            folded += u"oe"_s;
            break;
        case 0x0131: // ı
            folded += u'i';
            break;
        default:
            folded += ch;
        }
    }
    return folded.toCaseFolded();
}

// The folded form of one character of the basic plane, worked out once per thread: folding a
// text character by character gives what folding it whole does, once marks are dropped.
const QString& foldedChar(char16_t c)
{
    thread_local std::vector<QString> table;
    thread_local std::vector<bool> known;
    if (table.empty()) {
        table.resize(0x10000);
        known.resize(0x10000);
    }
    if (!known[c]) {
        table[c] = foldedLetters(QString(QChar(c)));
        known[c] = true;
    }
    return table[c];
}

} // namespace

QString SearchFolded(const QString& text)
{
    if (isAscii(text))
        return text.toLower();
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            folded += QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text.at(i + 1).isLowSurrogate()) {
            // Letters outside the basic plane go through whole.
            folded += foldedLetters(text.mid(i, 2));
            ++i;
        } else {
            folded += foldedChar(c);
        }
    }
    return folded;
}

QList<FoundDay> FindDays(StoreConnection& connection, SearchKind kind, const QString& text)
{
    const QString folded = SearchFolded(text);
    const bool foldedIsAscii = isAscii(folded);
    const bool fullText = kind == SearchKind::FullText;

    const int fields = fullText ? 8 : FirstOtherField;
    const QString condition = candidateCondition(folded, fullText ? 0 : PhotoField, fields);
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.prepare((fullText ? AllColumnsStatement : PhotoNameStatement) + condition))
        ThrowStoreError(query.lastError());
    // One placeholder for each column the condition tests: the text anywhere, every character
    // standing for itself.
    QString pattern = folded;
    pattern.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    pattern = u'%' + pattern + u'%';
    for (int k = condition.count(u'?'); k > 0; --k)
        query.addBindValue(pattern);
    if (!query.exec())
        ThrowStoreError(query.lastError());

    QList<FoundDay> days;
    while (query.next()) {
        bool found = false;
        for (int field = fullText ? 0 : PhotoField; field < fields && !found; ++field) {
            const QVariant value = query.value(field);
            // A column without a value matches nothing, not even the empty text.
            if (value.isNull())
                continue;
            const QString raw = value.toString();
            found = holds(isStoredText(field) ? shownForSearch(raw) : raw, folded, foldedIsAscii);
        }
        if (!found)
            continue;
        FoundDay day;
        day.DayText = DecodeFieldText(query.value(DateField).toString());
        day.Day = DateFromStoreText(day.DayText);
        day.Title = DecodeFieldText(query.value(TitleField).toString());
        day.Disc = DecodeFieldText(query.value(DiscField).toString());
        // The photo file name is stored as the page gave it, never in stored form.
        day.Photo = query.value(PhotoField).toString();
        days.append(day);
    }
    if (query.lastError().isValid())
        ThrowStoreError(query.lastError());
    return days;
}
