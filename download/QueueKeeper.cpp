/*
 * Keeps the saved queue file in step with the queue without writing it more often than once per
 * interval. Changed() compares the queue's kept revision with the last one written and either
 * writes at once or arms the single-shot timer for the rest of the interval. WriteNow() writes
 * through KeepQueueFile and takes on the revision only when that succeeds.
 */
#include "download/QueueKeeper.h"

#include "download/DownloadQueue.h"
#include "download/QueueFile.h"

QueueKeeper::QueueKeeper(DownloadQueue& queue, const QString& path, int intervalMs, QObject* parent)
    : QObject(parent), m_queue(queue), m_path(path), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QueueKeeper::WriteNow);
}

void QueueKeeper::Changed()
{
    if (m_stopped || m_timer.isActive() || m_queue.KeptRevision() == m_written)
        return;
    // Before the first write the full interval counts as passed, so the first change is written at
    // once; with 1000 ms and the last write 300 ms ago, the timer is set for 700 ms.
    const qint64 since = m_sinceWrite.isValid() ? m_sinceWrite.elapsed() : m_intervalMs;
    if (since >= m_intervalMs)
        WriteNow();
    else
        m_timer.start(int(m_intervalMs - since));
}

bool QueueKeeper::WriteNow()
{
    m_timer.stop();
    const quint64 revision = m_queue.KeptRevision();
    if (revision == m_written)
        return true;
    // Started before the write, so a failed write also holds off the next try.
    m_sinceWrite.start();
    if (!KeepQueueFile(m_queue, m_path)) {
        // Tried again at the next change; said once, not every second.
        if (!m_warned)
            qWarning("pod: %s could not be written; unfinished downloads are kept in memory",
                     qPrintable(m_path));
        m_warned = true;
        if (!m_stopped)
            m_timer.start(m_intervalMs);
        return false;
    }
    m_warned = false;
    m_written = revision;
    return true;
}

void QueueKeeper::Stop()
{
    m_stopped = true;
    m_timer.stop();
}
