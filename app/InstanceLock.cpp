#include "app/InstanceLock.h"

InstanceLock::InstanceLock(const QString& path) : m_file(std::make_unique<QLockFile>(path))
{
    // Never stale by age: a lock is stale only when its process is gone.
    m_file->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock()
{
    if (m_file->isLocked())
        return true;
    if (m_file->tryLock(0))
        return true;
    QString host;
    QString app;
    m_file->getLockInfo(&m_holderPid, &host, &app);
    return false;
}

bool InstanceLock::isLocked() const
{
    return m_file->isLocked();
}
