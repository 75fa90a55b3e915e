#pragma once

#include <QByteArray>
#include <QtGlobal>

// The image formats a photo may come in, told by the first bytes of the body.
enum class ImageFormat { None, Jpeg, Png, Gif, WebP, Bmp };

// What a worker knows of a finished body.
struct BodyFacts
{
    QByteArray contentType;     // the response's Content-Type, empty when it gave none
    QByteArray head;            // the first bytes (at least 12 when the body is that long)
    QByteArray tail;            // the last bytes (ImageTailBytes when the body is that long)
    qint64 size = 0;            // bytes received
    qint64 declaredLength = -1; // Content-Length, -1 when the server gave none
};

enum class BodyVerdict { Photo, NotImage, CutShort };

// The number of first bytes a signature needs.
constexpr int ImageHeadBytes = 12;
// The number of last bytes the end of an image is told by (a PNG's IEND chunk is 12).
constexpr int ImageTailBytes = 16;

ImageFormat SniffImageFormat(const QByteArray& head);
// Whether `tail`, the last bytes of a body, ends the way an image of `format` ends; true for a
// format without a mark at its end.
bool HasImageEnd(ImageFormat format, const QByteArray& tail);
// True for an image/* type (parameters and case ignored) and for no type at all.
bool IsImageContentType(const QByteArray& contentType);
// Whether a body is a complete photo: an image type or none, an image signature, exactly the
// announced length, and the format's end where it has one (a JPEG's end-of-image marker, a
// PNG's IEND chunk, a GIF's trailer), whatever length was announced.
BodyVerdict CheckPhotoBody(const BodyFacts& body);
// Whether the photo file at `path` is cut short by the same rule (its first and last bytes
// read from disk); false for a file that cannot be read or is not an image of a known format.
bool PhotoFileIsCut(const QString& path);

// The pause before the next attempt after `failures` failed attempts (1 for the first): the first
// pause doubled for every further failure, capped at `maxMs`, then scaled by `jitter` (0 to 1)
// into its upper half, so that workers that failed together do not come back together.
int RetryPauseMs(int failures, int firstMs, int maxMs, double jitter);
