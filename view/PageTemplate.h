#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// One placeholder of the page template and the text that replaces it (UTF-8).
using TemplateField = std::pair<QByteArray, QByteArray>;

// Fills a page template line by line, in one pass: every placeholder of the template (exact
// case) is replaced by its field's value, and the values put in are never searched for
// placeholders, so a day's text that holds "#WHO#" shows as written. Where placeholders
// overlap, the one that starts first is filled. Lines may end with LF or CR LF; every line is
// written back with CR LF, a last line without a line break included. An empty template gives
// an empty page. Bytes pass through unchanged.
QByteArray FillPageTemplate(const QByteArray& templateText, const QList<TemplateField>& fields);

// The size of the page FillPageTemplate makes of these fields, without making it.
qsizetype FilledPageSize(const QByteArray& templateText, const QList<TemplateField>& fields);
