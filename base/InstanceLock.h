#pragma once

#include <QString>

// Keeps one running copy of the program per working folder. The lock is the system's file lock
// (flock) on the file pod.lock, held while the program runs: the kernel gives it up when its
// holder ends in any way, so a file left behind by a crash, an empty or garbled file or a copy
// of the folder never counts as a running copy. The file's content (the holder's process id)
// is only a hint for people. A link planted under the file's name is removed, never opened.
class InstanceLock
{
public:
    enum class Result {
        Taken,       // this process holds the lock
        HeldByOther, // another running process holds it
        CannotWrite, // the lock file cannot be made or opened in the folder
    };

    explicit InstanceLock(const QString& path = QStringLiteral("pod.lock"));
    // Gives the lock up and removes the file (while still holding it, so that no other copy
    // can be left holding a file that is gone).
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryLock();
    // The system's reason after tryLock() gave CannotWrite.
    QString errorString() const { return m_error; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
};
