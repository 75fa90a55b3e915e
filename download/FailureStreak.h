#pragma once

#include "download/FetchFailure.h"

#include <QSet>
#include <QString>

// Watches the files of a run fail: when one cause (reason and status) has failed `limit`
// different files in a row, with nothing fetched in between, the publisher is taken to fail
// everything and the run's downloads pause. Files the publisher says do not exist (404, 410)
// never count.
class FailureStreak
{
public:
    explicit FailureStreak(int limit = 20) : m_limit(limit) {}

    // A file failed for good in this run; true when this makes the streak reach the limit.
    bool Failed(const QString& fileKey, const FetchFailure& failure);
    // A file was fetched (or its substitute saved): the streak starts again.
    void Fetched();
    void Reset() { Fetched(); }
    // The cause of the current streak.
    const FetchFailure& Cause() const { return m_cause; }
    int Length() const { return int(m_files.size()); }

private:
    int m_limit;
    FetchFailure m_cause;
    QSet<QString> m_files;
};
