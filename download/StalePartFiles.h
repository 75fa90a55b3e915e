#pragma once

#include <QString>

// Removes the temporary files of transfers that a killed program left in `folder`: files named
// like "PHOTO.XXXXXX.part". Only one copy of the program runs in a working folder, so no other
// transfer can be using them. Returns how many were removed.
int RemoveStalePartFiles(const QString& folder);
