#pragma once

#include <QString>

class PodContext;

// A message about a count, in the singular or the plural form the language file holds for it:
// the text numbered `one` for a count of 1, the text numbered `many` for any other count (0
// too: "0 photos"), with the count put in for %1. A language without plural forms (Chinese)
// holds the same text under both numbers.
QString CountText(const PodContext& context, int count, int one, int many);
