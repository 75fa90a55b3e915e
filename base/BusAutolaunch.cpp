#include "base/BusAutolaunch.h"

#include <QFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

QString AddressInsteadOfAutolaunch(const QString& address, const QString& runtimeFolder)
{
    if (!address.trimmed().isEmpty())
        return QString();
    // The per-user bus of a systemd session, which the library looks for first.
    struct stat info = {};
    if (!runtimeFolder.isEmpty() &&
        ::stat(QFile::encodeName(runtimeFolder + u"/bus"_s).constData(), &info) == 0 &&
        S_ISSOCK(info.st_mode))
        return QString();
    // A transport the library does not know: connecting fails at once, and nothing is launched.
    return u"disabled:"_s;
}

void PreventBusAutolaunch()
{
    const QString instead = AddressInsteadOfAutolaunch(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!instead.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", instead.toUtf8());
}
