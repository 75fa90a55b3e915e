/*
 * Keeps the download entries in one ordered list behind a mutex, so the manager and its workers
 * can share it. An entry goes from waiting to fetching, and then it is removed once fetched, or it
 * is marked substituted or failed. Running counts (waiting, fresh waiting, fetching) and two scan
 * cursors stand in for walking the list on every take. A set of unfinished file keys rejects
 * duplicates, and a set of given-up hosts holds entries back. A failure streak can pause the
 * queue. `m_revision` changes with anything shown; `m_keptRevision` changes only when entries are
 * added, removed, finished, failed or retried.
 */
#include "download/DownloadQueue.h"

#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

// Files are told apart by their folder (normal size or large wallpaper) and their name.
QString fileKey(const QString& fileName, TSizeKind sizeKind)
{
    // For example "a.jpg" gives "n/a.jpg" and "l/a.jpg", so both sizes of one photo can be
    // unfinished at once.
    return (sizeKind == TSizeKind::skNormal ? QStringLiteral("n/") : QStringLiteral("l/")) +
           fileName;
}

} // namespace

quint64 DownloadQueue::LastId() const
{
    QMutexLocker lock(&m_lock);
    return m_entries.isEmpty() ? 0 : m_entries.constLast().Id;
}

// The caller holds `m_lock`. Returns 0 when the same file and size is already unfinished, else the
// new entry's id. Each id is one more than the last entry's, which keeps ids ascending for
// `indexOf`.
quint64 DownloadQueue::appendLocked(const QString& url, const QString& fileName, TSizeKind sizeKind,
                                    quint8 runsFailed, qint64 sharedWithDay)
{
    const QString key = fileKey(fileName, sizeKind);
    if (m_unfinishedFiles.contains(key))
        return 0;
    m_unfinishedFiles.insert(key);
    TDownloadInfo entry;
    entry.Id = (m_entries.isEmpty() ? 0 : m_entries.constLast().Id) + 1;
    entry.Url = url;
    entry.FileName = fileName;
    entry.SizeKind = sizeKind;
    entry.State = TDownloadState::dsWaiting;
    entry.RunsFailed = runsFailed;
    entry.SharedWithDay = sharedWithDay;
    // A held entry is kept out of the waiting counts, so `TakeOldestWaiting` skips it until
    // `RetryFailed` releases it.
    entry.Held = !m_hostsGivenUp.isEmpty() && m_hostsGivenUp.contains(HostKey(url));
    m_entries.append(entry);
    if (!entry.Held)
        enterWaiting(m_entries.size() - 1);
    ++m_revision;
    ++m_keptRevision;
    return entry.Id;
}

int DownloadQueue::EnqueueDownload(const QString& fileName, const QString& normalUrlBase,
                                   const QString& largeUrlBase, qint64 sharedWithDay)
{
    QMutexLocker lock(&m_lock);
    // Returns 0, 1 or 2: if the normal file is already queued but the large one is not, only the
    // large one is added and the result is 1.
    int added =
        appendLocked(normalUrlBase + fileName, fileName, TSizeKind::skNormal, 0, sharedWithDay) != 0
            ? 1
            : 0;
    added +=
        appendLocked(largeUrlBase + fileName, fileName, TSizeKind::skLarge, 0, sharedWithDay) != 0
            ? 1
            : 0;
    return added;
}

quint64 DownloadQueue::Append(const QString& url, const QString& fileName, TSizeKind sizeKind,
                              quint8 runsFailed, qint64 sharedWithDay)
{
    QMutexLocker lock(&m_lock);
    return appendLocked(url, fileName, sizeKind, runsFailed, sharedWithDay);
}

bool DownloadQueue::IsQueued(const QString& fileName, TSizeKind sizeKind) const
{
    QMutexLocker lock(&m_lock);
    return m_unfinishedFiles.contains(fileKey(fileName, sizeKind));
}

int DownloadQueue::Count() const
{
    QMutexLocker lock(&m_lock);
    return int(m_entries.size());
}

