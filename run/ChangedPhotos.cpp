#include "run/ChangedPhotos.h"

#include "run/PhotoFileLook.h"
#include "store/FixityStore.h"
#include "store/PhotoFileName.h"

#include <QFile>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxCopyNames = 100;

bool isChanged(const QString& path, const FixityRecord& record)
{
    // The size first: only a file of another size, or one a deep check found changed, is read.
    const FileFacts size = LookAtPhotoFile(path, false, false);
    if (size.kind != FileFacts::Kind::Regular || size.size == 0)
        return false;
    if (size.size != record.bytes) {
        const FileFacts end = LookAtPhotoFile(path, true, false);
        return end.kind == FileFacts::Kind::Regular && end.size > 0 && !end.cut;
    }
    if (record.state != FileState::Changed)
        return false;
    const RecordedFacts recorded = record.facts();
    return ClassifyFile(LookAtPhotoFile(path, true, true), &recorded) == FileState::Changed;
}

// Copies the open file `from` into a new file at `to`, made only when nothing is there.
bool copyToNew(int from, const QByteArray& to, int& error)
{
    const int out =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        error = errno;
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        offset += got;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (!ok)
        error = errno;
    ::close(out);
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

} // namespace

QList<ChangedPhoto> FindChangedPhotos(const WorkingPaths& paths)
{
    QList<ChangedPhoto> changed;
    QSet<QString> seen;
    for (const DayFixity& day : ReadDayFixity(paths.store())) {
        if (!IsPlainPhotoFileName(day.photo) || seen.contains(day.photo))
            continue;
        seen.insert(day.photo);
        if (day.normal && isChanged(paths.normalPhotos() + day.photo, *day.normal))
            changed.append({day.day, day.photo, false});
        if (day.large && isChanged(paths.largePhotos() + day.photo, *day.large))
            changed.append({day.day, day.photo, true});
    }
    return changed;
}

QString KeepChangedCopy(const QString& path, QString* error)
{
    const QByteArray source = QFile::encodeName(path);
    const int from = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info = {};
    if (from < 0 || ::fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int cause = from < 0 ? errno : EINVAL;
        if (from >= 0)
            ::close(from);
        if (error)
            *error = qt_error_string(cause);
        return {};
    }
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    int cause = 0;
    QString kept;
    for (int n = 1; n <= MaxCopyNames && kept.isEmpty(); ++n) {
        const QString copyName =
            name + u".changed"_s + (n == 1 ? QString() : u'.' + QString::number(n));
        const QByteArray copy = QFile::encodeName(path.left(path.size() - name.size()) + copyName);
        struct stat there = {};
        if (::lstat(copy.constData(), &there) == 0) {
            // Kept already by an earlier repair whose fetch did not come.
            if (S_ISREG(there.st_mode) && there.st_ino == info.st_ino &&
                there.st_dev == info.st_dev)
                kept = copyName;
            continue;
        }
        // A hard link: the same bytes under a second name, which the new photo's rename over the
        // first name leaves as they are. It never follows a link, and never replaces a name.
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, copy.constData(), 0) == 0) {
            // The name may have been given to another file between the open and the link.
            struct stat linked = {};
            if (::lstat(copy.constData(), &linked) == 0 && linked.st_ino == info.st_ino &&
                linked.st_dev == info.st_dev) {
                kept = copyName;
                continue;
            }
            ::unlink(copy.constData());
            cause = EAGAIN;
            break;
        }
        if (errno == EEXIST)
            continue;
        if (copyToNew(from, copy, cause))
            kept = copyName;
        else if (cause != EEXIST)
            break;
    }
    ::close(from);
    if (kept.isEmpty() && error)
        *error = qt_error_string(cause ? cause : EEXIST);
    return kept;
}
