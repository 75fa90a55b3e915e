#pragma once

#include <QColor>

class QPalette;

// Colours chosen against the palette they are shown in, so that text stays readable on a light
// and on a dark desktop alike. Ratios are the contrast ratios of the web's accessibility
// guidelines: 1 for equal colours, 21 for black on white; 4.5 is the least for body text.
inline constexpr double ReadableContrast = 4.5;

// The contrast ratio of two opaque colours (their relative luminances, lighter over darker).
double ContrastRatio(const QColor& first, const QColor& second);

// `wanted` itself when it reads on `background` with at least `ratio`; else the same hue made
// lighter or darker (whichever way the background leaves more room) until it does, up to white
// or black.
QColor ReadableOn(const QColor& wanted, const QColor& background, double ratio = ReadableContrast);

// The second colour of striped rows: the palette's alternate base where it differs from the
// base and the text reads on it, else the base moved a little towards the text colour.
QColor StripeColour(const QPalette& palette);
