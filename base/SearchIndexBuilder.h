#pragma once

#include <QString>
#include <QThread>
#include <atomic>

// Brings the search index of a store in step with table POD on a thread of its own
// (SyncSearchIndex). The thread that holds the store runs at the ordinary priority, so that a
// busy machine never keeps it holding the store while others wait for it; what each row of the
// index holds is made on a helper of the lowest priority (LowerThreadPriority), holding nothing.
// Reports how far it has come; Stop() ends the work between two writes, leaving the store as a
// finished write left it.
class SearchIndexBuilder : public QThread
{
    Q_OBJECT
public:
    explicit SearchIndexBuilder(QString path, bool rebuild = false, QObject* parent = nullptr);
    ~SearchIndexBuilder() override;

    // Starts the work.
    void Begin();
    // The index was found out of step (a failed write of a day's entry): the work runs once
    // more, now or as soon as the work going on has ended, and makes the index anew when it is
    // damaged.
    void Again();
    // Asks the work to stop and waits for it (bounded: a write is short).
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
    std::atomic_bool m_again{false};
};
