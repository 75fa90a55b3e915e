/*
 * Decides whether a received body or a file on disk is a whole photo. The format comes from the
 * leading signature, and completeness from the announced length and the format's end mark.
 * PhotoFileIsCut reads the same head and tail from disk and applies CheckPhotoBody to them.
 * RetryPauseMs computes the jittered back-off between attempts.
 */
#include "download/PhotoCheck.h"

#include <QFile>
#include <algorithm>

namespace {

bool startsWith(const QByteArray& bytes, const char* prefix, qsizetype length, qsizetype at = 0)
{
    // The size test comes first, so a head too short for the signature never matches.
    return bytes.size() >= at + length && bytes.mid(at, length) == QByteArray(prefix, length);
}

} // namespace

ImageFormat SniffImageFormat(const QByteArray& head)
{
    if (startsWith(head, "\xFF\xD8\xFF", 3))
        return ImageFormat::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n", 8))
        return ImageFormat::Png;
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return ImageFormat::Gif;
    // WebP needs the container tag at offset 0 and the format tag at offset 8.
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8))
        return ImageFormat::WebP;
    if (startsWith(head, "BM", 2))
        return ImageFormat::Bmp;
    return ImageFormat::None;
}

bool IsImageContentType(const QByteArray& contentType)
{
    const QByteArray type = contentType.trimmed();
    // A missing type passes; only a named non-image type is refused.
    return type.isEmpty() || type.toLower().startsWith("image/");
}

BodyVerdict CheckPhotoBody(const BodyFacts& body)
{
    if (!IsImageContentType(body.contentType))
        return BodyVerdict::NotImage;
    const ImageFormat format = SniffImageFormat(body.head);
    if (format == ImageFormat::None)
        return BodyVerdict::NotImage;
    // Any mismatch with the announced length counts as cut short, a longer body included.
    if (body.declaredLength >= 0 && body.size != body.declaredLength)
        return BodyVerdict::CutShort;
    return HasImageEnd(format, body.tail) ? BodyVerdict::Photo : BodyVerdict::CutShort;
}

bool HasImageEnd(ImageFormat format, const QByteArray& tail)
{
    switch (format) {
    case ImageFormat::Jpeg: {
        // Some cameras and editors pad a JPEG after its end marker with zero bytes.
        qsizetype end = tail.size();
        while (end > 0 && tail.at(end - 1) == '\0')
            --end;
        return tail.left(end).endsWith("\xFF\xD9");
    }
    case ImageFormat::Png:
        return tail.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8));
    case ImageFormat::Gif:
        return tail.endsWith(';');
    // WebP and BMP are not checked for an end mark, so they always pass here.
    default:
        return true;
    }
}

bool PhotoFileIsCut(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    BodyFacts body;
    body.head = file.read(ImageHeadBytes);
    body.size = file.size();
    // The tail read starts at the file's start when the file is shorter than ImageTailBytes.
    if (!file.seek(std::max<qint64>(body.size - ImageTailBytes, 0)))
        return false;
    body.tail = file.read(ImageTailBytes);
    // A file of unknown format is never reported as cut.
    if (SniffImageFormat(body.head) == ImageFormat::None)
        return false;
    return CheckPhotoBody(body) == BodyVerdict::CutShort;
}

int RetryPauseMs(int failures, int firstMs, int maxMs, double jitter)
{
    qint64 pause = std::max(firstMs, 0);
    // Doubling stops once maxMs is reached. Example: failures 3, firstMs 1000, maxMs 5000 give
    // 1000, 2000, then 4000; with jitter 0.5 the result is 2000 + 1000 = 3000.
    for (int i = 1; i < failures && pause < maxMs; ++i)
        pause *= 2;
    pause = std::min<qint64>(pause, std::max(maxMs, 0));
    jitter = std::clamp(jitter, 0.0, 1.0);
    return int(pause / 2 + qint64(double(pause - pause / 2) * jitter));
}
