#include "view/PageTemplate.h"

QByteArray FillPageTemplate(const QByteArray& templateText, const QList<TemplateField>& fields)
{
    QByteArray page;
    page.reserve(templateText.size() + templateText.size() / 2);
    qsizetype start = 0;
    while (start < templateText.size()) {
        qsizetype end = templateText.indexOf('\n', start);
        const qsizetype next = end < 0 ? templateText.size() : end + 1;
        if (end < 0)
            end = templateText.size();
        QByteArray line = templateText.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        for (const TemplateField& field : fields) {
            if (line.contains(field.first))
                line.replace(field.first, field.second);
        }
        page += line;
        page += "\r\n";
        start = next;
    }
    return page;
}
