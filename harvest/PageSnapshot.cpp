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
    return uR"((function () {
    function text(v) { return typeof v === 'string' ? v : null; }
    var spans = [], links = [], i;
    var s = document.getElementsByTagName('SPAN');
    for (i = 0; i < s.length; ++i)
        spans.push([text(s[i].innerHTML), text(s[i].className)]);
    var a = document.getElementsByTagName('A');
    for (i = 0; i < a.length; ++i)
        links.push([text(a[i].href), text(a[i].innerHTML)]);
    return { title: text(document.title), spans: spans, links: links };
})())"_s;
}

PageSnapshot PageSnapshot::fromScriptResult(const QVariant& result)
{
    PageSnapshot snapshot;
    const QVariantMap map = result.toMap();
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
