#include "app/DailyCollector.h"

#include "app/MessageIds.h"
#include "app/PodContext.h"
#include "harvest/ArchiveCalendar.h"
#include "harvest/HarvestEngine.h"
#include "harvest/PageStatus.h"
#include "store/RecordStore.h"
#include "store/StoredForm.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The newest recorded day; a row dated after tomorrow cannot be right and is passed over. Nothing
// when the store cannot be read (the next check tries again).
std::optional<QDate> newestRecordedDay()
{
    try {
        return LatestRecordedDateUpTo(QDate::currentDate().addDays(1));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The title a day was recorded with, or its date text when the row cannot be read.
QString recordedTitle(const QDate& day, const QString& dateText)
{
    try {
        if (const std::optional<DayTexts> row = ReadRecordedDay(day))
            return DecodeFieldText(row->Title);
    } catch (const std::exception&) {
    }
    return dateText;
}

} // namespace

DailyCollector::DailyCollector(PodContext& context, HarvestEngine& harvest, QObject* parent)
    : QObject(parent), m_context(context), m_harvest(harvest)
{
    m_timer.setInterval(m_context.options().collectIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DailyCollector::CheckNow);
    connect(&m_harvest, &HarvestEngine::DayProcessed, this, &DailyCollector::AnnounceNewDay);
    connect(&m_harvest, &HarvestEngine::HarvestStopped, this, &DailyCollector::CollectionEnded);
}

DailyCollector::~DailyCollector()
{
    m_question.request_stop();
}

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
    if (!m_enabled || m_asking || m_harvest.isHarvesting())
        return;
    const std::optional<QDate> latest = newestRecordedDay();
    if (!latest)
        return;
    const QDate day = CollectionStartDay(*latest, QDate::currentDate());
    // Today recorded already: nothing new can be published.
    if (!day.isValid() || day <= *latest) {
        emit Checked(QDate(), false);
        return;
    }
    m_asking = true;
    const QString url = DayPageUrl(day, m_context.options().publisherHost);
    m_question = std::jthread([this, day, url](std::stop_token stop) {
        const long status = PageStatus(url, [&stop] { return stop.stop_requested(); });
        if (stop.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this, [this, day, status] { PageAnswered(day, status); }, Qt::QueuedConnection);
    });
}

void DailyCollector::PageAnswered(const QDate& day, long status)
{
    m_asking = false;
    // Not published yet (404), or no answer: the next check asks again. The user may have
    // started a harvest or collected the day meanwhile.
    const std::optional<QDate> latest = newestRecordedDay();
    if (!m_enabled || m_harvest.isHarvesting() || status < 200 || status > 299 || !latest ||
        *latest >= day) {
        emit Checked(day, false);
        return;
    }
    // Quiet: every day recorded, logged and its photos fetched, and no box at the end.
    HarvestRequest request;
    request.firstPage = QUrl(DayPageUrl(day, m_context.options().publisherHost));
    request.announceEnd = false;
    m_collecting = true;
    m_harvest.Start(request);
    emit Checked(day, true);
}

void DailyCollector::AnnounceNewDay(const QDate& day, const QString& dateText,
                                    RecordOutcome outcome)
{
    if (!m_collecting || outcome != roRecorded)
        return;
    m_context.Notify(m_context.MessageText(Msg::NewDayNotice), recordedTitle(day, dateText));
}

void DailyCollector::CollectionEnded()
{
    m_collecting = false;
}
