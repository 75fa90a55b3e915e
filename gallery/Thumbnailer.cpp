#include "gallery/Thumbnailer.h"

#include "base/BackgroundThread.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QRunnable>

Thumbnailer::Thumbnailer(QObject* parent) : QObject(parent)
{
    // Decoding photos is work for the cores, not for waiting; one is left to the window.
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

Thumbnailer::~Thumbnailer()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_waiting.clear();
    }
    m_pool.waitForDone();
}

void Thumbnailer::request(const QString& photoPath)
{
    if (m_pending.contains(photoPath))
        return;
    m_pending.insert(photoPath);
    const QMutexLocker lock(&m_mutex);
    m_waiting.push_back(photoPath);
    if (m_waiting.size() > MostWaiting) {
        m_pending.remove(m_waiting.front());
        m_waiting.pop_front();
    }
    if (m_workers < m_pool.maxThreadCount()) {
        ++m_workers;
        m_pool.start([this] { work(); });
    }
}

void Thumbnailer::work()
{
    // Decoding waits for the window, never the other way round.
    LowerThreadPriority();
    for (;;) {
        QString photoPath;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_waiting.empty()) {
                --m_workers;
                return;
            }
            photoPath = std::move(m_waiting.back());
            m_waiting.pop_back();
        }
        const QImage image = ThumbnailCache::Load(photoPath);
        // Queued back to this object, which waits for its workers before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, photoPath, image] {
                m_pending.remove(photoPath);
                emit ready(photoPath, image);
            },
            Qt::QueuedConnection);
    }
}

void Thumbnailer::dropPending()
{
    const QMutexLocker lock(&m_mutex);
    m_waiting.clear();
    // Those running still answer; the others are asked for again when they are needed.
    m_pending.clear();
}
