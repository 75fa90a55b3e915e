#pragma once

#include "download/DownloadLimits.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <array>
#include <atomic>
#include <memory>

class DownloadQueue;
class FixityRecorder;
class TDLThread;

// The download manager: hands the oldest waiting queue entry to the idle worker with the lowest
// index, one entry per pass, and sleeps while nothing waits or every worker is busy. A new
// entry, a worker's report and the window's timer wake it. It reports its state to the window
// with signals; it never waits for the window.
class TManageThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int WorkerCount = 5;

    TManageThread(DownloadQueue& queue, const QString& publisherHost, QObject* parent = nullptr);
    // Stops and joins the manager and its workers.
    ~TManageThread() override;

    // The folder that holds "pod/", ending in "/"; set before the thread starts.
    QString BaseFolder;

    // Queues the two files of one photo; the caller wakes the manager after it. Returns how
    // many entries were added (a file already unfinished in the queue is not added again).
    // `sharedWithDay`: see TDownloadInfo::SharedWithDay.
    int EnqueueDownload(const QString& fileName, qint64 sharedWithDay = 0);
    // Queues one file of a photo: the normal size, or the large wallpaper. False when it was
    // already in the queue.
    bool EnqueueFile(const QString& fileName, bool large, qint64 sharedWithDay = 0);
    // The publisher's host (host[:port]) the photos queued from now on are fetched from; the
    // entries already queued keep their addresses. Called on the thread that queues.
    void SetPublisherHost(const QString& publisherHost);
    // The limits every worker fetches with; set before the thread starts.
    void SetLimits(const DownloadLimits& limits);
    // Where every worker records the files it keeps; set before the thread starts.
    void SetFixityRecorder(const std::shared_ptr<FixityRecorder>& recorder);

    // Wakes the manager; a wake that comes while it is busy makes its next sleep return at once.
    void Wake();
    // Ends the waits of workers waiting to try an entry again, so that they see a pause or a
    // host given up at once.
    void NudgeWorkers();
    // Wakes the manager only when it sleeps.
    void WakeIfSleeping();
    // Bit i set: worker i is busy fetching (not only waiting to try again).
    quint8 BusyMask() const;
    // Bit i set: worker i only waits to try its entry again.
    quint8 WaitingMask() const;
    // The window has shown the manager's error box: the manager goes on.
    void AcknowledgeError();

    // Asks the manager and every worker to stop, wakes them all (aborting transfers in flight)
    // and waits for them, at most `timeoutMs` in all. True when every thread has ended.
    bool Stop(int timeoutMs);

signals:
    // The displays should be refreshed; carries the workers' busy bits.
    void StatusChanged(quint8 busyMask);
    // Entry `id` went to worker `worker`.
    void EntryHandedOut(int worker, quint64 id);
    // A pass failed; the manager waits for AcknowledgeError() before the next one.
    void ErrorRaised(const QString& message);

protected:
    void run() override;

private:
    void Execute();
    void Pass();
    void TerminateWorkers();
    void SleepUntilWoken();
    void RefreshStatus();

    DownloadQueue& m_queue;
    QString m_normalUrlBase;
    QString m_largeUrlBase;
    std::array<std::unique_ptr<TDLThread>, WorkerCount> Workers;
    bool AllWorkersBusy = false;

    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_woken = false;
    bool m_errorOpen = false;
    std::atomic<bool> m_sleeping{false};
    std::atomic<bool> m_stopping{false};
};
