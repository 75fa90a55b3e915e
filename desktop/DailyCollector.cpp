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
    // Only what the session says of this collector's own checks counts here.
    connect(&m_session, &CollectionSession::NothingToHarvest, this, [this](const QObject* asker) {
        if (asker == this)
            emit Checked(QDate(), false);
    });
    connect(&m_session, &CollectionSession::NothingNewer, this,
            [this](const QDate&, const QDate& day, const QObject* asker) {
                if (asker == this)
                    emit Checked(day, false);
            });
    connect(&m_session, &CollectionSession::HarvestBegun, this,
            [this](const QDate& day, const QObject* asker) {
                if (asker != this)
                    return;
                m_collecting = true;
                emit Checked(day, true);
            });
}

DailyCollector::~DailyCollector()
{
    *m_enabled = false;
}

void DailyCollector::setEnabled(bool on)
{
    if (on == *m_enabled)
        return;
    *m_enabled = on;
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
    if (!*m_enabled || m_session.isAsking() || m_harvest.isHarvesting())
        return;
    // Quiet: every day recorded, logged and its photos fetched, and no box at the end. The
    // newest day asked for is today here: a check every interval needs no earlier start.
    CollectRequest request;
    request.newestDay = QDate::currentDate();
    request.announceEnd = false;
    request.background = true;
    request.stop = [enabled = m_enabled] { return !*enabled; };
    request.asker = this;
    m_session.Collect(request);
}

void DailyCollector::CollectionEnded()
{
    m_collecting = false;
}
