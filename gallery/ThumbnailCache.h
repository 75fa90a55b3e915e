#pragma once

#include <QImage>
#include <QString>

// The shared thumbnail cache of the desktop: $XDG_CACHE_HOME/thumbnails (or ~/.cache/...),
// one PNG per file named by the MD5 of the file's URI, with the URI and the file's
// modification time written into the PNG as "Thumb::URI" and "Thumb::MTime", so file managers
// and this program make and use the same thumbnails.
namespace ThumbnailCache {

enum class Size { Normal = 128, Large = 256 };

// The file URI the cache names a file by (file:///..., percent-encoded).
QByteArray FileUri(const QString& filePath);
// Where the thumbnail of a file is kept.
QString ThumbnailPath(const QString& filePath, Size size = Size::Normal);

// The cached thumbnail when it is there and still describes the file (same URI, same
// modification time); a null image otherwise.
QImage ReadFresh(const QString& filePath, Size size = Size::Normal);

// Makes the thumbnail from the file and writes it to the cache (a new file in the cache
// folder, renamed into place, so that a link at the thumbnail's name is replaced, never followed).
// Returns the thumbnail, or a null image when the file cannot be read as an image. A cache that
// cannot be written still gives the image.
QImage Make(const QString& filePath, Size size = Size::Normal);

// The fresh cached thumbnail, or a new one made and stored.
QImage Load(const QString& filePath, Size size = Size::Normal);

} // namespace ThumbnailCache
