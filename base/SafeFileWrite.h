#pragma once

#include <QByteArray>
#include <QString>

// Writing the program's files without ever writing through a link that someone planted under
// their names.

// Makes `bytes` the whole content of `path`: they are written to a new file beside it, flushed
// to disk, and the new file is renamed over `path`. The rename replaces whatever stood under the
// name, a link included, so the file a link points to is never touched. A file that stood there
// keeps its permission bits; a new one gets rw-r--r--. False, with the system's reason in
// `error`, when the file cannot be written; `path` then stays as it was.
bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Appends `bytes` to the regular file `path`, made when missing. A link or anything other than
// a regular file under that name is refused (opened with O_NOFOLLOW), nothing written.
bool AppendToFileNoFollow(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether `path` itself is a symbolic link (whatever it points to, if anything).
bool IsSymbolicLink(const QString& path);
