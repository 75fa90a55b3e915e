#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Puts `bytes` into the file at `path`: written to a new file beside it (a hidden name that
// fits wherever `path`'s own name fits), which is then renamed over it, so that a reader sees
// the old file or the new one, never half of one. A link at `path` is replaced, never followed.
// Returns "" or the system's reason ("No space left on device"). The new file is not synced to
// the disk: a sidecar lost to a crash is written again by the next repair.
QString ReplaceFile(const QString& path, const QByteArray& bytes);

// What stands at a path, the path itself looked at (a link is not followed).
enum class FileKind { Missing, Regular, Link, Folder, Special /* pipe, socket, device */ };
FileKind KindOfFile(const QString& path);

// The bytes of the regular file at `path` when it holds at most `maxBytes`; nothing when it is
// missing, is a link or anything but a regular file, is larger, or cannot be read. A pipe or
// device is never waited on.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes);
