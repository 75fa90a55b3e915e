#pragma once

#include "download/DownloadCounts.h"
#include "download/DownloadLimits.h"
#include "download/FetchFailure.h"
#include "download/PhotoTally.h"
#include "download/TDownloadInfo.h"

#include <QList>
#include <QObject>
#include <memory>

class DownloadQueue;
class FixityRecorder;
struct DownloadTexts;
class PodContext;
class QAbstractItemModel;
class QTimer;
class QueueKeeper;
class QueueListModel;
class TManageThread;

// The downloads: the queue of photo files, its manager and workers, the saved queue and the
// timer that wakes a sleeping manager. It builds no widget; it reports what the window's
// status bar, queue list and tray tool-tip show.
class DownloadEngine : public QObject
{
    Q_OBJECT
public:
    explicit DownloadEngine(PodContext& context, QObject* parent = nullptr);
    ~DownloadEngine() override;

    // The limits the download workers fetch with; set before StartDownloads.
    DownloadLimits downloadLimits;

    void StartDownloads();                      // start-up: manager, saved queue, resume
    void StopDownloads();                       // close: stop and join the manager and its workers
    void EnqueuePhoto(const QString& fileName); // queue a day's two files and wake the manager
    // The photos queued from now on come from the context's publisher host as it is now (a
    // host changed in the settings).
    void FollowPublisherHost();
    // Queues one file of a photo (the normal size, or the large wallpaper) and wakes the manager.
    void EnqueuePhotoFile(const QString& fileName, bool large);
    // A copy of the download queue's entries, in queue order.
    QList<TDownloadInfo> DownloadEntries() const;
    // How many files this run has queued (both files of a photo count).
    int FilesQueued() const { return m_filesQueued; }
    // Entries waiting or being fetched.
    int ActiveDownloads() const;
    // The files of this engine's life so far: those loaded from the saved queue and those
    // queued since, by what became of them.
    PhotoTally Tally() const;
    // Puts every failed entry back to waiting, ends a pause of the downloads and wakes the
    // manager; returns how many entries went back.
    int RetryFailedDownloads();
    // The downloads of this run are paused: one cause failed many files in a row, or a photo
    // folder cannot be written.
    bool DownloadsPausedNow() const;
    // The publisher at `url`'s host cannot be reached: its photos are not tried again in this
    // run and stay queued (workers waiting to try one again give it back at once). Returns how
    // many waiting files that holds back.
    int GiveUpHost(const QString& url);
    // Bytes of photos received so far by all workers together.
    qint64 BytesReceived() const;
    // The files whose worker waits to try them again, and the milliseconds until the soonest
    // of those tries (0 when none waits).
    int FilesWaitingToRetry(qint64& nextInMs) const;
    // Queues the files of recorded days that are missing or empty in the photo folders (as
    // --repair does); returns how many were queued. Raises when the store cannot be read.
    int QueueMissingPhotos();
    // Entries not finished yet (waiting, being fetched or failed): what closing would leave.
    int UnfinishedDownloads() const;
    // Closing keeps what is unfinished for the next start: the saved queue is written now, or
    // removed when nothing is left. Raises when it cannot be written.
    void KeepUnfinishedDownloads();
    // Why a file failed, in the user's language; empty when no reason is known.
    QString DownloadFailureText(const FetchFailure& failure) const;
    // The words the download displays are made of, in the user's language (set by
    // StartDownloads).
    const DownloadTexts& Texts() const;
    void UpdateStatus();
    void SaveQueue();
    void LoadQueue();

    // The queue list's rows, one per entry.
    QAbstractItemModel* queueModel() const;

signals:
    // The displays' values: the workers by state and the queue's entries still to do.
    void StatusChanged(const DownloadCounts& counts);
    // The download manager failed a pass; it tries again once this signal's receivers return.
    void ManagerError(const QString& text);
    // The displays were refreshed: the queue may have changed.
    void DownloadStatusChanged();
    // A file of a photo is on disk now: fetched, or the small size saved for a missing large one.
    void PhotoFileFinished(const QString& fileName, bool large);
    // The publisher failed one file after another with the same answer: the downloads of this
    // run are paused and the files stay queued. `text` says so in the user's language.
    void DownloadsPaused(const QString& text);

private:
    // Every ten seconds: wakes a sleeping manager.
    void TimerMTTimer();
    void ManagerStatusChanged(quint8 busyMask);
    void RefreshDownloads();
    void ManagerErrorRaised(const QString& message);
    void AnnouncePause();
    // The first of the recorded days that name `fileName` when several do (a Julian day), else 0.
    qint64 SharedWithDay(const QString& fileName) const;
    // Notes that day on the entries loaded from the saved queue.
    void NoteSharedPhotos();
    void RecoverUnqueuedPhotos();
    void TickRetrying();

    PodContext& m_context;
    std::unique_ptr<DownloadQueue> m_queue;
    std::shared_ptr<FixityRecorder> m_fixityRecorder;
    std::unique_ptr<TManageThread> ManageThread;
    int m_filesQueued = 0;
    int m_filesLoaded = 0; // entries read from the saved queue
    QueueListModel* m_queueModel = nullptr;
    quint64 m_shownQueueRevision = ~quint64(0);
    quint8 m_workersBusy = 0;
    std::unique_ptr<QueueKeeper> m_queueKeeper;
    bool m_statusRefreshPending = false;
    bool m_pauseAnnounced = false;
    QTimer* TimerMT = nullptr;
    QTimer* m_retryTick = nullptr;
};
