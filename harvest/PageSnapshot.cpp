#include "harvest/PageSnapshot.h"

#include <QVariantList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// A text value of the script's result; null (not merely empty) when it was no text.
QString textOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    return text.isNull() ? QString(u""_s) : text;
}

QPair<QString, QString> pairOf(const QVariant& value)
{
    const QVariantList list = value.toList();
    return {list.size() > 0 ? textOf(list.at(0)) : QString(),
            list.size() > 1 ? textOf(list.at(1)) : QString()};
}

} // namespace

QString PageSnapshot::readerScript()
{
    // Inner HTML is made anew on every read and holds all that is nested inside, so reading it
    // for each of many nested elements would copy the same text over and over. One walk over
    // the document first adds up, from the innermost nodes out, how long each element's inner
    // HTML is about to be; an element's inner HTML is only asked for when it, and everything
    // taken so far, stays within the limits.
    return uR"((function (maxText, maxTotal) {
    function text(v) { return typeof v === 'string' ? v : null; }
    var tooLarge = { tooLarge: true };
    var root = document.documentElement;
    var nodes = [], inner = new Map(), i, n;
    if (root) {
        var walker = document.createTreeWalker(root, NodeFilter.SHOW_ALL);
        for (n = walker.currentNode; n; n = walker.nextNode()) {
            nodes.push(n);
            if (nodes.length > maxTotal) return tooLarge;
        }
    }
    for (i = nodes.length - 1; i > 0; --i) {
        n = nodes[i];
        var size = 0;
        if (n.nodeType === Node.ELEMENT_NODE) {
            size = 2 * n.localName.length + 5 + (inner.get(n) || 0);
            for (var k = 0; k < n.attributes.length; ++k)
                size += n.attributes[k].name.length + n.attributes[k].value.length + 4;
        } else if (typeof n.data === 'string') {
            size = n.data.length + 7;
        }
        var parent = n.parentNode;
        if (parent) inner.set(parent, Math.min((inner.get(parent) || 0) + size, 2 * maxTotal));
    }
    var total = 0;
    function take(v) {
        var t = text(v);
        if (t !== null) {
            if (t.length > maxText) throw tooLarge;
            total += t.length;
        }
        total += 16;
        if (total > maxTotal) throw tooLarge;
        return t;
    }
    function innerHtml(e) {
        var guess = inner.get(e) || 0;
        if (guess > maxText || total + guess > maxTotal) throw tooLarge;
        return take(e.innerHTML);
    }
    try {
        var title = take(document.title);
        var spans = [], links = [];
        var s = document.getElementsByTagName('SPAN');
        for (i = 0; i < s.length; ++i)
            spans.push([innerHtml(s[i]), take(s[i].className)]);
        var a = document.getElementsByTagName('A');
        for (i = 0; i < a.length; ++i)
            links.push([take(a[i].href), innerHtml(a[i])]);
        return { title: title, spans: spans, links: links };
    } catch (e) {
        if (e === tooLarge) return tooLarge;
        throw e;
    }
})(%1, %2))"_s.arg(MaxTextChars)
        .arg(MaxSnapshotChars);
}

PageSnapshot PageSnapshot::fromScriptResult(const QVariant& result)
{
    PageSnapshot snapshot;
    const QVariantMap map = result.toMap();
    if (map.value(u"tooLarge"_s).toBool()) {
        snapshot.tooLarge = true;
        return snapshot;
    }
    snapshot.title = textOf(map.value(u"title"_s));
    const QVariantList spans = map.value(u"spans"_s).toList();
    snapshot.spans.reserve(spans.size());
    for (const QVariant& item : spans) {
        const auto [html, cls] = pairOf(item);
        snapshot.spans.append({html, cls});
    }
    const QVariantList links = map.value(u"links"_s).toList();
    snapshot.links.reserve(links.size());
    for (const QVariant& item : links) {
        const auto [href, html] = pairOf(item);
        snapshot.links.append({href, html});
    }
    return snapshot;
}
