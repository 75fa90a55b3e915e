/*
 * Runs RepairSidecars on a QThread and reports the result through Finished on the owner's thread.
 * The stop flag and the outcome live in shared_ptrs, so the thread's lambda holds its own
 * references to them.
 */
#include "captions/CaptionRepair.h"

#include "captions/DaySidecars.h"
#include "store/PodError.h"

#include <QThread>

CaptionRepair::CaptionRepair(QObject* parent) : QObject(parent) {}

CaptionRepair::~CaptionRepair()
{
    if (!m_thread)
        return;
    // The flag is set before waiting, so the repair ends before its next day instead of finishing
    // them all.
    m_stop->store(true);
    // The repair looks at the stop request before every day: a day's two files at most.
    m_thread->wait();
}

bool CaptionRepair::Start(const WorkingPaths& paths, const QString& publisherHost)
{
    if (m_thread)
        return false;
    // A new flag and a new outcome are made for each run.
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_outcome = std::make_shared<Outcome>();
    auto stop = m_stop;
    auto outcome = m_outcome;
    m_thread.reset(QThread::create([paths, publisherHost, stop, outcome] {
        try {
            outcome->tally = RepairSidecars(paths, publisherHost, [stop] { return stop->load(); });
        } catch (const std::exception& e) {
            outcome->storeError = ErrorText(e);
        }
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        // The wait makes sure the thread function has returned. Releasing the pointer before
        // emitting means that a slot connected to Finished sees isRunning() as false and can call
        // Start again.
        m_thread->wait();
        m_thread.release()->deleteLater();
        // The outcome is copied first because a Start made from a slot replaces m_outcome.
        const Outcome outcome = *m_outcome;
        emit Finished(outcome.tally, outcome.storeError);
    });
    m_thread->start();
    return true;
}
