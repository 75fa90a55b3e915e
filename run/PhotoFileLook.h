#pragma once

#include "store/FixityState.h"

#include <QString>

// Looks at the photo file at `path` without ever following a link: a link (whatever it points
// to), a folder or anything but a regular file under the name is FileFacts::Kind::Other, and
// the file is opened with O_NOFOLLOW. `checkEnd`: reads its first and last bytes to tell whether
// the image is cut short (the rule the downloads keep a photo by). `hash`: reads it whole once,
// taking its SHA-256 and its end from the same bytes. `bytesRead`, when given, grows by what was
// read. A file that cannot be read counts as cut (its bytes cannot be vouched for).
FileFacts LookAtPhotoFile(const QString& path, bool checkEnd, bool hash,
                          qint64* bytesRead = nullptr);
// The same for the file `name` (in the file system's encoding) in the folder open as `folder`
// (a descriptor; AT_FDCWD for the current folder): spares the walk along the whole path for each
// of many files in one folder.
FileFacts LookAtPhotoFileAt(int folder, const QByteArray& name, bool checkEnd, bool hash,
                            qint64* bytesRead = nullptr);
