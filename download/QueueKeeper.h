#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class DownloadQueue;

// Keeps the saved queue on disk while the program runs, so a crash, a kill or a power cut loses
// no unfinished download: whenever what the file would hold changes, it is written again
// atomically (or removed when nothing is unfinished), at most once per interval. Lives on the
// main thread; Changed() is cheap and may be called as often as the queue is looked at.
class QueueKeeper : public QObject
{
    Q_OBJECT
public:
    QueueKeeper(DownloadQueue& queue, const QString& path, int intervalMs = 1000,
                QObject* parent = nullptr);

    // The queue may have changed: writes now, or once the interval since the last write is over.
    void Changed();
    // Writes at once when the queue changed since the last write; true when the file matches the
    // queue afterwards.
    bool WriteNow();
    // From now on nothing is written (the close has written the file for the last time).
    void Stop();

private:
    DownloadQueue& m_queue;
    QString m_path;
    int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_sinceWrite;
    quint64 m_written = ~quint64(0);
    bool m_stopped = false;
    bool m_warned = false;
};
