#include "store/TextFolding.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool isAscii(const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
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
