/*
 * Runs CheckCollection on a thread of its own, sharing a stop flag and an outcome with it through
 * shared pointers that each Start makes anew. Stop and the destructor set the flag, which the
 * check asks between files. Progress is posted back queued, and Finished comes once the thread has
 * ended and been released.
 */
#include "run/CollectionCheckJob.h"

#include "base/BackgroundThread.h"
#include "store/PodError.h"

#include <QElapsedTimer>
#include <QThread>

CollectionCheckJob::CollectionCheckJob(QObject* parent) : QObject(parent) {}

CollectionCheckJob::~CollectionCheckJob()
{
    if (!m_thread)
        return;
    m_stop->store(true);
    m_thread->wait();
}

void CollectionCheckJob::Stop()
{
    m_stop->store(true);
}

bool CollectionCheckJob::Start(const WorkingPaths& paths, const CollectionCheckOptions& options)
{
    if (m_thread)
        return false;
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_outcome = std::make_shared<Outcome>();
    auto stop = m_stop;
    auto outcome = m_outcome;
    // The job outlives its thread (its destructor waits), and the progress posted to it is
    // dropped with it.
    CollectionCheckJob* self = this;
    m_thread.reset(QThread::create([paths, options, stop, outcome, self] {
        LowerThreadPriority();
        QElapsedTimer sinceShown;
        sinceShown.start();
        auto progress = [&](qint64 done, qint64 total) {
            // Throttled: a call within 100 ms of the last one shown is dropped, but the last one
            // (done == total) always goes through.
            if (sinceShown.elapsed() < 100 && done < total)
                return;
            sinceShown.restart();
            QMetaObject::invokeMethod(
                self, [self, done, total] { emit self->Progress(done, total); },
                Qt::QueuedConnection);
        };
        try {
            outcome->report =
                CheckCollection(paths, options, progress, [stop] { return stop->load(); });
        } catch (const std::exception& e) {
            outcome->error = ErrorText(e);
        }
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        // Releasing m_thread makes isRunning false before Finished, so a slot may start the next
        // check.
        m_thread->wait();
        m_thread.release()->deleteLater();
        emit Finished(m_outcome->error);
    });
    m_thread->start();
    return true;
}
