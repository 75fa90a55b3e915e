#pragma once

#include <QString>

// A text as searches compare it: compatibility forms unified (full-width letters, ligatures),
// accents and other marks dropped, a few letters that have no decomposition written plainly
// (ł, ø, đ, ß, æ, œ, ı) and the case folded. "Kraków" and "KRAKOW" both give "krakow".
QString SearchFolded(const QString& text);
