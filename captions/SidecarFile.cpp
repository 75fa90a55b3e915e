#include "captions/SidecarFile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes everything, resuming after an interruption; false with errno set on a failure.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        left -= done;
    }
    return true;
}

// The longest file name the photo folders' file systems take, in bytes.
constexpr qsizetype MaxNameBytes = 255;

// The pattern of the new file beside `target`: ".NAME.XXXXXX", with NAME shortened (never
// inside a UTF-8 sequence) so that the whole name fits.
QByteArray temporaryPattern(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    QByteArray name = target.mid(slash + 1);
    constexpr qsizetype Room = MaxNameBytes - 8; // "." before, ".XXXXXX" after
    if (name.size() > Room) {
        qsizetype cut = Room;
        while (cut > 0 && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return folder + '.' + name + ".XXXXXX";
}

} // namespace

FileKind KindOfFile(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return FileKind::Missing;
    if (S_ISREG(info.st_mode))
        return FileKind::Regular;
    if (S_ISLNK(info.st_mode))
        return FileKind::Link;
    if (S_ISDIR(info.st_mode))
        return FileKind::Folder;
    return FileKind::Special;
}

QString ReplaceFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    // mkostemp opens with O_CREAT | O_EXCL: it makes a new file and never follows a link.
    QByteArray temporary = temporaryPattern(target);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    int error = 0;
    if (::fchmod(fd, 0644) != 0 || !writeAll(fd, bytes))
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return systemReason(error);
    }
    return QString();
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes)
{
    // O_NONBLOCK: opening a pipe would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes) {
        QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t done =
                ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                break;
            got += done;
        }
        if (got == bytes.size())
            result = bytes;
    }
    ::close(fd);
    return result;
}
