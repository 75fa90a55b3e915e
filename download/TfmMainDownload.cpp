#include "app/TfmMain.h"

#include "app/PodError.h"
#include "app/Resource.h"
#include "download/DownloadQueue.h"
#include "download/PhotoUrls.h"
#include "download/QueueFile.h"
#include "download/QueueKeeper.h"
#include "download/QueueListModel.h"
#include "download/StalePartFiles.h"
#include "download/TManageThread.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

// Download handlers of the main window: the queue, its manager and the three displays.

namespace {

// How long closing waits for the manager and its workers in all.
constexpr int StopTimeoutMs = 2000;

} // namespace

void TfmMain::setupDownloads()
{
    m_queueModel = new QueueListModel(this);
    mLog->setModel(m_queueModel);
    connect(TimerMT, &QTimer::timeout, this, &TfmMain::TimerMTTimer);
    TimerMT->start();
}

void TfmMain::StartDownloads()
{
    if (ManageThread)
        return;
    DownloadTexts texts;
    texts.workersHead = MessageText(61001);
    texts.idleWord = MessageText(61002);
    texts.busyWord = MessageText(61003);
    for (int state = 0; state < 4; ++state)
        texts.stateName[state] = MessageText(61004 + state);
    texts.countLabel = MessageText(61008);
    for (int reason = frNone + 1; reason <= frNotSaved; ++reason)
        texts.failReason[reason] = MessageText(FailReasonMessage(reason));
    m_queueModel->SetTexts(texts);

    m_queue = std::make_unique<DownloadQueue>();
    ManageThread = std::make_unique<TManageThread>(*m_queue, options().publisherHost);
    ManageThread->BaseFolder = QDir::currentPath() + u'/';
    ManageThread->SetLimits(downloadLimits);
    connect(ManageThread.get(), &TManageThread::StatusChanged, this,
            &TfmMain::ManagerStatusChanged);
    connect(ManageThread.get(), &TManageThread::ErrorRaised, this, &TfmMain::ManagerErrorRaised);
    // What a killed run left half-written goes; its files are in the saved queue.
    for (const QString& folder : {NormalPhotoFolder, LargePhotoFolder})
        RemoveStalePartFiles(ManageThread->BaseFolder + folder);
    // The saved queue is complete before the manager first looks at it; from now on it is kept
    // on disk as the queue changes.
    m_queueKeeper = std::make_unique<QueueKeeper>(*m_queue, QueueFileName);
    LoadQueue();
    ManageThread->start();
}

void TfmMain::StopDownloads()
{
    if (!ManageThread)
        return;
    TimerMT->stop();
    ManageThread->disconnect(this);
    const bool stopped = ManageThread->Stop(StopTimeoutMs);
    // The saved queue holds exactly what is left unfinished once the workers are still.
    if (m_queueKeeper) {
        m_queueKeeper->WriteNow();
        m_queueKeeper->Stop();
    }
    if (stopped) {
        ManageThread.reset();
        return;
    }
    // A thread that did not end in time may still take the queue's lock: the manager, its
    // workers and the queue are left alive for the rest of the process rather than freed
    // under it.
    qWarning("pod: the downloads did not stop within %d ms", StopTimeoutMs);
    (void)ManageThread.release();
    (void)m_queue.release();
}

void TfmMain::EnqueuePhoto(const QString& fileName)
{
    if (!ManageThread)
        return;
    m_filesQueued += ManageThread->EnqueueDownload(fileName);
    if (m_queueKeeper)
        m_queueKeeper->Changed();
    ManageThread->Wake();
}

void TfmMain::EnqueuePhotoFile(const QString& fileName, bool large)
{
    if (!ManageThread)
        return;
    if (ManageThread->EnqueueFile(fileName, large))
        ++m_filesQueued;
    if (m_queueKeeper)
        m_queueKeeper->Changed();
    ManageThread->Wake();
}

