#pragma once

#include <QString>

// The stored form of a text: its UTF-8 bytes, where the double quote, "#", the single quote
// and every byte from 128 to 255 are written as "#" and three decimal digits. The result is
// plain 7-bit ASCII and holds no quote of either kind.
QString EncodeFieldText(const QString& text);

// Reads the stored form back. A "#" at the very end is dropped; a "#" followed by fewer than
// three characters at the end converts those; anything that is not a number from 0 to 255
// raises PodError (a conversion error).
QString DecodeFieldText(const QString& text);

// The text the user reads of a stored text, as searches compare it; one that does not read back
// is taken as stored.
QString DecodedOrStored(const QString& stored);
