#pragma once

#include <QString>

// The one rule for a photo's file name (as a day page names it and the store keeps it): a name
// that stays inside a photo folder. Not empty, not "." or "..", no "/", "\" or NUL.
bool IsPlainPhotoFileName(const QString& name);