int DownloadQueue::CountWaiting() const
{
    QMutexLocker lock(&m_lock);
    // While paused, waiting entries are still in the list but report as none, so the manager
    // starts nothing.
    return m_paused ? 0 : m_waiting;
}

int DownloadQueue::CountActive() const
{
    QMutexLocker lock(&m_lock);
    return (m_paused ? 0 : m_waiting) + m_fetching;
}

int DownloadQueue::CountRetrying() const
{
    QMutexLocker lock(&m_lock);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const TDownloadInfo& e) {
        // A worker sets `RetryAtMs` through `NoteRetry` while it sleeps before another attempt on
        // the entry it holds.
        return e.State == TDownloadState::dsFetching && e.RetryAtMs > 0;
    }));
}

int DownloadQueue::CountFetching() const
{
    QMutexLocker lock(&m_lock);
    return m_fetching;
}

bool DownloadQueue::Paused() const
{
    QMutexLocker lock(&m_lock);
    return m_paused;
}

FetchFailure DownloadQueue::PauseCause() const
{
    QMutexLocker lock(&m_lock);
    if (!m_paused)
        return FetchFailure();
    // A cause given to `PauseFor` wins; a pause raised by `MarkFailed` takes its cause from the
    // streak instead.
    return m_pauseCause.Reason != TFailReason::frNone ? m_pauseCause : m_streak.Cause();
}

int DownloadQueue::CountUnfinished() const
{
    QMutexLocker lock(&m_lock);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const TDownloadInfo& e) {
        // Relies on the state order: every state below `dsSubstituted` counts as unfinished.
        return e.State < TDownloadState::dsSubstituted;
    }));
}

bool DownloadQueue::TakeOldestWaiting(TDownloadInfo& entry)
{
    QMutexLocker lock(&m_lock);
    // Held entries are not in `m_waiting`, so a queue where every waiting entry is held returns
    // false here.
    if (m_waiting == 0 || m_paused)
        return false;
    // A file that failed in earlier runs waits behind every file not tried yet, so that files
    // the publisher no longer has never stand in front of new ones.
    if (m_waitingFresh > 0)
        return takeFrom(m_firstFresh, true, entry);
    return takeFrom(m_firstWaiting, false, entry);
}

// Scans forward from the cursor and leaves it just past the taken entry. When nothing matches, the
// cursor goes to the end; only `enterWaiting` pulls it back. With `freshOnly`, entries that failed
// in earlier runs are skipped.
bool DownloadQueue::takeFrom(qsizetype& cursor, bool freshOnly, TDownloadInfo& entry)
{
    for (qsizetype i = cursor; i < m_entries.size(); ++i) {
        TDownloadInfo& found = m_entries[i];
        if (found.State != TDownloadState::dsWaiting || found.Held ||
            (freshOnly && found.RunsFailed > 0))
            continue;
        leaveState(found);
        found.State = TDownloadState::dsFetching;
        ++m_fetching;
        cursor = i + 1;
        ++m_revision;
        entry = found;
        return true;
    }
    cursor = m_entries.size();
    return false;
}

// Call only for a waiting entry that is not held. Lowering the cursors lets the next scan reach an
// entry that re-entered waiting behind them.
void DownloadQueue::enterWaiting(qsizetype index)
{
    const TDownloadInfo& entry = m_entries.at(index);
    ++m_waiting;
    m_firstWaiting = qMin(m_firstWaiting, index);
    if (entry.RunsFailed == 0) {
        ++m_waitingFresh;
        m_firstFresh = qMin(m_firstFresh, index);
    }
}

// A binary search, valid only because ids ascend along `m_entries`; returns -1 for an unknown id.
qsizetype DownloadQueue::indexOf(quint64 id) const
{
    // Numbers increase along the queue.
    const auto it =
        std::lower_bound(m_entries.cbegin(), m_entries.cend(), id,
                         [](const TDownloadInfo& e, quint64 value) { return e.Id < value; });
    return it != m_entries.cend() && it->Id == id ? it - m_entries.cbegin() : -1;
}

