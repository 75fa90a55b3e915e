#include "harvest/CollectionPlanner.h"

#include "base/ArchiveCalendar.h"
#include "harvest/PageStatus.h"

CollectionPlan PlanCollection(const QDate& newestRecorded, const QDate& today, const QDate& from)
{
    CollectionPlan plan;
    plan.newestRecorded = newestRecorded;
    plan.startDay = CollectionStartDay(newestRecorded, today, from);
    plan.startsAfterNewest =
        !from.isValid() && plan.startDay.isValid() && newestRecorded >= FirstArchiveDay;
    return plan;
}

CollectionPlanner::CollectionPlanner(QObject* parent) : QObject(parent) {}

CollectionPlanner::~CollectionPlanner()
{
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

CollectionPlan CollectionPlanner::Plan(const QDate& from, const QDate& today,
                                       const QString& storePath)
{
    // A row dated after tomorrow cannot be right; it does not hide the days still to come.
    return PlanCollection(LatestRecordedDateUpTo(today.addDays(1), storePath), today, from);
}

std::optional<CollectionPlan> CollectionPlanner::TryPlan(const QDate& from, const QDate& today,
                                                         const QString& storePath)
{
    try {
        return Plan(from, today, storePath);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool CollectionPlanner::AskPublished(const QDate& day, const QString& publisherHost,
                                     std::function<bool()> stop)
{
    if (m_asking)
        return false;
    m_asking = true;
    const quint64 question = ++m_question;
    const QString url = DayPageUrl(day, publisherHost);
    // The thread of an earlier question has delivered its answer or been told to stop: joining
    // it here is short.
    m_thread = std::jthread([this, question, day, url,
                             stop = std::move(stop)](std::stop_token token) {
        const auto stopped = [&token, &stop] { return token.stop_requested() || (stop && stop()); };
        const long status = PageStatus(url, stopped);
        // Cancelled, or the planner is going away: nothing more to tell.
        if (token.stop_requested())
            return;
        const bool heard = !stop || !stop();
        // Queued to the planner's thread; dropped with the planner if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, question, day, status, heard] { answered(question, day, status, heard); },
            Qt::QueuedConnection);
    });
    return true;
}

void CollectionPlanner::Cancel()
{
    if (!m_asking)
        return;
    m_asking = false;
    ++m_question;
    m_thread.request_stop();
}

void CollectionPlanner::answered(quint64 question, const QDate& day, long status, bool heard)
{
    if (question != m_question || !m_asking)
        return;
    m_asking = false;
    // A question the caller's stop check ended has no answer to tell.
    if (heard)
        emit PageAnswered(day, status);
}
