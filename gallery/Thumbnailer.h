#pragma once

#include "gallery/ThumbnailCache.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <deque>

// Gets thumbnails off the user-interface thread: each request is read from the desktop's
// thumbnail cache, or made and stored there, in a thread pool; `ready` reports it on the
// thread the thumbnailer lives in. The newest request runs first, so what is on screen now
// comes before what was on screen a moment ago, and only the newest few hundred wait: older
// ones, long scrolled past, are forgotten and asked for again if they come back on screen.
class Thumbnailer : public QObject
{
    Q_OBJECT
public:
    explicit Thumbnailer(QObject* parent = nullptr);
    // Drops the requests not yet started and waits for those running.
    ~Thumbnailer() override;

    // Asks for the thumbnail of a photo; a photo already asked for and not yet answered is
    // not asked for again.
    void request(const QString& photoPath);
    // Forgets the requests not yet started.
    void dropPending();
    bool isIdle() const { return m_pending.isEmpty(); }
    QThreadPool& pool() { return m_pool; }

    // How many requests may wait at most.
    static constexpr std::size_t MostWaiting = 256;

signals:
    // The thumbnail of the photo; a null image when the photo is missing or not an image.
    void ready(const QString& photoPath, const QImage& thumbnail);

private:
    void work();

    QThreadPool m_pool;
    // Asked for and not answered yet; used on this object's thread only.
    QSet<QString> m_pending;
    // Waiting requests, the newest at the back, and how many workers take from them.
    QMutex m_mutex;
    std::deque<QString> m_waiting;
    int m_workers = 0;
};
