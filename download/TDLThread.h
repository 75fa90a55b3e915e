#pragma once

#include "download/DownloadLimits.h"
#include "download/FetchFailure.h"
#include "download/TDownloadInfo.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class DownloadQueue;
class FixityRecorder;

// A download worker: fetches one queued file at a time over HTTP into its target folder, then
// reports the result in the queue and tells the manager. It sleeps while idle and wakes when
// the manager hands it an entry or asks it to stop.
class TDLThread : public QThread
{
    Q_OBJECT
public:
    // `reported` runs on the worker's thread each time a result is in the queue and the worker
    // is idle again.
    TDLThread(DownloadQueue& queue, std::function<void()> reported, QObject* parent = nullptr);
    ~TDLThread() override;

    // Hands the worker an entry to fetch into `folder` (ending in "/"); only while it is idle.
    void Assign(const TDownloadInfo& entry, const QString& folder);
    // The limits the next entries are fetched with.
    void SetLimits(const DownloadLimits& limits);
    // Where the files kept from now on are recorded (their size and SHA-256); none: not recorded.
    void SetFixityRecorder(std::shared_ptr<FixityRecorder> recorder);
    bool IsIdle() const { return !m_busy.load(); }
    // Busy with an entry, but only waiting to try it again.
    bool IsWaitingToRetry() const { return m_waitingToRetry.load(); }
    // Asks the worker to stop and wakes it, also from a pause between attempts; a transfer in
    // flight is aborted, leaving only its temporary file, which is deleted. Does not wait.
    void Stop();
    bool StopRequested() const { return m_stopping.load(); }
    // Ends a wait to try again early, so that the worker sees at once that its entry's host was
    // given up or the downloads paused (and otherwise waits on).
    void Nudge();

    static constexpr int MaxAttempts = 10;
    // Attempts at a file whose failure another attempt is unlikely to mend.
    static constexpr int MaxPermanentAttempts = 2;
    static constexpr int CreateRetryMs = 5000;
    // Tries at making the temporary file in a folder the worker may write in (a full disk may
    // free up) before the folder counts as not writable.
    static constexpr int MaxCreateTries = 3;

protected:
    void run() override;

private:
    enum class Outcome { Fetched, Substituted, Failed, Held, Abandoned };
    void Execute();
    Outcome FetchEntry(void* curl, FetchFailure& failure);
    quint64 EntryId() const;
    // Hands the record of a file just put in place to the recorder.
    void RecordKept(TSizeKind sizeKind, const QString& fileName, qint64 bytes,
                    const QByteArray& sha256);
    // Sleeps `ms` unless asked to stop meanwhile; false when stopping.
    bool Pause(int ms);
    // Waits `ms` before the next attempt at the entry, showing it as retrying after `why`;
    // false when stopping.
    bool WaitToRetry(int ms, const FetchFailure& why, const QString& url);
    // The folder `folder` (ending in "/") cannot take a new file after `tries` failed tries:
    // the failure that says so, or none yet when another try may help.
    FetchFailure FolderFailure(const QString& folder, int tries, const QString& error) const;

    DownloadQueue& m_queue;
    std::function<void()> m_reported;

    // Guarded by m_mutex; written by the manager only while the worker is idle.
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_hasEntry = false;
    quint64 Id = 0;
    QString Url;
    QString Folder;
    QString FileName;
    TSizeKind SizeKind = TSizeKind::skNormal;
    qint64 SharedWithDay = 0;
    DownloadLimits m_limits;
    std::shared_ptr<FixityRecorder> m_recorder;

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_waitingToRetry{false};
    std::atomic<bool> m_stopping{false};
    bool m_nudged = false; // guarded by m_mutex
};
