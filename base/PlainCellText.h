#pragma once

#include <QString>
#include <QStringView>

// The text a grid cell shows for a stored text that may hold HTML: tags removed (a line break
// or a block element counts as a space), character references decoded, and every run of white
// space (line breaks and tabs included) turned into one space, without spaces at either end.
// Unknown named references are kept as they are written. Takes time in proportion to the
// length of `html`, whatever it holds.
QString PlainCellText(QStringView html);

// The same text, but at most `maxLength` characters: a longer one is cut and ends in "…".
// Stops reading `html` once that many characters are found.
QString ShortPlainText(QStringView html, qsizetype maxLength);

// How a text of a day is kept: the title as plain text (the page's own title, which the View
// tab shows as it stands), every other text as the page's HTML.
enum class DayTextForm { Plain, Html };

// A day's text as the program shows it on one line, by its form: HTML as PlainCellText reads
// it; plain text as it stands, with only its white space tidied the same way.
QString ShownDayText(QStringView text, DayTextForm form);
