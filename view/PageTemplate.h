#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// One placeholder of the page template and the text that replaces it (UTF-8).
using TemplateField = std::pair<QByteArray, QByteArray>;

// Fills a page template line by line. For each field in order, every occurrence of its
// placeholder in the line (exact case) is replaced by its value, each step working on the line
// as the steps before left it; so a value holding a later placeholder gets that one filled too.
// Lines may end with LF or CR LF; every line is written back with CR LF, a last line without a
// line break included. An empty template gives an empty page. Bytes pass through unchanged.
QByteArray FillPageTemplate(const QByteArray& templateText, const QList<TemplateField>& fields);
