#include "download/FailureStreak.h"

bool FailureStreak::Failed(const QString& fileKey, const FetchFailure& failure)
{
    // A file the publisher says does not exist tells nothing of the publisher: it never makes
    // a streak, but it ends one of another cause.
    if (IsNotFound(failure)) {
        m_files.clear();
        m_cause = FetchFailure();
        return false;
    }
    // The cause is the reason and the status; the seconds a server asked to wait differ from
    // answer to answer and do not make another cause.
    if (m_files.isEmpty() || failure.Reason != m_cause.Reason || failure.Status != m_cause.Status) {
        m_files.clear();
        m_cause = failure;
    }
    const bool before = int(m_files.size()) >= m_limit;
    m_files.insert(fileKey);
    return !before && int(m_files.size()) >= m_limit;
}

void FailureStreak::Fetched()
{
    m_files.clear();
    m_cause = FetchFailure();
}
