#pragma once

#include "gallery/ThumbnailCache.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

// Gets thumbnails off the user-interface thread: each request is read from the desktop's
// thumbnail cache, or made and stored there, in a thread pool; `ready` reports it on the
// thread the thumbnailer lives in. The newest request runs first, so what is on screen now
// comes before what was on screen a moment ago.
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

signals:
    // The thumbnail of the photo; a null image when the photo is missing or not an image.
    void ready(const QString& photoPath, const QImage& thumbnail);

private:
    QThreadPool m_pool;
    QSet<QString> m_pending;
    int m_order = 0;
};
