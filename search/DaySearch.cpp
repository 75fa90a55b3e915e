#include "search/DaySearch.h"

#include "store/DateForms.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <QSqlError>
#include <QSqlQuery>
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

    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(fullText ? AllColumnsStatement : PhotoNameStatement))
        ThrowStoreError(query.lastError());
    const int fields = fullText ? 8 : FirstOtherField;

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
