#include "download/DownloadQueue.h"

#include <algorithm>

quint16 DownloadQueue::LastId() const
{
    QMutexLocker lock(&QueueLock);
    return m_entries.isEmpty() ? quint16(0) : m_entries.constLast().Id;
}

void DownloadQueue::appendLocked(const QString& url, const QString& fileName, quint8 sizeKind)
{
    const quint16 last = m_entries.isEmpty() ? quint16(0) : m_entries.constLast().Id;
    if (m_entries.isEmpty())
        m_wrapped = false;
    else if (last == 0xFFFF)
        m_wrapped = true;
    TDownloadInfo entry;
    entry.Id = quint16(last + 1);
    entry.Url = url;
    entry.FileName = fileName;
    entry.SizeKind = sizeKind;
    entry.State = dsWaiting;
    m_entries.append(entry);
    ++m_waiting;
    ++m_revision;
}

void DownloadQueue::EnqueueDownload(const QString& fileName, const QString& normalUrlBase,
                                    const QString& largeUrlBase)
{
    QMutexLocker lock(&QueueLock);
    appendLocked(normalUrlBase + fileName, fileName, skNormal);
    appendLocked(largeUrlBase + fileName, fileName, skLarge);
}

quint16 DownloadQueue::Append(const QString& url, const QString& fileName, quint8 sizeKind)
{
    QMutexLocker lock(&QueueLock);
    appendLocked(url, fileName, sizeKind);
    return m_entries.constLast().Id;
}

int DownloadQueue::Count() const
{
    QMutexLocker lock(&QueueLock);
    return int(m_entries.size());
}

int DownloadQueue::CountWaiting() const
{
    QMutexLocker lock(&QueueLock);
    return m_waiting;
}

int DownloadQueue::CountUnfinished() const
{
    QMutexLocker lock(&QueueLock);
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const TDownloadInfo& e) { return e.State < dsSubstituted; }));
}

bool DownloadQueue::TakeOldestWaiting(TDownloadInfo& entry)
{
    QMutexLocker lock(&QueueLock);
    if (m_waiting == 0)
        return false;
    for (qsizetype i = m_firstWaiting; i < m_entries.size(); ++i) {
        if (m_entries.at(i).State != dsWaiting)
            continue;
        TDownloadInfo& found = m_entries[i];
        found.State = dsFetching;
        --m_waiting;
        m_firstWaiting = i + 1;
        ++m_revision;
        entry = found;
        return true;
    }
    m_firstWaiting = m_entries.size();
    return false;
}

qsizetype DownloadQueue::indexOf(quint16 id) const
{
    if (!m_wrapped) {
        const auto it =
            std::lower_bound(m_entries.cbegin(), m_entries.cend(), id,
                             [](const TDownloadInfo& e, quint16 value) { return e.Id < value; });
        return it != m_entries.cend() && it->Id == id ? it - m_entries.cbegin() : -1;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).Id == id)
            return i;
    }
    return -1;
}

bool DownloadQueue::MarkEntry(quint16 id, bool substituted)
{
    QMutexLocker lock(&QueueLock);
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    TDownloadInfo& entry = m_entries[i];
    if (entry.State == dsWaiting)
        --m_waiting;
    entry.State = substituted ? dsSubstituted : dsFailed;
    ++m_revision;
    return true;
}

bool DownloadQueue::RemoveEntry(quint16 id)
{
    QMutexLocker lock(&QueueLock);
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    if (m_entries.at(i).State == dsWaiting)
        --m_waiting;
    m_entries.removeAt(i);
    if (i < m_firstWaiting)
        --m_firstWaiting;
    ++m_revision;
    return true;
}

QList<TDownloadInfo> DownloadQueue::Entries() const
{
    QMutexLocker lock(&QueueLock);
    return m_entries;
}

quint64 DownloadQueue::Revision() const
{
    QMutexLocker lock(&QueueLock);
    return m_revision;
}
