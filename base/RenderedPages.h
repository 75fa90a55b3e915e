#pragma once

#include <QString>
#include <QStringList>

// True when every character is a digit 0-9; true for the empty text.
bool IsAllDigits(const QString& text);

// True for the name of a page the viewer rendered: it ends in ".HTM", starts with "POD"
// (upper case) and the up to eight characters after that are digits.
bool IsRenderedPageName(const QString& name);

// Deletes the rendered pages in the folder; returns the names deleted.
QStringList DeleteRenderedPagesIn(const QString& folder);
