#include "run/CollectionSession.h"

#include "base/ArchiveCalendar.h"
#include "base/InstanceLock.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/RenderedPages.h"
#include "download/DownloadEngine.h"
#include "harvest/HarvestEngine.h"
#include "harvest/HarvestRequest.h"
#include "run/FatalErrors.h"
#include "run/StartupChecks.h"
#include "store/PodError.h"
#include "store/RecordStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

CollectionSession::CollectionSession(PodContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_harvest(std::make_unique<HarvestEngine>(context)),
      m_downloads(std::make_unique<DownloadEngine>(context))
{
    connect(m_harvest.get(), &HarvestEngine::DayProcessed, this,
            &CollectionSession::onDayProcessed);
    connect(m_harvest.get(), &HarvestEngine::PageGivenUp, this, [this] {
        if (m_runGoing)
            m_tally.CountPageGivenUp();
    });

    // The harvest guards itself against standing still; the wait for a run's photos is
    // guarded here, with the same limit.
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, [this] {
        if (m_watching)
            emit DownloadsStalled(m_downloads->ActiveDownloads());
    });
    connect(m_downloads.get(), &DownloadEngine::DownloadStatusChanged, this, [this] {
        if (m_watching)
            m_stallTimer->start();
    });
    // A transfer is progress only while its bytes come at the least pace.
    m_paceTimer = new QTimer(this);
    connect(m_paceTimer, &QTimer::timeout, this, &CollectionSession::notePhotoPace);
}

CollectionSession::~CollectionSession()
{
    if (m_open)
        SetFatalErrorHandler(nullptr);
    // The workers end with the session, whatever became of it.
    m_downloads->StopDownloads();
}

bool CollectionSession::Open()
{
    if (!CheckStart())
        return false;
    StartDownloads();
    return true;
}

bool CollectionSession::CheckStart()
{
    m_lock = std::make_unique<InstanceLock>();
    if (!RunStartupChecks(m_context, *m_lock, [this](const QString& caption, const QString& text) {
            emit StartFailed(caption, text);
        }))
        return false;
    SetFatalErrorHandler([this](const std::exception& e) { fatal(e); });
    m_open = true;
    return true;
}

void CollectionSession::StartDownloads()
{
    m_downloads->StartDownloads();
}

void CollectionSession::fatal(const std::exception& e)
{
    // The program just ends, with no close question, no saved queue and no deleted pages.
    if (m_failed)
        return;
    m_failed = true;
    emit FatalError(m_context.MessageText(Msg::UnexpectedErrorCaption),
                    m_context.MessageText(Msg::UnexpectedError) + u"\r\n"_s + ErrorText(e));
    QCoreApplication::exit(1);
}

void CollectionSession::Close(bool keepUnfinished, bool keepPages)
{
    if (keepUnfinished)
        m_downloads->KeepUnfinishedDownloads();
    m_downloads->StopDownloads();
    if (keepPages)
        return;
    const QString folder = QFileInfo(m_context.TemplatePath).path();
    DeleteRenderedPagesIn(folder.isEmpty() ? u"."_s : folder);
}

void CollectionSession::BeginRun(bool ownProcess)
{
    m_tally = RunTally();
    m_tally.Begin(ownProcess ? PhotoTally() : m_downloads->Tally(), m_downloads->DownloadEntries());
    m_runGoing = true;
}

