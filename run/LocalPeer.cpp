#include "run/LocalPeer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Why `path` is no private folder of this user's; empty when it is one. A folder of ours with
// too wide a mode is narrowed, as nobody else can have made names in it unless they could
// before.
QString privateFolderProblem(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0)
        return u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return u"%1 is not a folder"_s.arg(path);
    if (info.st_uid != ::geteuid())
        return u"%1 belongs to another user (uid %2)"_s.arg(path).arg(info.st_uid);
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return u"%1 is open to other users"_s.arg(path);
    return QString();
}

} // namespace

bool IsPrivateFolder(const QString& path)
{
    struct stat info = {};
    return QDir::isAbsolutePath(path) && ::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString PrivateSocketFolder(QString* problem)
{
    // The session's folder is taken as it is, never changed.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    return PrivateFolderIn(QDir::tempPath(), problem);
}

QString PrivateFolderIn(const QString& parent, QString* problem)
{
    const QString own = parent + u"/pod-runtime-"_s + QString::number(::geteuid());
    // mkdir neither follows a link nor takes over an existing name; what exists is checked.
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem = u"%1: %2"_s.arg(own, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    const QString why = privateFolderProblem(own);
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return QString();
    }
    return own;
}

std::optional<uint> PeerUserId(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return uint(credentials.uid);
}

bool PeerIsThisUser(qintptr descriptor)
{
    const std::optional<uint> uid = PeerUserId(descriptor);
    return uid && *uid == uint(::geteuid());
}

QString TerminalSafeLine(const QString& line)
{
    QString safe;
    safe.reserve(line.size());
    for (const QChar ch : line) {
        if (ch.category() != QChar::Other_Control)
            safe += ch;
    }
    return safe;
}