// Call before changing `State`, so the counts of the old state drop. A held waiting entry was
// never counted, so there is nothing to undo.
void DownloadQueue::leaveState(const TDownloadInfo& entry)
{
    if (entry.State == TDownloadState::dsWaiting) {
        if (entry.Held)
            return;
        --m_waiting;
        if (entry.RunsFailed == 0)
            --m_waitingFresh;
    } else if (entry.State == TDownloadState::dsFetching)
        --m_fetching;
}

// Passing false records a failure with no known reason. A substituted entry stays in the list as
// finished, and its file may be queued again.
bool DownloadQueue::MarkEntry(quint64 id, bool substituted)
{
    if (substituted) {
        QMutexLocker lock(&m_lock);
        const qsizetype i = indexOf(id);
        if (i < 0)
            return false;
        TDownloadInfo& entry = m_entries[i];
        leaveState(entry);
        // Only an unfinished entry still has its key in the set, so the key is never removed
        // twice.
        if (entry.State < TDownloadState::dsSubstituted)
            m_unfinishedFiles.remove(fileKey(entry.FileName, entry.SizeKind));
        entry.State = TDownloadState::dsSubstituted;
        entry.RetryAtMs = 0;
        noteFinished(entry);
        m_streak.Fetched();
        ++m_revision;
        ++m_keptRevision;
        return true;
    }
    return MarkFailed(id, FetchFailure());
}

// A failed entry stays unfinished. If it had been substituted, its key goes back into the set.
// When the streak judges the run of failures too long, the queue pauses.
bool DownloadQueue::MarkFailed(quint64 id, const FetchFailure& failure)
{
    QMutexLocker lock(&m_lock);
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    TDownloadInfo& entry = m_entries[i];
    leaveState(entry);
    if (entry.State == TDownloadState::dsSubstituted)
        m_unfinishedFiles.insert(fileKey(entry.FileName, entry.SizeKind));
    entry.State = TDownloadState::dsFailed;
    entry.Failure = failure;
    entry.RetryAtMs = 0;
    if (m_streak.Failed(fileKey(entry.FileName, entry.SizeKind), failure))
        m_paused = true;
    ++m_revision;
    ++m_keptRevision;
    return true;
}

// A fetched entry leaves the list. Indices after `i` shift down by one, so cursors past it move
// too: with `m_firstWaiting` at 5, removing index 2 leaves 4.
bool DownloadQueue::RemoveEntry(quint64 id)
{
    QMutexLocker lock(&m_lock);
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    const TDownloadInfo& entry = m_entries.at(i);
    leaveState(entry);
    if (entry.State < TDownloadState::dsSubstituted)
        m_unfinishedFiles.remove(fileKey(entry.FileName, entry.SizeKind));
    noteFinished(entry);
    m_entries.removeAt(i);
    if (i < m_firstWaiting)
        --m_firstWaiting;
    if (i < m_firstFresh)
        --m_firstFresh;
    ++m_fetched;
    m_streak.Fetched();
    ++m_revision;
    ++m_keptRevision;
    return true;
}

// Only an entry being fetched is touched. A `retryAtMs` of 0 clears the failure, marking that its
// worker is no longer waiting.
void DownloadQueue::NoteRetry(quint64 id, const FetchFailure& failure, qint64 retryAtMs)
{
    QMutexLocker lock(&m_lock);
    const qsizetype i = indexOf(id);
    if (i < 0 || m_entries.at(i).State != TDownloadState::dsFetching)
        return;
    TDownloadInfo& entry = m_entries[i];
    entry.Failure = retryAtMs > 0 ? failure : FetchFailure();
    entry.RetryAtMs = retryAtMs;
    ++m_revision;
}

void DownloadQueue::SetSharedWithDay(quint64 id, qint64 julianDay)
{
    QMutexLocker lock(&m_lock);
    const qsizetype i = indexOf(id);
    if (i >= 0)
        m_entries[i].SharedWithDay = julianDay;
}

