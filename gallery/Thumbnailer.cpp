#include "gallery/Thumbnailer.h"

#include <QMetaObject>
#include <QRunnable>

Thumbnailer::Thumbnailer(QObject* parent) : QObject(parent)
{
    // Decoding photos is work for the cores, not for waiting; one is left to the window.
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

Thumbnailer::~Thumbnailer()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void Thumbnailer::request(const QString& photoPath)
{
    if (m_pending.contains(photoPath))
        return;
    m_pending.insert(photoPath);
    // Queued back to this object: a thumbnailer gone by then is not called.
    auto work = [this, photoPath] {
        const QImage image = ThumbnailCache::Load(photoPath);
        QMetaObject::invokeMethod(
            this,
            [this, photoPath, image] {
                m_pending.remove(photoPath);
                emit ready(photoPath, image);
            },
            Qt::QueuedConnection);
    };
    m_pool.start(QRunnable::create(std::move(work)), ++m_order);
}

void Thumbnailer::dropPending()
{
    m_pool.clear();
    // Those running still answer; the others are asked for again when they are needed.
    m_pending.clear();
}
