#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of a suite's own: a dbus-daemon listening in a temporary folder, where
// the fake desktop services and the program under test meet. It ends with the object.
class SessionBus
{
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the daemon and waits (at most `waitMs`) for its address; false when it cannot run.
    bool start(int waitMs);
    QString address() const { return m_address; }
    // A connection of its own to this bus, under `name`.
    QDBusConnection connect(const QString& name) const;

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};
