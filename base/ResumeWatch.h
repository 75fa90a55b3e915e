#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;

// Notices the time the program could not run: stopped (SIGSTOP, Ctrl-Z) and continued, or held
// off the processor for seconds. The steady clock goes on meanwhile, so every time limit would
// count that time as if nothing had happened while something could have. A beat every second
// that comes late tells it.
class ResumeWatch : public QObject
{
    Q_OBJECT
public:
    explicit ResumeWatch(QObject* parent = nullptr);

    // A beat is late by more than the allowance: the program has just been held and Resumed is
    // still to come. A time limit that runs out now is to start again instead.
    bool Overdue() const;

    static constexpr int BeatMs = 1000;
    // More than this past a beat is no ordinary lateness of a busy event loop.
    static constexpr int AllowanceMs = 2000;

signals:
    // The program ran again after `heldMs` in which it could not.
    void Resumed(qint64 heldMs);

private:
    void Beat();

    QTimer* m_beat = nullptr;
    QElapsedTimer m_last; // since the last beat
};
