#include "view/PageTemplate.h"

#include <QByteArrayView>
#include <QHash>

namespace {

// Walks the template once, handing each piece of the page to `out` in order: the template's
// own text and the values of the placeholders it holds.
template <class Out>
void walkTemplate(const QByteArray& templateText, const QList<TemplateField>& fields, Out&& out)
{
    // A placeholder is found by the text from one "#" to the next, so each "#" of the template
    // is looked at once and the longest placeholder bounds how far it looks.
    QHash<QByteArrayView, QByteArrayView> values;
    qsizetype longest = 0;
    for (const TemplateField& field : fields) {
        if (field.first.size() < 2 || !field.first.startsWith('#') || !field.first.endsWith('#'))
            continue;
        // The first field of a placeholder named twice holds.
        if (!values.contains(field.first))
            values.insert(field.first, field.second);
        longest = qMax(longest, field.first.size());
    }

    qsizetype start = 0;
    while (start < templateText.size()) {
        qsizetype end = templateText.indexOf('\n', start);
        const qsizetype next = end < 0 ? templateText.size() : end + 1;
        if (end < 0)
            end = templateText.size();
        if (end > start && templateText.at(end - 1) == '\r')
            --end;
        const QByteArrayView line = QByteArrayView(templateText).sliced(start, end - start);
        qsizetype copied = 0;
        qsizetype at = line.indexOf('#');
        while (at >= 0) {
            const qsizetype reach = qMax<qsizetype>(0, qMin(line.size() - at - 1, longest - 1));
            const qsizetype close = line.sliced(at + 1, reach).indexOf('#');
            const auto value =
                close < 0 ? values.cend() : values.constFind(line.sliced(at, close + 2));
            if (value == values.cend()) {
                at = line.indexOf('#', at + 1);
                continue;
            }
            out(line.sliced(copied, at - copied));
            out(*value);
            copied = at + close + 2;
            at = line.indexOf('#', copied);
        }
        out(line.sliced(copied));
        out(QByteArrayView("\r\n"));
        start = next;
    }
}

} // namespace

QByteArray FillPageTemplate(const QByteArray& templateText, const QList<TemplateField>& fields)
{
    QByteArray page;
    page.reserve(FilledPageSize(templateText, fields));
    walkTemplate(templateText, fields, [&page](QByteArrayView piece) { page.append(piece); });
    return page;
}

qsizetype FilledPageSize(const QByteArray& templateText, const QList<TemplateField>& fields)
{
    qsizetype size = 0;
    walkTemplate(templateText, fields, [&size](QByteArrayView piece) { size += piece.size(); });
    return size;
}
