#include "base/PlainCellText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The named references that occur in page texts.
const QHash<QString, char32_t>& namedReferences()
{
    static const QHash<QString, char32_t> names = {
        {u"amp"_s, U'&'},         {u"lt"_s, U'<'},          {u"gt"_s, U'>'},
        {u"quot"_s, U'"'},        {u"apos"_s, U'\''},       {u"nbsp"_s, U' '},
        {u"copy"_s, U'\u00A9'},   {u"reg"_s, U'\u00AE'},    {u"trade"_s, U'\u2122'},
        {u"hellip"_s, U'\u2026'}, {u"mdash"_s, U'\u2014'},  {u"ndash"_s, U'\u2013'},
        {u"lsquo"_s, U'\u2018'},  {u"rsquo"_s, U'\u2019'},  {u"ldquo"_s, U'\u201C'},
        {u"rdquo"_s, U'\u201D'},  {u"laquo"_s, U'\u00AB'},  {u"raquo"_s, U'\u00BB'},
        {u"deg"_s, U'\u00B0'},    {u"middot"_s, U'\u00B7'}, {u"eacute"_s, U'\u00E9'},
        {u"egrave"_s, U'\u00E8'}, {u"aacute"_s, U'\u00E1'}, {u"agrave"_s, U'\u00E0'},
        {u"ccedil"_s, U'\u00E7'}, {u"ouml"_s, U'\u00F6'},   {u"uuml"_s, U'\u00FC'},
        {u"auml"_s, U'\u00E4'},   {u"szlig"_s, U'\u00DF'},  {u"ntilde"_s, U'\u00F1'},
    };
    return names;
}

// The code point a reference's body ("amp", "#233", "#xE9") stands for; 0 when unknown.
char32_t referencedCharacter(QStringView body)
{
    if (body.startsWith(u'#')) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const uint value = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        return char32_t(value);
    }
    return namedReferences().value(body.toString(), 0);
}

// Tags that separate words when a browser shows the text.
bool separatesWords(QStringView tag)
{
    if (tag.startsWith(u'/'))
        tag = tag.mid(1);
    qsizetype end = 0;
    while (end < tag.size() && tag[end].isLetterOrNumber())
        ++end;
    const QStringView name = tag.left(end);
    static const QStringView blocks[] = {u"br", u"p",  u"div", u"li", u"tr",    u"td",
                                         u"th", u"ul", u"ol",  u"h1", u"h2",    u"h3",
                                         u"h4", u"h5", u"h6",  u"hr", u"table", u"blockquote"};
    for (QStringView block : blocks) {
        if (name.compare(block, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The longest reference body worth reading: "#x10FFFF" and the longest known name fit.
constexpr qsizetype LongestReferenceBody = 11;

// Converts `html` from the start, stopping once the text holds more than `limit` characters
// (a negative limit converts it all). Each character of `html` is looked at a bounded number of
// times: a "<" finds the next ">" by a position remembered from the one before, and a "&"
// looks for its ";" only as far as a reference can reach.
QString plainText(QStringView html, qsizetype limit)
{
    QString text;
    text.reserve(limit < 0 ? html.size() : qMin(html.size(), limit + 1));
    bool pendingSpace = false;
    auto append = [&](QStringView piece) {
        if (pendingSpace && !text.isEmpty())
            text += u' ';
        pendingSpace = false;
        text += piece;
    };
    // The position of the first ">" at or after the last place looked from; -1 once there is
    // none left in the text.
    qsizetype close = html.indexOf(u'>');

    qsizetype i = 0;
    while (i < html.size() && (limit < 0 || text.size() <= limit)) {
        const QChar c = html[i];
        if (c == u'<') {
            if (close >= 0 && close <= i)
                close = html.indexOf(u'>', i + 1);
            // A "<" that opens no tag is text.
            if (close < 0 || close == i + 1 || html[i + 1].isSpace()) {
                append(u"<");
                ++i;
                continue;
            }
            if (separatesWords(html.mid(i + 1, close - i - 1)))
                pendingSpace = true;
            i = close + 1;
        } else if (c == u'&') {
            const qsizetype reach = qMin(html.size() - i - 1, LongestReferenceBody + 1);
            const qsizetype body = html.mid(i + 1, reach).indexOf(u';');
            const char32_t decoded = body > 0 ? referencedCharacter(html.mid(i + 1, body)) : 0;
            if (decoded == 0) {
                append(u"&");
                ++i;
            } else if (decoded == U' ' || decoded == U'\u00A0') {
                pendingSpace = true;
                i += body + 2;
            } else {
                const char32_t one[1] = {decoded};
                append(QString::fromUcs4(one, 1));
                i += body + 2;
            }
        } else if (c.isSpace()) {
            pendingSpace = true;
            ++i;
        } else {
            qsizetype end = i + 1;
            while (end < html.size() && html[end] != u'<' && html[end] != u'&' &&
                   !html[end].isSpace())
                ++end;
            append(html.mid(i, end - i));
            i = end;
        }
    }
    return text;
}

} // namespace

QString PlainCellText(QStringView html)
{
    return plainText(html, -1);
}

QString ShortPlainText(QStringView html, qsizetype maxLength)
{
    QString text = plainText(html, maxLength);
    if (text.size() <= maxLength)
        return text;
    // Cut before the last character that fits, never inside a surrogate pair, and marked.
    qsizetype keep = qMax<qsizetype>(0, maxLength - 1);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    text += u'\u2026';
    return text;
}

QString ShownDayText(QStringView text, DayTextForm form)
{
    if (form == DayTextForm::Html)
        return PlainCellText(text);
    return text.toString().simplified();
}