void CollectionSession::Collect(const CollectRequest& request)
{
    m_request = request;
    // The newest day the publisher can have is today somewhere on Earth, which may be
    // tomorrow (or the day after) here.
    m_plan = CollectionPlanner::Plan(request.from, NewestDateOnEarth(), m_context.paths.store());
    if (!m_plan.startDay.isValid() || (request.to.isValid() && m_plan.startDay > request.to)) {
        emit NothingToHarvest();
        return;
    }
    if (!m_plan.startsAfterNewest || !request.askPublished) {
        beginHarvest();
        return;
    }
    // The day after the newest recorded one may not be published yet: then there is nothing
    // new, which is no failure. Asked in a thread of its own, so that a window stays
    // responsive.
    m_planner = std::make_unique<CollectionPlanner>();
    connect(m_planner.get(), &CollectionPlanner::PageAnswered, this,
            [this](const QDate&, long status) {
                // A stop that came meanwhile ends the run from the event loop.
                if ((m_request.stop && m_request.stop()) || !m_runGoing)
                    return;
                if (status == 404) {
                    emit NothingNewer(m_plan.newestRecorded);
                    return;
                }
                beginHarvest();
            });
    m_planner->AskPublished(m_plan.startDay, m_context.options().publisherHost, m_request.stop);
}

HarvestRequest CollectionSession::harvestRequest() const
{
    HarvestRequest request;
    request.firstDay = m_plan.startDay;
    request.newestRecorded = m_plan.newestRecorded;
    request.lastDay = m_request.to;
    request.logDays = m_request.logDays;
    request.recordDays = m_request.recordDays;
    request.queuePhotos = m_request.queuePhotos;
    request.announceEnd = m_request.announceEnd;
    return request;
}

void CollectionSession::beginHarvest()
{
    emit HarvestBegun();
    m_harvest->Start(harvestRequest());
}

void CollectionSession::HarvestFrom(const QDate& day, const CollectRequest& request)
{
    m_request = request;
    m_plan = CollectionPlan();
    m_plan.startDay = day;
    m_plan.newestRecorded = request.newestRecorded;
    if (!m_plan.newestRecorded.isValid()) {
        // The newest day the publisher can have is today somewhere on Earth.
        if (const std::optional<CollectionPlan> plan = CollectionPlanner::TryPlan(
                QDate(), NewestDateOnEarth(), m_context.paths.store()))
            m_plan.newestRecorded = plan->newestRecorded;
    }
    beginHarvest();
}

void CollectionSession::StopCollecting()
{
    if (m_planner)
        m_planner->Cancel();
    if (m_harvest->isHarvesting())
        m_harvest->Stop();
}

void CollectionSession::onDayProcessed(const QDate& day, const QString& dateText,
                                       RecordOutcome outcome, const QString& detail)
{
    Q_UNUSED(dateText);
    if (m_runGoing)
        m_tally.CountDay(outcome);
    // The row as recorded, so that nobody needs to go back to the store for it.
    DayTexts row;
    if (outcome == RecordOutcome::roRecorded) {
        try {
            if (const std::optional<DayTexts> recorded =
                    ReadRecordedDay(day, m_context.paths.store()))
                row = *recorded;
        } catch (const std::exception&) {
        }
    }
    emit DayRecorded(day, row, outcome, detail);
}

int CollectionSession::noProgressLimitMs() const
{
    return m_context.options().noProgressLimitMs;
}

void CollectionSession::WatchDownloads()
{
    m_watching = true;
    m_stallTimer->setInterval(noProgressLimitMs());
    m_stallTimer->start();
    m_paceTimer->setInterval(qBound(1000, noProgressLimitMs() / 4, 10000));
    m_bytesSeen = m_downloads->BytesReceived();
    m_paceTimer->start();
}

void CollectionSession::notePhotoPace()
{
    const qint64 bytes = m_downloads->BytesReceived();
    const qint64 least =
        m_downloads->downloadLimits.leastPaceBytesPerSecond * m_paceTimer->interval() / 1000;
    if (m_watching && bytes - m_bytesSeen >= least && m_stallTimer->isActive())
        m_stallTimer->start();
    m_bytesSeen = bytes;
}

void CollectionSession::EndRun(RunEnd cause)
{
    m_watching = false;
    m_stallTimer->stop();
    m_paceTimer->stop();
    if (m_planner)
        m_planner->Cancel();
    m_runGoing = false;
    emit RunEnded(m_tally, cause);
}
