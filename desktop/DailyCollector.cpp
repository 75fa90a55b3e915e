#include "desktop/DailyCollector.h"

#include "base/ArchiveCalendar.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectionSession.h"
#include "widgets/UiContext.h"

#include <optional>

using namespace Qt::StringLiterals;

DailyCollector::DailyCollector(UiContext& context, CollectionSession& session, QObject* parent)
    : QObject(parent), m_context(context), m_session(session), m_harvest(session.harvest())
{
    m_timer.setInterval(m_context.options().collectIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DailyCollector::CheckNow);
    connect(&m_harvest, &HarvestEngine::HarvestStopped, this, &DailyCollector::CollectionEnded);
    connect(&m_planner, &CollectionPlanner::PageAnswered, this,
            &DailyCollector::CollectIfPublished);
}

DailyCollector::~DailyCollector() = default;

void DailyCollector::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (!on) {
        m_timer.stop();
        return;
    }
    m_timer.start();
    // The first check comes once the caller is done, from the event loop.
    QTimer::singleShot(0, this, &DailyCollector::CheckNow);
}

void DailyCollector::CheckNow()
{
    if (!m_enabled || m_planner.isAsking() || m_harvest.isHarvesting())
        return;
    // A store that cannot be read now is tried again at the next check.
    const std::optional<CollectionPlan> plan =
        CollectionPlanner::TryPlan(QDate(), QDate::currentDate(), m_context.paths.store());
    if (!plan)
        return;
    // Today recorded already: nothing new can be published.
    if (!plan->hasNewDay()) {
        emit Checked(QDate(), false);
        return;
    }
    m_planner.AskPublished(plan->startDay, m_context.options().publisherHost);
}

void DailyCollector::CollectIfPublished(const QDate& day, long status)
{
    // Not published yet (404), or no answer: the next check asks again. The user may have
    // started a harvest or collected the day meanwhile.
    const std::optional<CollectionPlan> plan =
        CollectionPlanner::TryPlan(QDate(), QDate::currentDate(), m_context.paths.store());
    if (!m_enabled || m_harvest.isHarvesting() || status < 200 || status > 299 || !plan ||
        plan->newestRecorded >= day) {
        emit Checked(day, false);
        return;
    }
    // Quiet: every day recorded, logged and its photos fetched, and no box at the end.
    CollectRequest request;
    request.newestRecorded = plan->newestRecorded;
    request.announceEnd = false;
    m_collecting = true;
    m_session.HarvestFrom(day, request);
    emit Checked(day, true);
}

void DailyCollector::CollectionEnded()
{
    m_collecting = false;
}
