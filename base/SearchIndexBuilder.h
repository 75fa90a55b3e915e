#pragma once

#include <QString>
#include <QThread>
#include <atomic>

// Brings the search index of a store in step with table POD on a thread of its own, at the
// lowest priority (SyncSearchIndex). Reports how far it has come; Stop() ends the work between
// two batches, leaving the store as a finished batch left it.
class SearchIndexBuilder : public QThread
{
    Q_OBJECT
public:
    explicit SearchIndexBuilder(QString path, bool rebuild = false, QObject* parent = nullptr);
    ~SearchIndexBuilder() override;

    // Starts the work, below every ordinary thread (LowerThreadPriority).
    void Begin();
    // Asks the work to stop and waits for it (bounded: a batch is short).
    void Stop();

signals:
    // `done` of `total` rows written; total is -1 while the rows are still being compared.
    void Progress(qint64 done, qint64 total);
    // The work has ended: in step, or stopped, or failed with `error`.
    void Finished(bool inStep, const QString& error);

protected:
    void run() override;

private:
    QString m_path;
    bool m_rebuild = false;
    std::atomic_bool m_stop{false};
};
