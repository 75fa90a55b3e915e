/*
 * Follows one harvest run through the engine's three signals: RunStarted resets the tally,
 * DayProcessed counts recorded days and keeps the newest one's date text and written row, and
 * RunEnded decides whether to raise the run's single notice. m_told reports whether it was raised.
 */
#include "desktop/CatchUpNotice.h"

#include "desktop/DayNotice.h"
#include "harvest/HarvestEngine.h"
#include "widgets/UiContext.h"

CatchUpNotice::CatchUpNotice(UiContext& context, HarvestEngine& harvest, QObject* parent)
    : QObject(parent), m_context(context), m_harvest(harvest)
{
    connect(&m_harvest, &HarvestEngine::HarvestStarted, this, &CatchUpNotice::RunStarted);
    connect(&m_harvest, &HarvestEngine::DayProcessed, this, &CatchUpNotice::DayProcessed);
    connect(&m_harvest, &HarvestEngine::HarvestStopped, this, &CatchUpNotice::RunEnded);
}

void CatchUpNotice::RunStarted()
{
    // A run that does not tell its end is the automatic collection's.
    m_quiet = !m_harvest.request().announceEnd;
    // Everything is reset at each start, so days of an earlier run never carry over.
    m_days = 0;
    m_newest = QDate();
    m_newestDateText.clear();
    m_newestRow = DayTexts();
    m_told = false;
}

void CatchUpNotice::DayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                                 const QString& detail, const DayTexts& written)
{
    Q_UNUSED(detail);
    // Only days this run recorded count; any other outcome leaves the tally alone.
    if (outcome != RecordOutcome::roRecorded)
        return;
    ++m_days;
    // The latest date wins whatever order days arrive in: days 3, 5 and then 4 keep day 5.
    if (!m_newest.isValid() || day > m_newest) {
        m_newest = day;
        m_newestDateText = dateText;
        m_newestRow = written;
    }
}

void CatchUpNotice::RunEnded()
{
    // No notice for a run without new days, or for a user's run while the window shows; m_told
    // then stays false so the window's end box is shown.
    if (m_days == 0 || !(m_quiet || m_context.WindowHidden()))
        return;
    NotifyDaysCollected(m_context, m_days, m_newest, m_newestDateText, m_newestRow);
    m_told = true;
}
