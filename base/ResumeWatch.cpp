/*
 * A timer beats every BeatMs; when more than BeatMs plus AllowanceMs pass between beats, Resumed
 * reports the extra time.
 */
#include "base/ResumeWatch.h"

#include <QTimer>

ResumeWatch::ResumeWatch(QObject* parent) : QObject(parent)
{
    m_beat = new QTimer(this);
    m_beat->setInterval(BeatMs);
    connect(m_beat, &QTimer::timeout, this, &ResumeWatch::Beat);
    m_beat->start();
    m_last.start();
}

bool ResumeWatch::Overdue() const
{
    return m_last.elapsed() > BeatMs + AllowanceMs;
}

void ResumeWatch::Beat()
{
    const qint64 since = m_last.restart();
    if (since > BeatMs + AllowanceMs)
        emit Resumed(since - BeatMs);
}
