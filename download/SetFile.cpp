/*
 * Sets one timestamp of a file from a QDateTime by turning it into a timespec and calling
 * utimensat, with UTIME_OMIT leaving the other timestamp unchanged.
 */
#include "download/SetFile.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

bool SetFileTimeFromDate(const QString& fileName, quint8 which, const QDateTime& when)
{
    if (which > 1 || !when.isValid() || fileName.isEmpty())
        return false;
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec stamp{};
    stamp.tv_sec = static_cast<time_t>(ms / 1000);
    stamp.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // Times before the epoch: -1500 ms gives -1 s and -500000000 ns, which becomes -2 s and
    // 500000000 ns.
    if (stamp.tv_nsec < 0) {
        stamp.tv_sec -= 1;
        stamp.tv_nsec += 1000000000L;
    }
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    times[which] = stamp; // [0] access, [1] modification
    const QByteArray path = QFile::encodeName(fileName);
    // Flag 0 follows a symbolic link; a relative path is taken from the current folder.
    return utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

bool SetFileDate(const QString& fileName, const QDateTime& when)
{
    return SetFileTimeFromDate(fileName, 1, when);
}
