/*
 * Turns a day's stored texts into a sidecar caption. Each text is decoded, converted to its shown
 * form, and then stripped of characters that XML cannot hold. The description joins the non-empty
 * description, related and when texts, one per line.
 */
#include "captions/DayCaption.h"

#include "base/ArchiveCalendar.h"
#include "base/PlainCellText.h"
#include "store/StoredForm.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A stored text as the user reads it, on one line.
QString shownText(const QString& stored, DayTextForm form = DayTextForm::Html)
{
    QString decoded;
    try {
        // A text that fails to decode is kept as it is stored, instead of failing the whole
        // caption.
        decoded = DecodeFieldText(stored);
    } catch (const std::exception&) {
        decoded = stored;
    }
    return XmlSafeText(ShownDayText(decoded, form));
}

} // namespace

QString XmlSafeText(QStringView text, bool keepLineBreaks)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t code = ch.unicode();
        // A valid surrogate pair is copied as a unit, and i moves past the low half.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe += ch;
            safe += text[++i];
            continue;
        }
        // A lone surrogate, U+FFFE and U+FFFF are dropped.
        if (ch.isSurrogate() || code == 0xFFFE || code == 0xFFFF)
            continue;
        if (code == u'\n' && keepLineBreaks) {
            safe += ch;
            continue;
        }
        // This drops C0 controls, tab and CR included, along with DEL and the C1 range: "a\tb"
        // becomes "ab".
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            continue;
        safe += ch;
    }
    return safe;
}

DayCaption CaptionOfDay(const DayTexts& stored, const QDate& day, const QString& publisherHost)
{
    DayCaption caption;
    caption.title = shownText(stored.Title, DayTextForm::Plain);
    QStringList lines;
    // Empty texts are left out so that no blank lines appear: Disc "x", Related "" and When "y"
    // give "x\ny".
    for (const QString* text : {&stored.Disc, &stored.Related, &stored.When}) {
        const QString line = shownText(*text);
        if (!line.isEmpty())
            lines << line;
    }
    caption.description = lines.join(u'\n');
    caption.creator = shownText(stored.Who);
    caption.location = shownText(stored.Where);
    caption.date = day.toString(Qt::ISODate);
    // With no publisher host, the source is left empty.
    caption.source = publisherHost.isEmpty() ? QString() : DayPageUrl(day, publisherHost);
    return caption;
}
