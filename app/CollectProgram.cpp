/*
 * Finds the unattended run's program next to this executable, or at the configured folder relative
 * to it, and replaces this process with it through execv with the same arguments. An environment
 * variable set just before the exec marks the handover: a started program that is pod itself sees
 * it and refuses instead of exec'ing again. Each refusal or failure prints a translated line on
 * standard error and returns 2.
 */
#include "app/CollectProgram.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "run/CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString CollectProgramPath()
{
    // No application object exists yet: this program's own file, from the kernel.
    const QString self = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    if (self.isEmpty())
        return QString();
    const QString folder = QFileInfo(self).path();
    // Tried in order, the build folder first: the first candidate that is an executable regular
    // file wins.
    const QString candidates[] = {
        folder + u"/pod-collect"_s,
        folder + u'/' + QString::fromUtf8(POD_COLLECT_FROM_BINDIR) + u"/pod-collect"_s,
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

namespace {

int RefuseSelf(const QString& program)
{
    std::fprintf(
        stderr, "pod: %s\n",
        ShippedMessageText(Msg::CollectProgramIsPod).arg(program).toLocal8Bit().constData());
    return 2;
}

bool SameFile(const QByteArray& a, const QByteArray& b)
{
    // Equal device and inode numbers mean the same file. stat follows links, so a link to pod
    // matches, and a stat that fails on either path counts as a different file.
    struct stat first = {};
    struct stat second = {};
    return ::stat(a.constData(), &first) == 0 && ::stat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

int ExecCollectProgram(char** argv)
{
    // Handed over to by pod: this is pod started in place of the unattended run's program.
    if (qEnvironmentVariableIsSet(HandedOverVariable)) {
        const QString self = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
        // argv[0] is named instead when the kernel's link to this program cannot be resolved.
        return RefuseSelf(self.isEmpty() ? QString::fromLocal8Bit(argv[0]) : self);
    }
    const QString program = CollectProgramPath();
    if (program.isEmpty()) {
        std::fprintf(stderr, "pod: %s\n",
                     ShippedMessageText(Msg::CollectProgramMissing).toLocal8Bit().constData());
        return 2;
    }
    const QByteArray path = QFile::encodeName(program);
    // A link to pod (or pod itself) is known before it is started; a copy only once started.
    if (SameFile(path, "/proc/self/exe"))
        return RefuseSelf(program);
    // The variable passes into the new program through execv. execv returns only on failure, so
    // the variable is removed again before the reason is printed.
    qputenv(HandedOverVariable, "1");
    ::execv(path.constData(), argv);
    qunsetenv(HandedOverVariable);
    const QString cause = QString::fromLocal8Bit(std::strerror(errno));
    std::fprintf(stderr, "pod: %s\n",
                 ShippedMessageText(Msg::CollectProgramNotStarted)
                     .arg(program, cause)
                     .toLocal8Bit()
                     .constData());
    return 2;
}
