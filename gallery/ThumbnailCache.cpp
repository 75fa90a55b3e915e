#include "gallery/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ThumbnailCache {

namespace {

QString cacheRoot()
{
    // $XDG_CACHE_HOME when set, else ~/.cache: what QStandardPaths gives for the generic cache.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           u"/thumbnails"_s;
}

QString folderName(Size size)
{
    return size == Size::Large ? u"large"_s : u"normal"_s;
}

QString modificationTime(const QFileInfo& file)
{
    return QString::number(file.lastModified().toSecsSinceEpoch());
}

} // namespace

QByteArray FileUri(const QString& filePath)
{
    return QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toEncoded();
}

QString ThumbnailPath(const QString& filePath, Size size)
{
    const QByteArray md5 = QCryptographicHash::hash(FileUri(filePath), QCryptographicHash::Md5);
    return cacheRoot() + u'/' + folderName(size) + u'/' + QString::fromLatin1(md5.toHex()) +
           u".png"_s;
}

QImage ReadFresh(const QString& filePath, Size size)
{
    const QFileInfo file(filePath);
    if (!file.isFile())
        return {};
    // The keys are read from the image itself: the reader's own text() splits keys at ":".
    QImageReader reader(ThumbnailPath(filePath, size), "png");
    const QImage image = reader.read();
    if (image.isNull() || image.text(u"Thumb::URI"_s) != QString::fromLatin1(FileUri(filePath)) ||
        image.text(u"Thumb::MTime"_s) != modificationTime(file))
        return {};
    return image;
}

QImage Make(const QString& filePath, Size size)
{
    const QFileInfo file(filePath);
    QImageReader reader(filePath);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const int edge = int(size);
    // A reader that can scale while decoding (JPEG) does most of the work at once.
    if (full.isValid() && (full.width() > edge || full.height() > edge))
        reader.setScaledSize(full.scaled(edge, edge, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > edge || image.height() > edge)
        image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    const QString target = ThumbnailPath(filePath, size);
    // The cache folders are the user's alone.
    QDir().mkpath(QFileInfo(target).path());
    QFile::setPermissions(cacheRoot(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(QFileInfo(target).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A new file of its own in the cache folder (made with O_EXCL, mode 0600), renamed over the
    // thumbnail's name when complete: the rename replaces whatever has the name, a link
    // included, and never writes through it.
    QTemporaryFile out(QFileInfo(target).path() + u"/.pod-XXXXXX.png"_s);
    if (out.open()) {
        // The keys go in as the image's own texts: the writer's setText() would split them at
        // the first ":".
        image.setText(u"Thumb::URI"_s, QString::fromLatin1(FileUri(filePath)));
        image.setText(u"Thumb::MTime"_s, modificationTime(file));
        image.setText(u"Thumb::Size"_s, QString::number(file.size()));
        image.setText(u"Thumb::Image::Width"_s, QString::number(full.width()));
        image.setText(u"Thumb::Image::Height"_s, QString::number(full.height()));
        image.setText(u"Software"_s, u"pod"_s);
        QImageWriter writer(&out, "png");
        if (writer.write(image) && out.flush() &&
            std::rename(QFile::encodeName(out.fileName()).constData(),
                        QFile::encodeName(target).constData()) == 0)
            out.setAutoRemove(false);
    }
    return image;
}

QImage Load(const QString& filePath, Size size)
{
    QImage image = ReadFresh(filePath, size);
    return image.isNull() ? Make(filePath, size) : image;
}

} // namespace ThumbnailCache
