#pragma once

#include <QString>

// Keeps one running copy of the program per working folder. The lock is the system's file lock
// (flock) on the file pod.lock, held while the program runs: the kernel gives it up when its
// holder ends in any way, so a file left behind by a crash, an empty or garbled file or a copy
// of the folder never counts as a running copy. The file's content (the holder's process id)
// is a hint for people, and names the socket through which a window that holds the folder is
// reached (a run from a timer may not have the variables that place it). A link planted under
// the file's name is removed, never opened.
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
    // Names `socketPath` in the held lock, for another start to find the holder by.
    void RecordSocket(const QString& socketPath);
    // The socket named in the lock file `path`; empty when there is none, or when the file is
    // not a plain file of this user's (nobody else may point this user's runs elsewhere).
    static QString RecordedSocket(const QString& path = QStringLiteral("pod.lock"));
    // The system's reason after tryLock() gave CannotWrite.
    QString errorString() const { return m_error; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_error;
    QString m_socket;
};
