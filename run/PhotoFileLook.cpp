/*
 * Gathers what the program needs to know about one photo file under a name in a folder descriptor:
 * whether it is there and a regular file, its size, whether its image is cut short and, when
 * asked, its SHA-256. LookAtPhotoFile only turns a path into bytes and calls LookAtPhotoFileAt
 * relative to the current folder. That function first looks at the name with fstatat without
 * following a link, then opens it with O_NOFOLLOW and looks at the open descriptor again, so that
 * what is read is the regular file that was looked at. Without hashing it reads just the head and
 * tail through readAt; with hashing it streams the whole file once through an OpenSSL digest and
 * keeps head and tail from the same chunks. Both ways end in isCut, which passes the bytes to
 * CheckPhotoBody.
 */
#include "run/PhotoFileLook.h"

#include "download/PhotoCheck.h"

#include <QFile>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DigestDeleter
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class FileHandle
{
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// pread can return fewer bytes than asked, so it is called again until `length` is filled; a
// return of 0 (end of file before the span) or an error gives false. pread leaves the file offset
// alone, so the head and tail reads cannot disturb each other.
bool readAt(int fd, char* into, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, size_t(length), off_t(offset));
        if (got <= 0)
            return false;
        into += got;
        length -= got;
        offset += got;
    }
    return true;
}

bool isCut(const QByteArray& head, const QByteArray& tail, qint64 size)
{
    BodyFacts body;
    body.head = head;
    body.tail = tail;
    body.size = size;
    // An image of no format this program knows has no end to miss.
    if (SniffImageFormat(head) == ImageFormat::None)
        return false;
    return CheckPhotoBody(body) == BodyVerdict::CutShort;
}

} // namespace

FileFacts LookAtPhotoFile(const QString& path, bool checkEnd, bool hash, qint64* bytesRead)
{
    return LookAtPhotoFileAt(AT_FDCWD, QFile::encodeName(path), checkEnd, hash, bytesRead);
}

FileFacts LookAtPhotoFileAt(int folder, const QByteArray& name, bool checkEnd, bool hash,
                            qint64* bytesRead)
{
    FileFacts facts;
    struct stat info = {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        facts.kind =
            errno == ENOENT || errno == ENOTDIR ? FileFacts::Kind::Absent : FileFacts::Kind::Other;
        return facts;
    }
    if (!S_ISREG(info.st_mode)) {
        facts.kind = FileFacts::Kind::Other;
        return facts;
    }
    facts.kind = FileFacts::Kind::Regular;
    facts.size = qint64(info.st_size);
    // Nothing to read for, or an empty file: the facts go back without the file ever being opened.
    if ((!checkEnd && !hash) || facts.size == 0)
        return facts;

    const FileHandle file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened = {};
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        // Replaced by something else since it was looked at, or unreadable.
        facts.kind = file.get() < 0 && errno == ELOOP ? FileFacts::Kind::Other : facts.kind;
        // A failed open with ELOOP means the name became a link after fstatat looked at it, so it
        // is Other; any other failure keeps Regular and counts the file as cut, as its bytes
        // cannot be read.
        facts.cut = facts.kind == FileFacts::Kind::Regular;
        return facts;
    }
    // The size is taken again from the open descriptor, as the file may have changed between the
    // look at its name and the open.
    facts.size = qint64(opened.st_size);
    if (!hash) {
        // A file shorter than ImageHeadBytes or ImageTailBytes gives a head or tail of the whole
        // file, so the two may overlap.
        QByteArray head(std::min<qint64>(facts.size, ImageHeadBytes), Qt::Uninitialized);
        QByteArray tail(std::min<qint64>(facts.size, ImageTailBytes), Qt::Uninitialized);
        if (!readAt(file.get(), head.data(), head.size(), 0) ||
            !readAt(file.get(), tail.data(), tail.size(), facts.size - tail.size())) {
            facts.cut = true;
            return facts;
        }
        if (bytesRead)
            *bytesRead += head.size() + tail.size();
        facts.cut = isCut(head, tail, facts.size);
        return facts;
    }

    std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
        facts.cut = true;
        return facts;
    }
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // 1 << 20 is 1,048,576 bytes read at a time.
    constexpr qint64 Chunk = 1 << 20;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    QByteArray head;
    QByteArray tail;
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), size_t(Chunk));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            facts.cut = true;
            return facts;
        }
        if (got == 0)
            break;
        EVP_DigestUpdate(digest.get(), buffer.constData(), size_t(got));
        if (head.size() < ImageHeadBytes)
            head.append(buffer.constData(), std::min<qint64>(got, ImageHeadBytes - head.size()));
        // A chunk at least ImageTailBytes long holds the whole tail by itself; a shorter one is
        // joined onto the tail kept so far and cut back to its last ImageTailBytes, so that the
        // tail is always the file's last bytes read.
        if (got >= ImageTailBytes)
            tail = QByteArray(buffer.constData() + got - ImageTailBytes, ImageTailBytes);
        else
            tail = QByteArray(tail + QByteArray(buffer.constData(), got)).right(ImageTailBytes);
        total += got;
    }
    if (bytesRead)
        *bytesRead += total;
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.get(), value, &length) != 1) {
        facts.cut = true;
        return facts;
    }
    // The size becomes the bytes actually hashed, not the stat size, so the size, hash and cut
    // verdict all describe the same bytes.
    facts.size = total;
    // The digest's `length` bytes are kept as lowercase hexadecimal text.
    facts.sha256 = QByteArray(reinterpret_cast<const char*>(value), int(length)).toHex();
    facts.cut = isCut(head, tail, total);
    return facts;
}
