#include "base/InstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True while `fd` is still the file that `path` names: a holder that ended may have removed
// the file between our open and our lock.
bool isStillNamed(int fd, const QByteArray& path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The line that names the holder's socket.
constexpr char SocketLineStart[] = "socket ";
// More than the holder's few lines ever take.
constexpr qint64 MaxLockFileBytes = 8192;

void writeHolder(int fd, const QString& socket)
{
    QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                      QCoreApplication::applicationName().toUtf8() + '\n' +
                      QSysInfo::machineHostName().toUtf8() + '\n';
    if (!socket.isEmpty())
        text += SocketLineStart + QFile::encodeName(socket) + '\n';
    if (::ftruncate(fd, 0) != 0)
        return;
    [[maybe_unused]] const auto written = ::pwrite(fd, text.constData(), text.size(), 0);
}

} // namespace

InstanceLock::InstanceLock(const QString& path) : m_path(path) {}

InstanceLock::~InstanceLock()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Result::Taken;
    const QByteArray path = QFile::encodeName(m_path);
    // A few rounds at most: each one that fails lost a race with a holder removing its file.
    for (int round = 0; round < 5; ++round) {
        // Never opened through a link: the file it points to would be emptied and written.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            // A link under the lock's name was planted, never made by a copy of the program:
            // it goes (the file it points to stays as it is), and the lock is made anew.
            struct stat info = {};
            if (error == ELOOP && ::lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode) &&
                ::unlink(path.constData()) == 0)
                continue;
            m_error = QString::fromLocal8Bit(std::strerror(error));
            return Result::CannotWrite;
        }
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            m_error = QString::fromLocal8Bit(std::strerror(EINVAL));
            return Result::CannotWrite;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::HeldByOther;
            m_error = QString::fromLocal8Bit(std::strerror(error));
            return Result::CannotWrite;
        }
        if (isStillNamed(fd, path)) {
            writeHolder(fd, m_socket);
            m_fd = fd;
            return Result::Taken;
        }
        ::close(fd);
    }
    return Result::HeldByOther;
}

void InstanceLock::RecordSocket(const QString& socketPath)
{
    m_socket = socketPath;
    if (m_fd >= 0)
        writeHolder(m_fd, m_socket);
}

QString InstanceLock::RecordedSocket(const QString& path)
{
    // Never through a link, never blocking on a planted pipe, and only a file this user owns.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat info = {};
    QByteArray text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        text.resize(MaxLockFileBytes);
        const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        text.resize(got > 0 ? qsizetype(got) : 0);
    }
    ::close(fd);
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(SocketLineStart))
            return QFile::decodeName(line.mid(qsizetype(sizeof SocketLineStart) - 1));
    }
    return QString();
}
