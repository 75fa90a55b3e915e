#pragma once

#include "download/FailureStreak.h"
#include "download/TDownloadInfo.h"

#include <QList>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSet>
#include <atomic>

// The queue of files to fetch, shared by the main thread, the manager and the workers.
// Entries keep their order of arrival; a removal closes the gap. Every method takes the queue's
// lock itself; a caller that needs several steps to see one state holds Lock() around them (the
// lock is re-entrant).
class DownloadQueue
{
public:
    // Holds the queue's lock while the returned locker lives.
    [[nodiscard]] QMutexLocker<QRecursiveMutex> Lock() const { return QMutexLocker(&m_lock); }

    // The number of the last entry, 0 when the queue is empty.
    quint64 LastId() const;

    // Appends the two entries of one photo, the normal size first; a file already unfinished in
    // the queue is not added again. Returns how many entries were added.
    int EnqueueDownload(const QString& fileName, const QString& normalUrlBase,
                        const QString& largeUrlBase, qint64 sharedWithDay = 0);
    // Appends one waiting entry numbered one above the last and returns its number; 0 when the
    // same file (size kind and name) is already waiting, being fetched or failed in this run.
    quint64 Append(const QString& url, const QString& fileName, TSizeKind sizeKind,
                   quint8 runsFailed = 0, qint64 sharedWithDay = 0);
    // Whether that file has an unfinished entry.
    bool IsQueued(const QString& fileName, TSizeKind sizeKind) const;

    int Count() const;
    // Entries waiting to be handed out; none while the downloads are paused.
    int CountWaiting() const;
    // Entries waiting or being fetched: the run is not over while there are any. While the
    // downloads are paused only the entries still being fetched count.
    int CountActive() const;
    // Entries handed to a worker that waits to try them again.
    int CountRetrying() const;
    // Entries handed to a worker, waiting to try again or not.
    int CountFetching() const;
    // Entries in states waiting, fetching or failed: the ones a close would leave unfinished.
    int CountUnfinished() const;

    // Hands out the oldest waiting entry, files never failed before those that failed in
    // earlier runs: marks it fetching and copies it into `entry`. False when nothing waits.
    bool TakeOldestWaiting(TDownloadInfo& entry);
    // A worker's report on the entry numbered `id`: substituted or failed. False when no entry
    // has that number.
    bool MarkEntry(quint64 id, bool substituted);
    // A worker's report that the entry numbered `id` failed, and why.
    bool MarkFailed(quint64 id, const FetchFailure& failure);
    // A worker's report that the entry numbered `id` is done: it leaves the queue.
    bool RemoveEntry(quint64 id);
    // A worker waits until `retryAtMs` (ms since the epoch) to try the entry numbered `id` again
    // after `failure`; 0 when it tries again now.
    void NoteRetry(quint64 id, const FetchFailure& failure, qint64 retryAtMs);
    // The first of the recorded days that share the entry's file (a Julian day).
    void SetSharedWithDay(quint64 id, qint64 julianDay);
    // A worker gives the entry numbered `id` back untried (the downloads paused, or its host
    // given up): it waits again.
    bool HoldEntry(quint64 id);

    // The host of `url` as the queue tells hosts apart ("host:port", lower case).
    static QString HostKey(const QString& url);
    // The publisher at `url`'s host cannot be reached: its entries are not handed out again in
    // this run (they stay queued); returns how many waiting entries that holds back.
    int GiveUpHost(const QString& url);
    // Whether the host of `url` was given up in this run.
    bool HostGivenUp(const QString& url) const;
    // Pauses the downloads of this run at once, for a cause no other file can escape (a photo
    // folder that cannot be written).
    void PauseFor(const FetchFailure& cause);

    // Bytes of photo bodies received so far, by every worker together.
    void AddReceived(qint64 bytes) { m_bytesReceived.fetch_add(bytes, std::memory_order_relaxed); }
    qint64 BytesReceived() const { return m_bytesReceived.load(std::memory_order_relaxed); }

    // When one cause has failed this many different files in a row, nothing fetched between.
    static constexpr int PauseAfterFailures = 20;
    // The downloads of this run are paused: nothing more is handed out.
    bool Paused() const;
    // What the publisher answered to the files that paused the downloads.
    FetchFailure PauseCause() const;

    // Puts every failed entry back to waiting, its reason forgotten, ends a pause and takes
    // back the hosts given up; returns how many entries went back.
    int RetryFailed();
    // How many entries have been fetched (and left the queue) since it was made.
    int Fetched() const;
    // The files fetched or substituted since the last call (at most the newest
    // MostFinishedKept), oldest first, each as its entry was.
    QList<TDownloadInfo> TakeFinished();
    static constexpr qsizetype MostFinishedKept = 4096;

    // A copy of the entries, for saving and for tests.
    QList<TDownloadInfo> Entries() const;
    // The entries themselves; only while the caller holds Lock().
    const QList<TDownloadInfo>& EntriesLocked() const { return m_entries; }
    // Goes up with every change, so a display can skip a refresh when nothing changed.
    quint64 Revision() const;
    // Goes up whenever what the saved queue would hold changes (entries added or leaving the
    // unfinished ones, a failure counted); a hand-out does not change it.
    quint64 KeptRevision() const;

private:
    qsizetype indexOf(quint64 id) const;
    quint64 appendLocked(const QString& url, const QString& fileName, TSizeKind sizeKind,
                         quint8 runsFailed, qint64 sharedWithDay);
    void leaveState(const TDownloadInfo& entry);
    void noteFinished(const TDownloadInfo& entry);
    // A waiting entry counts as waiting (and as fresh, when it never failed before).
    void enterWaiting(qsizetype index);
    bool takeFrom(qsizetype& cursor, bool freshOnly, TDownloadInfo& entry);

    mutable QRecursiveMutex m_lock;
    QList<TDownloadInfo> m_entries;
    // The files of the unfinished entries (size kind and name), so a file is queued once.
    QSet<QString> m_unfinishedFiles;
    // No entry before this index is waiting: the hand-out starts looking here instead of at
    // the start, so a long queue is not rescanned on every pass.
    qsizetype m_firstWaiting = 0;
    // The same for the waiting entries that never failed in an earlier run.
    qsizetype m_firstFresh = 0;
    int m_waiting = 0;      // waiting and not held
    int m_waitingFresh = 0; // of those, the ones that never failed in an earlier run
    int m_fetching = 0;
    int m_fetched = 0;
    QList<TDownloadInfo> m_finished; // fetched or substituted, not yet taken
    FailureStreak m_streak{PauseAfterFailures};
    bool m_paused = false;
    FetchFailure m_pauseCause; // set when the pause did not come from a streak
    QSet<QString> m_hostsGivenUp;
    std::atomic<qint64> m_bytesReceived{0};
    quint64 m_revision = 0;
    quint64 m_keptRevision = 0;
};
