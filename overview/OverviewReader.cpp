#include "overview/OverviewReader.h"

#include "overview/CollectionReading.h"
#include "store/PodError.h"

#include <QElapsedTimer>
#include <QThread>
#include <utility>

OverviewReader::OverviewReader(QObject* parent)
    : QObject(parent), m_stop(std::make_shared<std::atomic<bool>>(false))
{
    m_pool.setMaxThreadCount(1);
}

OverviewReader::~OverviewReader()
{
    *m_stop = true;
    m_pool.waitForDone();
}

void OverviewReader::read(const QString& storePath, const QString& baseFolder, const QDate& today)
{
    m_storePath = storePath;
    m_baseFolder = baseFolder;
    m_today = today;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    start();
}

void OverviewReader::start()
{
    m_reading = true;
    auto work = [this, store = m_storePath, base = m_baseFolder, today = m_today, stop = m_stop] {
        QElapsedTimer clock;
        clock.start();
        CollectionOverview overview;
        QString error;
        try {
            // The rows are read at once, at the thread's usual priority, so the store is held
            // only briefly (a writer waits for it); the files are looked at afterwards at the
            // lowest priority: the window and the downloads go first.
            QThread::currentThread()->setPriority(QThread::NormalPriority);
            const QList<DayFixity> rows = ReadDayFixity(store);
            QThread::currentThread()->setPriority(QThread::LowestPriority);
            const QList<RecordedDay> days = LookAtRecordedDays(rows, base, *stop);
            overview = CollectionOverview(days, today.isValid() ? today : QDate::currentDate());
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        if (*stop)
            return;
        // Queued to the reader: the reader waits for this work before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, overview = std::move(overview), ms = clock.elapsed(), error] {
                finished(overview, ms, error);
            },
            Qt::QueuedConnection);
    };
    m_pool.start(QRunnable::create(std::move(work)));
}

void OverviewReader::finished(const CollectionOverview& overview, qint64 ms, const QString& error)
{
    m_reading = false;
    if (error.isEmpty())
        emit ready(overview, ms);
    else
        emit failed(error);
    // What changed while this read went on comes with the next one.
    if (std::exchange(m_readAgain, false))
        start();
}