// A worker gives back an entry it was fetching. The entry returns to waiting, or to held when its
// host was given up meanwhile.
bool DownloadQueue::HoldEntry(quint64 id)
{
    QMutexLocker lock(&m_lock);
    const qsizetype i = indexOf(id);
    if (i < 0 || m_entries.at(i).State != TDownloadState::dsFetching)
        return false;
    TDownloadInfo& entry = m_entries[i];
    leaveState(entry);
    entry.State = TDownloadState::dsWaiting;
    entry.Failure = FetchFailure();
    entry.RetryAtMs = 0;
    entry.Held = !m_hostsGivenUp.isEmpty() && m_hostsGivenUp.contains(HostKey(entry.Url));
    if (!entry.Held)
        enterWaiting(i);
    ++m_revision;
    return true;
}

QString DownloadQueue::HostKey(const QString& url)
{
    const QUrl parsed(url);
    const int port =
        parsed.port(parsed.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
    return parsed.host().toLower() + u':' + QString::number(port);
}

// Only entries waiting now are held. Entries being fetched come back held later through
// `HoldEntry`, and new ones through `appendLocked`.
int DownloadQueue::GiveUpHost(const QString& url)
{
    QMutexLocker lock(&m_lock);
    const QString host = HostKey(url);
    m_hostsGivenUp.insert(host);
    int held = 0;
    for (TDownloadInfo& entry : m_entries) {
        if (entry.State != TDownloadState::dsWaiting || entry.Held || HostKey(entry.Url) != host)
            continue;
        leaveState(entry);
        entry.Held = true;
        ++held;
    }
    ++m_revision;
    return held;
}

bool DownloadQueue::HostGivenUp(const QString& url) const
{
    QMutexLocker lock(&m_lock);
    return !m_hostsGivenUp.isEmpty() && m_hostsGivenUp.contains(HostKey(url));
}

// The first pause's cause is kept; later calls while paused change nothing.
void DownloadQueue::PauseFor(const FetchFailure& cause)
{
    QMutexLocker lock(&m_lock);
    if (m_paused)
        return;
    m_paused = true;
    m_pauseCause = cause;
    ++m_revision;
}

// Clears the pause, the streak and every given-up host, and releases held entries. The count
// returned includes only entries that had failed, not released held ones.
int DownloadQueue::RetryFailed()
{
    QMutexLocker lock(&m_lock);
    int retried = 0;
    if (m_paused) {
        m_paused = false;
        m_pauseCause = FetchFailure();
        m_streak.Reset();
        ++m_revision;
    }
    m_hostsGivenUp.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        TDownloadInfo& entry = m_entries[i];
        if (entry.State == TDownloadState::dsWaiting && entry.Held) {
            entry.Held = false;
            enterWaiting(i);
            ++m_revision;
            continue;
        }
        if (entry.State != TDownloadState::dsFailed)
            continue;
        entry.State = TDownloadState::dsWaiting;
        entry.Failure = FetchFailure();
        enterWaiting(i);
        ++retried;
    }
    if (retried > 0) {
        ++m_revision;
        ++m_keptRevision;
    }
    return retried;
}

void DownloadQueue::noteFinished(const TDownloadInfo& entry)
{
    // The list is bounded to `MostFinishedKept`, dropping the oldest entry first.
    m_finished.append(entry);
    if (m_finished.size() > MostFinishedKept)
        m_finished.removeFirst();
}

QList<TDownloadInfo> DownloadQueue::TakeFinished()
{
    QMutexLocker lock(&m_lock);
    // Hands over the finished entries and empties the list, so each one is returned once.
    return std::exchange(m_finished, {});
}

int DownloadQueue::Fetched() const
{
    QMutexLocker lock(&m_lock);
    return m_fetched;
}

QList<TDownloadInfo> DownloadQueue::Entries() const
{
    QMutexLocker lock(&m_lock);
    return m_entries;
}

quint64 DownloadQueue::Revision() const
{
    QMutexLocker lock(&m_lock);
    return m_revision;
}

quint64 DownloadQueue::KeptRevision() const
{
    QMutexLocker lock(&m_lock);
    return m_keptRevision;
}
