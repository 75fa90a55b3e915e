#pragma once

#include "download/TDownloadInfo.h"

#include <QList>
#include <QRecursiveMutex>

// The queue of files to fetch, shared by the main thread, the manager and the workers.
// Entries keep their order of arrival; a removal closes the gap. Every method takes QueueLock
// itself; a caller that needs several steps to see one state holds QueueLock around them (the
// lock is re-entrant).
class DownloadQueue
{
public:
    mutable QRecursiveMutex QueueLock;

    // The number of the last entry, 0 when the queue is empty.
    quint16 LastId() const;

    // Appends the two entries of one photo, the normal size first.
    void EnqueueDownload(const QString& fileName, const QString& normalUrlBase,
                         const QString& largeUrlBase);
    // Appends one waiting entry numbered one above the last; returns its number.
    quint16 Append(const QString& url, const QString& fileName, quint8 sizeKind);

    int Count() const;
    int CountWaiting() const;
    // Entries in states waiting, fetching or failed: the ones a close would leave unfinished.
    int CountUnfinished() const;

    // Hands out the oldest waiting entry: marks it fetching and copies it into `entry`.
    // False when nothing waits.
    bool TakeOldestWaiting(TDownloadInfo& entry);
    // A worker's report on the first entry numbered `id`: substituted or failed. False when
    // no entry has that number.
    bool MarkEntry(quint16 id, bool substituted);
    // A worker's report that the first entry numbered `id` is done: it leaves the queue.
    bool RemoveEntry(quint16 id);

    // A copy of the entries, for saving and for tests.
    QList<TDownloadInfo> Entries() const;
    // The entries themselves; only while the caller holds QueueLock.
    const QList<TDownloadInfo>& EntriesLocked() const { return m_entries; }
    // Goes up with every change, so a display can skip a refresh when nothing changed.
    quint64 Revision() const;

private:
    qsizetype indexOf(quint16 id) const;
    void appendLocked(const QString& url, const QString& fileName, quint8 sizeKind);

    QList<TDownloadInfo> m_entries;
    // No entry before this index is waiting: the hand-out starts looking here instead of at
    // the start, so a long queue is not rescanned on every pass.
    qsizetype m_firstWaiting = 0;
    int m_waiting = 0;
    // Numbers increase along the queue until they pass 65535 and start again at 0; until then
    // an entry is found by binary search.
    bool m_wrapped = false;
    quint64 m_revision = 0;
};
