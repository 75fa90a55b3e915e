/*
 * Turns a loaded page snapshot into a day's texts: the title, the first five SPANs, and a sixth
 * SPAN's text when its class marks it as related text. The photo and next-day addresses are each
 * the first link that matches, and DayToRecord picks which day a page is recorded as.
 * StoredDayTexts turns the texts into a row whose fields are each cut to MaxDayTextChars, and
 * OverlongTexts names the fields that this cut.
 */
#include "harvest/PageReader.h"

#include "store/StoredForm.h"

#include <QStringList>

using namespace Qt::StringLiterals;

// Gives nullopt when there are fewer than six SPANs, the title is null, any of the first five
// SPANs has null HTML, or a titlesbody sixth SPAN has null HTML; any other sixth SPAN leaves
// related empty.
std::optional<DayPageTexts> ReadDayPageTexts(const PageSnapshot& page)
{
    // The related text is decided by SPAN 5's class, so a day page has at least six SPANs.
    if (page.spans.size() < 6 || page.title.isNull())
        return std::nullopt;
    for (int i = 0; i < 5; ++i) {
        if (page.spans.at(i).innerHtml.isNull())
            return std::nullopt;
    }
    const PageSnapshot::Span& sixth = page.spans.at(5);

    DayPageTexts texts;
    texts.title = page.title;
    texts.dateText = page.spans.at(0).innerHtml;
    texts.where = page.spans.at(1).innerHtml;
    texts.when = page.spans.at(2).innerHtml;
    texts.who = page.spans.at(3).innerHtml;
    texts.description = page.spans.at(4).innerHtml;
    if (sixth.className == u"titlesbody"_s) {
        if (sixth.innerHtml.isNull())
            return std::nullopt;
        texts.related = sixth.innerHtml;
    }
    texts.photoFileName = PhotoFileNameOf(PhotoLinkHref(page));
    return texts;
}

QString FirstLinkHref(const PageSnapshot& page,
                      const std::function<bool(const PageSnapshot::Link&)>& matches)
{
    for (const PageSnapshot::Link& link : page.links) {
        if (matches(link))
            return link.href;
    }
    return {};
}

QString PhotoLinkHref(const PageSnapshot& page)
{
    return FirstLinkHref(page, [](const PageSnapshot::Link& link) {
        return link.href.contains(u"sm_wallpaper"_s, Qt::CaseSensitive);
    });
}

QString NextDayLink(const PageSnapshot& page)
{
    return FirstLinkHref(page, [](const PageSnapshot::Link& link) {
        return link.innerHtml.contains(u"next"_s, Qt::CaseSensitive);
    });
}

QString PhotoFileNameOf(const QString& href)
{
    // With no slash, lastIndexOf gives -1, so the whole href is kept.
    return href.mid(href.lastIndexOf(u'/') + 1);
}

// A claimed day later than newestPossible falls back to a valid, not-later address day, flagged
// apart, or else to an empty result. Otherwise the claimed day is kept, flagged apart only when
// the address day is more than one day off: claimed 10th with address 12th is apart, but with
// address 11th it is not.
RecordedDay DayToRecord(const QDate& claimed, const QDate& addressDay, const QDate& newestPossible)
{
    const QDate latestPossible = newestPossible;
    if (claimed > latestPossible) {
        if (addressDay.isValid() && addressDay <= latestPossible)
            return {addressDay, true};
        return {};
    }
    const bool apart = addressDay.isValid() && qAbs(claimed.daysTo(addressDay)) > 1;
    return {claimed, apart};
}

namespace {

QString cutText(const QString& text)
{
    if (text.size() <= MaxDayTextChars)
        return text;
    qsizetype keep = MaxDayTextChars;
    // Stepping back one keeps a surrogate pair whole; a pair at the limit's last two places keeps
    // one character fewer.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep);
}

} // namespace

DayTexts StoredDayTexts(const DayPageTexts& page)
{
    DayTexts row;
    row.Title = EncodeFieldText(cutText(page.title));
    row.Date = EncodeFieldText(cutText(page.dateText));
    row.Where = EncodeFieldText(cutText(page.where));
    row.When = EncodeFieldText(cutText(page.when));
    row.Who = EncodeFieldText(cutText(page.who));
    row.Disc = EncodeFieldText(cutText(page.description));
    row.Related = EncodeFieldText(cutText(page.related));
    row.Photo = page.photoFileName;
    return row;
}

QString OverlongTexts(const DayPageTexts& page)
{
    const std::pair<const char*, const QString*> columns[] = {
        {"Pod_Title", &page.title},    {"Pod_Date", &page.dateText},
        {"Pod_Where", &page.where},    {"Pod_When", &page.when},
        {"Pod_Who", &page.who},        {"Pod_Disc", &page.description},
        {"Pod_Related", &page.related}};
    QStringList cut;
    for (const auto& [column, text] : columns) {
        // Counts UTF-16 units, as cutText does, giving entries like "Pod_Who 5012".
        if (text->size() > MaxDayTextChars)
            cut << QLatin1StringView(column) + u' ' + QString::number(text->size());
    }
    return cut.join(u", "_s);
}