QList<TDownloadInfo> TfmMain::DownloadEntries() const
{
    return m_queue ? m_queue->Entries() : QList<TDownloadInfo>();
}

int TfmMain::ActiveDownloads() const
{
    return m_queue ? m_queue->CountActive() : 0;
}

QString TfmMain::DownloadFailureText(const FetchFailure& failure) const
{
    return FailureText(m_queueModel->Texts(), failure);
}

bool TfmMain::ConfirmUnfinishedDownloads()
{
    if (!m_queue)
        return true;
    // The lock is held through the question and the save, so nothing is reported in between;
    // the display refresh on this thread may take it again meanwhile.
    QMutexLocker lock(&m_queue->QueueLock);
    const int unfinished = m_queue->CountUnfinished();
    if (unfinished == 0)
        return true;
    const auto answer = ShowBox(QMessageBox::Question, MessageText(60006),
                                QString::number(unfinished) + MessageText(60901),
                                QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    SaveQueue();
    return true;
}

void TfmMain::TimerMTTimer()
{
    if (ManageThread)
        ManageThread->WakeIfSleeping();
}

void TfmMain::ManagerStatusChanged(quint8 busyMask)
{
    m_workersBusy = busyMask;
    // Reports that arrive together are shown together: one refresh after the last of them.
    if (m_statusRefreshPending)
        return;
    m_statusRefreshPending = true;
    QTimer::singleShot(0, this, &TfmMain::RefreshDownloads);
}

void TfmMain::RefreshDownloads()
{
    m_statusRefreshPending = false;
    UpdateStatus();
    if (m_queueKeeper)
        m_queueKeeper->Changed();
    emit DownloadStatusChanged();
}

void TfmMain::ManagerErrorRaised(const QString& message)
{
    ShowBox(QMessageBox::Critical, MessageText(61009), message, QMessageBox::Ok);
    if (ManageThread)
        ManageThread->AcknowledgeError();
}

void TfmMain::UpdateStatus()
{
    if (!m_queue)
        return;
    const DownloadTexts& texts = m_queueModel->Texts();
    QMutexLocker lock(&m_queue->QueueLock);
    // The list changes only where the queue did.
    const quint64 revision = m_queue->Revision();
    if (revision != m_shownQueueRevision) {
        m_queueModel->Sync(m_queue->EntriesLocked());
        m_shownQueueRevision = revision;
    }
    const QString count = QString::number(m_queue->Count());
    tiPod->setToolTip(Harvesting ? sbPanel[0]->text() + u"\r\n"_s + texts.countLabel + count
                                 : ApplicationTitle());
    sbPanel[2]->setText(WorkerPanelText(texts, m_workersBusy, TManageThread::WorkerCount));
    sbPanel[3]->setText(texts.countLabel + count);
}

void TfmMain::SaveQueue()
{
    if (!m_queue)
        return;
    if (!WriteQueueFile(*m_queue, QueueFileName))
        throw PodError(MessageText(60902));
}

void TfmMain::LoadQueue()
{
    if (!m_queue)
        return;
    // The file stays while it is read; the keeper then writes it again from the queue.
    const QueueFileLoad load =
        ReadQueueFile(*m_queue, QueueFileName, RejectedQueueFileName, m_queueKeeper != nullptr);
    for (const QString& dropped : load.dropped)
        qWarning("pod: dropped from %s: %s", qPrintable(QueueFileName), qPrintable(dropped));
    if (load.rejected > 0)
        qWarning("pod: %d unreadable line(s) of %s kept in %s", load.rejected,
                 qPrintable(QueueFileName), qPrintable(RejectedQueueFileName));
    if (load.found && !load.read) {
        qWarning("pod: %s could not be read; it is kept for a later start",
                 qPrintable(QueueFileName));
        // Writing the queue now would replace the lines that could not be read.
        if (m_queueKeeper)
            m_queueKeeper->Stop();
        return;
    }
    if (m_queueKeeper)
        m_queueKeeper->WriteNow();
}
