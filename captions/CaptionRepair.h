#pragma once

#include "base/WorkingPaths.h"
#include "captions/CaptionTally.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

// Writes the missing and out-of-date sidecars of every recorded day (RepairSidecars) in a
// thread of its own, so that the window stays responsive, and reports once at the end.
class CaptionRepair : public QObject
{
    Q_OBJECT
public:
    explicit CaptionRepair(QObject* parent = nullptr);
    // Asks a running repair to stop and waits for it (it stops before its next day).
    ~CaptionRepair() override;

    // Starts a repair of the working folder's sidecars; false while one is running.
    bool Start(const WorkingPaths& paths, const QString& publisherHost);
    bool isRunning() const { return m_thread != nullptr; }

signals:
    // The repair is over: what it wrote and what it could not, and the store's error when the
    // days could not be read ("" otherwise).
    void Finished(const CaptionTally& tally, const QString& storeError);

private:
    struct Outcome
    {
        CaptionTally tally;
        QString storeError;
    };
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic_bool> m_stop;
    std::shared_ptr<Outcome> m_outcome;
};
