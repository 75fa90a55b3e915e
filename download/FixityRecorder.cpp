/*
 * Gathers records under m_mutex and writes each batch through a new store connection. m_writing
 * lets only one flush run at a time, so records added meanwhile wait for the next batch.
 */
#include "download/FixityRecorder.h"

#include "store/PodError.h"
#include "store/RecordStore.h"

FixityRecorder::FixityRecorder(QString storePath) : m_storePath(std::move(storePath)) {}

void FixityRecorder::Add(const FixityRecord& record)
{
    bool due = false;
    {
        QMutexLocker lock(&m_mutex);
        // The first record of a batch starts the timer, so BatchMs counts from the oldest waiting
        // record.
        if (m_waiting.isEmpty())
            m_since.start();
        m_waiting.append(record);
        due = m_waiting.size() >= BatchFiles || m_since.elapsed() >= BatchMs;
    }
    // The flush runs after m_mutex is released, so other threads can keep adding.
    if (due)
        Flush();
}

bool FixityRecorder::Flush()
{
    QMutexLocker writing(&m_writing);
    QList<FixityRecord> batch;
    {
        QMutexLocker lock(&m_mutex);
        batch.swap(m_waiting);
    }
    if (batch.isEmpty())
        return true;
    try {
        StoreConnection connection(m_storePath);
        connection.open();
        RecordFixities(connection, batch);
        return true;
    } catch (const PodError&) {
        QMutexLocker lock(&m_mutex);
        // The refused batch goes before any newer records, keeping their order; past MaxWaiting
        // the oldest are dropped.
        batch.append(m_waiting);
        if (batch.size() > MaxWaiting)
            batch.remove(0, batch.size() - MaxWaiting);
        m_waiting.swap(batch);
        m_since.start();
        return false;
    }
}

int FixityRecorder::Waiting() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_waiting.size());
}
