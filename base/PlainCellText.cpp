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

} // namespace

QString PlainCellText(QStringView html)
{
    QString text;
    text.reserve(html.size());
    bool pendingSpace = false;
    auto append = [&](QStringView piece) {
        if (pendingSpace && !text.isEmpty())
            text += u' ';
        pendingSpace = false;
        text += piece;
    };

    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype close = html.indexOf(u'>', i + 1);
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
            const qsizetype semicolon = html.indexOf(u';', i + 1);
            const char32_t decoded = semicolon > i + 1 && semicolon - i <= 12
                                         ? referencedCharacter(html.mid(i + 1, semicolon - i - 1))
                                         : 0;
            if (decoded == 0) {
                append(u"&");
                ++i;
            } else if (decoded == U' ' || decoded == U'\u00A0') {
                pendingSpace = true;
                i = semicolon + 1;
            } else {
                const char32_t one[1] = {decoded};
                append(QString::fromUcs4(one, 1));
                i = semicolon + 1;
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
