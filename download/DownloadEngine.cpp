#include "download/DownloadEngine.h"

#include "base/SafeFileWrite.h"

#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/PodContext.h"
#include "download/DownloadQueue.h"
#include "download/DownloadStatus.h"
#include "download/FixityRecorder.h"
#include "download/PhotoRepair.h"
#include "download/QueueFile.h"
#include "download/QueueKeeper.h"
#include "download/QueueListModel.h"
#include "download/StalePartFiles.h"
#include "download/TManageThread.h"
#include "store/PodError.h"
#include "store/RecordStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// How long closing waits for the manager and its workers in all.
constexpr int StopTimeoutMs = 2000;

} // namespace

DownloadEngine::DownloadEngine(PodContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{
    m_queueModel = new QueueListModel(this);
    TimerMT = new QTimer(this);
    TimerMT->setObjectName(u"TimerMT"_s);
    TimerMT->setInterval(10000);
    connect(TimerMT, &QTimer::timeout, this, &DownloadEngine::TimerMTTimer);
    TimerMT->start();
    // The seconds left of entries waiting to be tried again count down in the list.
    m_retryTick = new QTimer(this);
    m_retryTick->setInterval(1000);
    connect(m_retryTick, &QTimer::timeout, this, &DownloadEngine::TickRetrying);
}

DownloadEngine::~DownloadEngine()
{
    StopDownloads();
}

QAbstractItemModel* DownloadEngine::queueModel() const
{
    return m_queueModel;
}

void DownloadEngine::StartDownloads()
{
    if (ManageThread)
        return;
    DownloadTexts texts;
    texts.workersHead = m_context.MessageText(Msg::WorkersHead);
    texts.idleWord = m_context.MessageText(Msg::WorkerIdle);
    texts.busyWord = m_context.MessageText(Msg::WorkerBusy);
    texts.waitingWord = m_context.MessageText(Msg::WorkerWaiting);
    texts.retryingLine = m_context.MessageText(Msg::StateRetrying);
    texts.pausedWord = m_context.MessageText(Msg::StatePaused);
    texts.countDetail = m_context.MessageText(Msg::QueueCountDetail);
    for (int state = 0; state < 4; ++state)
        texts.stateName[state] =
            m_context.MessageText(StateNameMessage(static_cast<TDownloadState>(state)));
    texts.countLabel = m_context.MessageText(Msg::QueueCount);
    for (int reason = 1; reason <= qToUnderlying(TFailReason::frLastReason); ++reason)
        texts.failReason[reason] =
            m_context.MessageText(FailReasonMessage(static_cast<TFailReason>(reason)));
    m_queueModel->SetTexts(texts);

    m_queue = std::make_unique<DownloadQueue>();
    ManageThread = std::make_unique<TManageThread>(*m_queue, m_context.options().publisherHost);
    // The workers write into the working folder, wherever the process's current folder is.
    ManageThread->BaseFolder = QDir(m_context.paths.folder()).absolutePath() + u'/';
    ManageThread->SetLimits(downloadLimits);
    m_fixityRecorder =
        std::make_shared<FixityRecorder>(QFileInfo(m_context.paths.store()).absoluteFilePath());
    ManageThread->SetFixityRecorder(m_fixityRecorder);
    connect(ManageThread.get(), &TManageThread::StatusChanged, this,
            &DownloadEngine::ManagerStatusChanged);
    connect(ManageThread.get(), &TManageThread::ErrorRaised, this,
            &DownloadEngine::ManagerErrorRaised);
    // What a killed run left half-written goes; its files are in the saved queue.
    for (const QString& folder : {m_context.paths.normalPhotos(), m_context.paths.largePhotos()})
        RemoveStalePartFiles(folder);
    // The saved queue is complete before the manager first looks at it; from now on it is kept
    // on disk as the queue changes.
    m_queueKeeper = std::make_unique<QueueKeeper>(*m_queue, m_context.paths.queueFile());
    LoadQueue();
    RecoverUnqueuedPhotos();
    NoteSharedPhotos();
    ManageThread->start();
}

void DownloadEngine::RecoverUnqueuedPhotos()
{
    // The saved queue follows the queue within a second, so a kill can lose the files of the
    // days recorded just before it (a row is committed before its photo is queued). The marker
    // holds the last row recorded when the downloads started and is removed when they stop:
    // found at start, the run before did not end, and the days it recorded whose files are
    // neither on disk nor queued are queued now. Files dropped after failing in too many runs
    // belong to older rows and stay dropped.
    const QString store = m_context.paths.store();
    if (!QFileInfo::exists(store))
        return;
    try {
        QFile marker(m_context.paths.runMarkerFile());
        if (!IsSymbolicLink(marker.fileName()) && marker.open(QIODevice::ReadOnly)) {
            bool ok = false;
            // A row number: anything longer is no marker of ours.
            const qint64 since = marker.read(64).trimmed().toLongLong(&ok);
            marker.close();
            int queued = 0;
            if (ok) {
                for (const MissingPhoto& photo :
                     FindMissingPhotos(store, m_context.paths.file(u"."_s), since)) {
                    if (ManageThread->EnqueueFile(photo.fileName, photo.large)) {
                        ++m_filesQueued;
                        ++queued;
                    }
                }
            }
            if (queued > 0) {
                qWarning("pod: %d photo file(s) of days recorded by a run that did not end "
                         "were queued again",
                         queued);
                if (m_queueKeeper)
                    m_queueKeeper->WriteNow();
            }
        }
        WriteFileReplacing(m_context.paths.runMarkerFile(),
                           QByteArray::number(LastRecordedRowId(store)) + "\r\n");
    } catch (const std::exception& e) {
        qWarning("pod: the recorded days could not be checked for unqueued photos: %s",
                 qPrintable(ErrorText(e)));
    }
}

void DownloadEngine::StopDownloads()
{
    if (!ManageThread)
        return;
    TimerMT->stop();
    ManageThread->disconnect(this);
    const bool stopped = ManageThread->Stop(StopTimeoutMs);
    // The records of the files kept last are written before the program ends.
    m_fixityRecorder->Flush();
    // The saved queue holds exactly what is left unfinished once the workers are still.
    if (m_queueKeeper) {
        // The marker goes only once the saved queue holds what is unfinished.
        if (m_queueKeeper->WriteNow())
            QFile::remove(m_context.paths.runMarkerFile());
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

void DownloadEngine::EnqueuePhoto(const QString& fileName)
{
    if (!ManageThread)
        return;
    m_filesQueued += ManageThread->EnqueueDownload(fileName, SharedWithDay(fileName));
    // Written within a second; what a kill loses meanwhile the next start finds again.
    if (m_queueKeeper)
        m_queueKeeper->Changed();
    ManageThread->Wake();
}

void DownloadEngine::EnqueuePhotoFile(const QString& fileName, bool large)
{
    if (!ManageThread)
        return;
    if (ManageThread->EnqueueFile(fileName, large, SharedWithDay(fileName)))
        ++m_filesQueued;
    if (m_queueKeeper)
        m_queueKeeper->Changed();
    ManageThread->Wake();
}

QList<TDownloadInfo> DownloadEngine::DownloadEntries() const
{
    return m_queue ? m_queue->Entries() : QList<TDownloadInfo>();
}

int DownloadEngine::ActiveDownloads() const
{
    return m_queue ? m_queue->CountActive() : 0;
}

PhotoTally DownloadEngine::Tally() const
{
    PhotoTally tally;
    if (!m_queue)
        return tally;
    tally.queued = m_filesLoaded + m_filesQueued;
    const auto lock = m_queue->Lock();
    tally.fetched = m_queue->Fetched();
    for (const TDownloadInfo& entry : m_queue->EntriesLocked()) {
        switch (entry.State) {
        case TDownloadState::dsFailed:
            ++tally.failed;
            break;
        case TDownloadState::dsSubstituted:
            ++tally.substituted;
            break;
        default:
            ++tally.pending;
            break;
        }
    }
    return tally;
}

int DownloadEngine::RetryFailedDownloads()
{
    if (!m_queue || !ManageThread)
        return 0;
    const bool wasPaused = m_queue->Paused();
    const int retried = m_queue->RetryFailed();
    m_pauseAnnounced = false;
    if (retried > 0 || wasPaused) {
        if (m_queueKeeper)
            m_queueKeeper->Changed();
        ManageThread->Wake();
        UpdateStatus();
    }
    return retried;
}

bool DownloadEngine::DownloadsPausedNow() const
{
    return m_queue && m_queue->Paused();
}

int DownloadEngine::GiveUpHost(const QString& url)
{
    if (!m_queue || !ManageThread)
        return 0;
    const int held = m_queue->GiveUpHost(url);
    ManageThread->NudgeWorkers();
    UpdateStatus();
    return held;
}

qint64 DownloadEngine::BytesReceived() const
{
    return m_queue ? m_queue->BytesReceived() : 0;
}

int DownloadEngine::FilesWaitingToRetry(qint64& nextInMs) const
{
    nextInMs = 0;
    if (!m_queue)
        return 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int count = 0;
    qint64 soonest = 0;
    const auto lock = m_queue->Lock();
    for (const TDownloadInfo& entry : m_queue->EntriesLocked()) {
        if (entry.State != TDownloadState::dsFetching || entry.RetryAtMs <= 0)
            continue;
        ++count;
        if (soonest == 0 || entry.RetryAtMs < soonest)
            soonest = entry.RetryAtMs;
    }
    if (count > 0)
        nextInMs = qMax<qint64>(soonest - now, 0);
    return count;
}

int DownloadEngine::QueueMissingPhotos()
{
    if (!ManageThread)
        return 0;
    int queued = 0;
    for (const MissingPhoto& photo :
         FindMissingPhotos(m_context.paths.store(), m_context.paths.file(u"."_s))) {
        if (ManageThread->EnqueueFile(photo.fileName, photo.large)) {
            ++m_filesQueued;
            ++queued;
        }
    }
    if (queued > 0) {
        if (m_queueKeeper)
            m_queueKeeper->Changed();
        ManageThread->Wake();
        UpdateStatus();
    }
    return queued;
}

QString DownloadEngine::DownloadFailureText(const FetchFailure& failure) const
{
    return FailureText(m_queueModel->Texts(), failure);
}

const DownloadTexts& DownloadEngine::Texts() const
{
    return m_queueModel->Texts();
}

void DownloadEngine::FollowPublisherHost()
{
    if (ManageThread)
        ManageThread->SetPublisherHost(m_context.options().publisherHost);
}

int DownloadEngine::UnfinishedDownloads() const
{
    return m_queue ? m_queue->CountUnfinished() : 0;
}

void DownloadEngine::KeepUnfinishedDownloads()
{
    if (!m_queue)
        return;
    // Entries may have finished since the question was asked: what is left decides.
    const auto lock = m_queue->Lock();
    if (m_queue->CountUnfinished() == 0) {
        // Nothing is left to save: a saved queue written earlier goes.
        if (m_queueKeeper)
            m_queueKeeper->WriteNow();
        return;
    }
    SaveQueue();
}

void DownloadEngine::TimerMTTimer()
{
    if (ManageThread)
        ManageThread->WakeIfSleeping();
    // Records that came in after the last batch are written while the downloads are quiet.
    if (m_fixityRecorder && m_fixityRecorder->Waiting() > 0)
        m_fixityRecorder->Flush();
}

void DownloadEngine::ManagerStatusChanged(quint8 busyMask)
{
    m_workersBusy = busyMask;
    // Reports that arrive together are shown together: one refresh after the last of them.
    if (m_statusRefreshPending)
        return;
    m_statusRefreshPending = true;
    QTimer::singleShot(0, this, &DownloadEngine::RefreshDownloads);
}

void DownloadEngine::RefreshDownloads()
{
    m_statusRefreshPending = false;
    if (m_queue) {
        for (const TDownloadInfo& entry : m_queue->TakeFinished())
            emit PhotoFileFinished(entry.FileName, entry.SizeKind != TSizeKind::skNormal);
    }
    UpdateStatus();
    if (m_queueKeeper)
        m_queueKeeper->Changed();
    AnnouncePause();
    emit DownloadStatusChanged();
}

void DownloadEngine::AnnouncePause()
{
    if (m_pauseAnnounced || !m_queue || !m_queue->Paused())
        return;
    m_pauseAnnounced = true;
    // Workers waiting to try a file again give it back now rather than at the end of the wait.
    if (ManageThread)
        ManageThread->NudgeWorkers();
    const FetchFailure cause = m_queue->PauseCause();
    const QString why = FailureText(m_queueModel->Texts(), cause);
    const QString text =
        cause.Reason == TFailReason::frFolderNotWritable
            ? m_context.MessageText(Msg::FolderPausedText).replace(u"%1"_s, why)
            : m_context.MessageText(Msg::DownloadsPausedText)
                  .replace(u"%1"_s, why)
                  .replace(u"%2"_s, QString::number(DownloadQueue::PauseAfterFailures));
    qWarning("pod: %s", qPrintable(text));
    emit DownloadsPaused(text);
}

qint64 DownloadEngine::SharedWithDay(const QString& fileName) const
{
    // Only a file already on disk can be written over; a file another day has queued and not
    // yet fetched is not queued a second time.
    const WorkingPaths& paths = m_context.paths;
    if (!QFileInfo::exists(paths.store()) || (!QFileInfo::exists(paths.normalPhotos() + fileName) &&
                                              !QFileInfo::exists(paths.largePhotos() + fileName)))
        return 0;
    try {
        const QDate first = FirstDayOfSharedPhoto(paths.store(), fileName);
        return first.isValid() ? first.toJulianDay() : 0;
    } catch (const std::exception&) {
        // The store cannot tell (held by another program, say): the file on disk may be another
        // day's photo, so it is not written over.
        return TDownloadInfo::SharedWithUnknownDay;
    }
}

void DownloadEngine::NoteSharedPhotos()
{
    if (!m_queue || !QFileInfo::exists(m_context.paths.store()))
        return;
    QHash<QString, QDate> shared;
    try {
        shared = FirstDaysOfSharedPhotos(m_context.paths.store());
    } catch (const std::exception&) {
        // The store cannot tell: every queued file already on disk is kept as it is.
        const auto lock = m_queue->Lock();
        for (const TDownloadInfo& entry : m_queue->EntriesLocked()) {
            const WorkingPaths& paths = m_context.paths;
            if (QFileInfo::exists(paths.normalPhotos() + entry.FileName) ||
                QFileInfo::exists(paths.largePhotos() + entry.FileName))
                m_queue->SetSharedWithDay(entry.Id, TDownloadInfo::SharedWithUnknownDay);
        }
        return;
    }
    if (shared.isEmpty())
        return;
    const auto lock = m_queue->Lock();
    for (const TDownloadInfo& entry : m_queue->EntriesLocked()) {
        const auto it = shared.constFind(entry.FileName);
        if (it != shared.constEnd())
            m_queue->SetSharedWithDay(entry.Id, it->toJulianDay());
    }
}

void DownloadEngine::TickRetrying()
{
    if (!m_queueModel->TickRetrying())
        m_retryTick->stop();
}

void DownloadEngine::ManagerErrorRaised(const QString& message)
{
    // Receivers connected directly have shown the error (a box waits for its answer) before
    // the manager is let go on.
    emit ManagerError(message);
    if (ManageThread)
        ManageThread->AcknowledgeError();
}

void DownloadEngine::UpdateStatus()
{
    if (!m_queue)
        return;
    DownloadCounts counts;
    counts.workerCount = TManageThread::WorkerCount;
    {
        const auto lock = m_queue->Lock();
        // The list changes only where the queue did.
        const quint64 revision = m_queue->Revision();
        if (revision != m_shownQueueRevision) {
            m_queueModel->Sync(m_queue->EntriesLocked());
            m_shownQueueRevision = revision;
        }
        // What is still to do: finished entries (the substituted ones) are not counted.
        const int retrying = m_queue->CountRetrying();
        counts.toDo = m_queue->CountUnfinished();
        counts.downloading = m_queue->CountFetching() - retrying;
        counts.retrying = retrying;
        const quint8 waiting = ManageThread ? ManageThread->WaitingMask() : 0;
        counts.busyMask = m_workersBusy & ~waiting;
        counts.waitingMask = waiting;
        m_queueModel->SetPaused(m_queue->Paused());
        if (retrying > 0 && !m_retryTick->isActive())
            m_retryTick->start();
    }
    emit StatusChanged(counts);
}

void DownloadEngine::SaveQueue()
{
    if (!m_queue)
        return;
    if (!WriteQueueFile(*m_queue, m_context.paths.queueFile()))
        throw PodError(m_context.MessageText(Msg::QueueFileNotCreated));
}

void DownloadEngine::LoadQueue()
{
    if (!m_queue)
        return;
    // The file stays while it is read; the keeper then writes it again from the queue.
    const QueueFileLoad load =
        ReadQueueFile(*m_queue, m_context.paths.queueFile(), m_context.paths.rejectedQueueFile(),
                      m_queueKeeper != nullptr);
    m_filesLoaded = m_queue->Count();
    for (const QString& dropped : load.dropped)
        qWarning("pod: dropped from %s: %s", qPrintable(QueueFileName), qPrintable(dropped));
    if (load.rejected > 0)
        qWarning("pod: %d unreadable line(s) of %s kept in %s", load.rejected,
                 qPrintable(QueueFileName), qPrintable(RejectedQueueFileName));
    // Each quoted in a few hundred characters at most, and only the first few.
    constexpr qsizetype MaxQuoted = 5;
    for (qsizetype i = 0; i < qMin(MaxQuoted, load.rejectedLines.size()); ++i)
        qWarning("pod:   \"%s\"", qPrintable(load.rejectedLines.at(i)));
    if (load.isLink)
        qWarning("pod: %s is a link, not a saved queue: it is not read, and is replaced when "
                 "the queue is saved",
                 qPrintable(QueueFileName));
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
