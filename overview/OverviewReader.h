#pragma once

#include "overview/CollectionOverview.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

// Makes the overview of the collection on a thread of its own (the store read with a
// connection of its own, each photo file looked at), so the window never waits for the disk.
// One read at a time: a read asked for while one goes on follows it; the reader's end stops
// a read under way and waits for it.
class OverviewReader : public QObject
{
    Q_OBJECT
public:
    explicit OverviewReader(QObject* parent = nullptr);
    ~OverviewReader() override;

    // Reads the store at `storePath` and the photo files under `baseFolder`, with `today` as
    // the last day that can be published (invalid: the date when the read starts).
    void read(const QString& storePath, const QString& baseFolder, const QDate& today = {});
    bool isReading() const { return m_reading; }

signals:
    // A read has ended with this overview and the milliseconds it took.
    void ready(const CollectionOverview& overview, qint64 ms);
    // A read has failed: the store could not be read.
    void failed(const QString& message);

private:
    void start();
    void finished(const CollectionOverview& overview, qint64 ms, const QString& error);

    QString m_storePath;
    QString m_baseFolder;
    QDate m_today;
    bool m_reading = false;
    bool m_readAgain = false;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QThreadPool m_pool;
};
