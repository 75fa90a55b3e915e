/*
 * Runs a private dbus-daemon in a temporary folder and reads the address it prints. Connections
 * are made to that address under names of their own.
 */
#include "support/SessionBus.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

SessionBus::~SessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

bool SessionBus::start(int waitMs)
{
    // `--nofork` keeps the daemon a direct child, so killing this process ends the bus.
    m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s,
                                      u"--address=unix:dir="_s + m_folder.path()});
    if (!m_daemon.waitForStarted(waitMs))
        return false;
    // The daemon prints its address once it listens.
    const QDeadlineTimer deadline(waitMs);
    // Waits until a whole line has arrived, shrinking each wait to the time left before the
    // deadline.
    while (!m_daemon.canReadLine()) {
        if (deadline.hasExpired() || !m_daemon.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    // Without a printed address the start counts as failed.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection SessionBus::connect(const QString& name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}
