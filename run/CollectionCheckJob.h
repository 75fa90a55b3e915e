#pragma once

#include "base/WorkingPaths.h"
#include "run/CollectionCheck.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

// Runs a check of the collection (CheckCollection) in a thread of its own, so that the window
// stays responsive, reporting its progress now and then and its report once at the end.
class CollectionCheckJob : public QObject
{
    Q_OBJECT
public:
    explicit CollectionCheckJob(QObject* parent = nullptr);
    // Asks a running check to stop and waits for it (it stops before its next file).
    ~CollectionCheckJob() override;

    // Starts a check; false while one is running.
    bool Start(const WorkingPaths& paths, const CollectionCheckOptions& options);
    // Asks the running check to stop; Finished still comes, with report.stopped set.
    void Stop();
    bool isRunning() const { return m_thread != nullptr; }
    // The report of the check that finished last.
    const CollectionCheckReport& report() const { return m_outcome->report; }

signals:
    // Files looked at so far and their number (at most a few times a second).
    void Progress(qint64 done, qint64 total);
    // The check is over: its report (report()), or `error` when it could not run.
    void Finished(const QString& error);

private:
    struct Outcome
    {
        CollectionCheckReport report;
        QString error;
    };
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
};
