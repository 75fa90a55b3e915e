/*
 * Writes files with raw POSIX calls so that a link standing under a name is never written through.
 * Whole-file replacement writes a fresh temporary file beside the target and renames it over the
 * target. Appending opens with O_NOFOLLOW and then checks that the opened file is regular. The
 * helpers turn errno into text, put a failure's reason into the optional `error`, and write until
 * every byte is out.
 */
#include "base/SafeFileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Writes all of `bytes` to `fd`, going on after short writes and interruptions.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // A short write moves the pointer on and the loop goes on: for 10 bytes where write returns 4,
    // the next call gets the remaining 6 from offset 4. EINTR retries without moving. Any other
    // error returns false with errno still set, for the caller to read.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Flushes the folder's entries, so that a rename survives a power cut.
void syncFolder(const QByteArray& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder. A failed open or fsync is passed
    // over, because the rename already stands by then.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool IsSymbolicLink(const QString& path)
{
    struct stat info = {};
    // lstat describes the link itself rather than its target. A missing path gives false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // For "a/b/c.txt" the slash is at 3, so the folder is "a/b/" and the name is "c.txt". For
    // "c.txt" the slash is -1, so the folder is "." and mid(0) is the whole name. A path ending in
    // '/' leaves the name empty and is refused.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    if (name.isEmpty())
        return fail(error, QStringLiteral("no file name"));

    // The permissions of a regular file standing there now; a link is not looked through.
    mode_t mode = 0644;
    struct stat old = {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits. A link or any other
    // kind of file leaves the mode at 0644.
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    // mkstemp makes a new file (O_CREAT | O_EXCL): it never opens something already there.
    QByteArray temporary = folder + '.' + name.left(200) + ".XXXXXX";
    // mkostemp replaces the XXXXXX in place and creates the file with owner-only permissions,
    // which is why fchmod follows.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, systemError(errno));
    // The && chain stops at the first failure, so errno belongs to that step. fsync comes before
    // the rename, so the name never points at content that is not yet on disk.
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // errno is saved now because close may overwrite it.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int code = written ? errno : writeError;
        ::unlink(temporary.constData());
        return fail(error, systemError(code));
    }
    // rename swaps the name in one step and never follows a link standing there.
    if (std::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(error, systemError(code));
    }
    syncFolder(folder);
    return true;
}

bool AppendToFileNoFollow(const QString& path, const QByteArray& bytes, QString* error)
{
    // O_NONBLOCK keeps the open of a FIFO from hanging while it waits for a reader. fstat then
    // checks the file that was actually opened, not the name a second time.
    const int fd =
        ::open(QFile::encodeName(path).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return fail(error, systemError(errno));
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(error, QStringLiteral("not a regular file"));
    }
    const bool written = writeAll(fd, bytes);
    // errno is saved before close can change it.
    const int code = errno;
    if (::close(fd) != 0 || !written)
        return fail(error, systemError(written ? errno : code));
    return true;
}
