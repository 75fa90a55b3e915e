#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// Keeps one running copy of the program per working folder: a lock file in the folder, held
// while the program runs. A lock left by a process that no longer runs does not block.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& path = QStringLiteral("pod.lock"));
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock; false when another running process holds it.
    bool tryLock();
    bool isLocked() const;
    // The process id of the holder after a failed tryLock (0 when unknown).
    qint64 holderPid() const { return m_holderPid; }

private:
    std::unique_ptr<QLockFile> m_file;
    qint64 m_holderPid = 0;
};
