#include "app/CollectProgram.h"

#include "base/Language.h"
#include "base/MessageIds.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString CollectProgramPath()
{
    // No application object exists yet: this program's own file, from the kernel.
    const QString self = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    if (self.isEmpty())
        return QString();
    const QString folder = QFileInfo(self).path();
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

int ExecCollectProgram(char** argv)
{
    const QString program = CollectProgramPath();
    if (program.isEmpty()) {
        std::fprintf(stderr, "pod: %s\n",
                     ShippedMessageText(Msg::CollectProgramMissing).toLocal8Bit().constData());
        return 2;
    }
    const QByteArray path = QFile::encodeName(program);
    ::execv(path.constData(), argv);
    const QString cause = QString::fromLocal8Bit(std::strerror(errno));
    std::fprintf(stderr, "pod: %s\n",
                 ShippedMessageText(Msg::CollectProgramNotStarted)
                     .arg(program, cause)
                     .toLocal8Bit()
                     .constData());
    return 2;
}
