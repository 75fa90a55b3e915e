#pragma once

#include <QString>

// What a transfer's temporary file adds to its photo's name: a backslash, six letters or digits
// and ".part". No photo's name holds a backslash (store/PhotoFileName.h), so no photo can ever
// be taken for a temporary file.
inline const QString PartFileSuffix = QStringLiteral("\\XXXXXX.part");

// Whether `name` is a transfer's temporary file ("PHOTO\XXXXXX.part").
bool IsPartFileName(const QString& name);

// Removes the temporary files of transfers that a killed program left in `folder`: files named
// like "PHOTO\XXXXXX.part". Only one copy of the program runs in a working folder, so no other
// transfer can be using them. A photo whose own name ends like one ("keep.ABCDEF.part") is never
// touched. Returns how many were removed.
int RemoveStalePartFiles(const QString& folder);
