/*
 * Runs the download manager thread. It starts the five workers, then loops: it sleeps until woken
 * when nothing waits or when the last pass found every worker busy, and otherwise runs a pass that
 * hands one entry to an idle worker. Wake sets a flag under the mutex, so a wake that comes during
 * a pass is not lost. An exception from a pass is raised through ErrorRaised and holds the loop
 * until AcknowledgeError or Stop. Stop sets the stopping flag, stops the workers, and joins every
 * thread against one shared deadline.
 */
#include "download/TManageThread.h"

#include "base/PhotoUrls.h"
#include "download/DownloadQueue.h"
#include "download/TDLThread.h"
#include "store/PodError.h"

#include <QDeadlineTimer>

TManageThread::TManageThread(DownloadQueue& queue, const QString& publisherHost, QObject* parent)
    : QThread(parent), m_queue(queue), m_normalUrlBase(NormalPhotoUrlBase(publisherHost)),
      m_largeUrlBase(LargePhotoUrlBase(publisherHost))
{
    // Workers exist from the start, idle, so the displays can show them before the first pass.
    for (auto& worker : Workers)
        worker = std::make_unique<TDLThread>(m_queue, [this] { Wake(); });
}

TManageThread::~TManageThread()
{
    // The bounded stop may leave threads running; the unbounded waits after it still join them
    // before the objects go away.
    Stop(2000);
    // Whatever is still running is waited for: a thread may not outlive its object.
    wait();
    for (auto& worker : Workers)
        worker->wait();
}

int TManageThread::EnqueueDownload(const QString& fileName, qint64 sharedWithDay)
{
    return m_queue.EnqueueDownload(fileName, m_normalUrlBase, m_largeUrlBase, sharedWithDay);
}

bool TManageThread::EnqueueFile(const QString& fileName, bool large, qint64 sharedWithDay)
{
    return m_queue.Append((large ? m_largeUrlBase : m_normalUrlBase) + fileName, fileName,
                          large ? TSizeKind::skLarge : TSizeKind::skNormal, 0, sharedWithDay) != 0;
}

void TManageThread::SetPublisherHost(const QString& publisherHost)
{
    m_normalUrlBase = NormalPhotoUrlBase(publisherHost);
    m_largeUrlBase = LargePhotoUrlBase(publisherHost);
}

void TManageThread::SetLimits(const DownloadLimits& limits)
{
    for (auto& worker : Workers)
        worker->SetLimits(limits);
}

void TManageThread::SetFixityRecorder(const std::shared_ptr<FixityRecorder>& recorder)
{
    for (auto& worker : Workers)
        worker->SetFixityRecorder(recorder);
}

void TManageThread::Wake()
{
    QMutexLocker lock(&m_mutex);
    m_woken = true;
    m_wake.wakeAll();
}

void TManageThread::NudgeWorkers()
{
    for (auto& worker : Workers)
        worker->Nudge();
}

void TManageThread::WakeIfSleeping()
{
    // The flag is read without the lock; a manager that is in a pass gets no wake, so its next
    // sleep is not cut short.
    if (m_sleeping)
        Wake();
}

quint8 TManageThread::BusyMask() const
{
    quint8 mask = 0;
    for (int i = 0; i < WorkerCount; ++i) {
        // A worker only waiting to retry counts in WaitingMask instead, so the two masks never
        // share a bit; worker 2 alone fetching gives 4.
        if (!Workers[i]->IsIdle() && !Workers[i]->IsWaitingToRetry())
            mask |= quint8(1u << i);
    }
    return mask;
}

quint8 TManageThread::WaitingMask() const
{
    quint8 mask = 0;
    for (int i = 0; i < WorkerCount; ++i) {
        if (!Workers[i]->IsIdle() && Workers[i]->IsWaitingToRetry())
            mask |= quint8(1u << i);
    }
    return mask;
}

void TManageThread::AcknowledgeError()
{
    QMutexLocker lock(&m_mutex);
    m_errorOpen = false;
    m_wake.wakeAll();
}

bool TManageThread::Stop(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    requestInterruption();
    // The workers are stopped at once too, so transfers in flight abort together.
    TerminateWorkers();
    // One deadline covers the manager and every worker, so the whole call takes at most timeoutMs.
    bool ended = wait(deadline);
    // Once the manager has ended it starts no worker any more.
    TerminateWorkers();
    for (auto& worker : Workers)
        ended = worker->wait(deadline) && ended;
    return ended;
}

void TManageThread::TerminateWorkers()
{
    for (auto& worker : Workers)
        worker->Stop();
}

void TManageThread::run()
{
    Execute();
    TerminateWorkers();
}

void TManageThread::SleepUntilWoken()
{
    QMutexLocker lock(&m_mutex);
    m_sleeping = true;
    while (!m_woken && !m_stopping)
        m_wake.wait(&m_mutex);
    // Consuming the flag here makes several wakes before one sleep count as a single wake.
    m_woken = false;
    m_sleeping = false;
}

void TManageThread::RefreshStatus()
{
    emit StatusChanged(BusyMask());
}

void TManageThread::Execute()
{
    for (auto& worker : Workers) {
        if (m_stopping)
            return;
        worker->start();
    }
    while (!m_stopping) {
        const int waiting = m_queue.CountWaiting();
        // The busy flag is cleared before sleeping, so the pass after the next wake scans the
        // workers again.
        if (waiting == 0 || AllWorkersBusy) {
            AllWorkersBusy = false;
            RefreshStatus();
            SleepUntilWoken();
            if (m_stopping)
                break;
        }
        try {
            Pass();
        } catch (const std::exception& e) {
            // The window shows the error; the next pass waits until it has been seen.
            {
                QMutexLocker lock(&m_mutex);
                m_errorOpen = true;
            }
            emit ErrorRaised(ErrorText(e));
            QMutexLocker lock(&m_mutex);
            // The loop guards against spurious wakeups; Stop also ends this wait.
            while (m_errorOpen && !m_stopping)
                m_wake.wait(&m_mutex);
        }
    }
}

void TManageThread::Pass()
{
    int idle = -1;
    // Lowest index first; idle stays -1 only when all five workers are busy.
    for (int i = 0; i < WorkerCount && idle < 0; ++i) {
        if (Workers[i]->IsIdle())
            idle = i;
    }
    if (idle < 0) {
        AllWorkersBusy = true;
        return;
    }
    TDownloadInfo entry;
    // When no entry is taken, nothing is handed out and the pass only refreshes the status.
    if (m_queue.TakeOldestWaiting(entry)) {
        const QString folder =
            BaseFolder +
            (entry.SizeKind == TSizeKind::skNormal ? NormalPhotoFolder : LargePhotoFolder);
        Workers[idle]->Assign(entry, folder);
        emit EntryHandedOut(idle, entry.Id);
    }
    RefreshStatus();
}
