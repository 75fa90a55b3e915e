#include "run/CollectionSession.h"

#include "base/ArchiveCalendar.h"
#include "base/InstanceLock.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/RenderedPages.h"
#include "base/ResumeWatch.h"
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
    // A harvest started outside a run (the Get tab's, the daily collection's) is counted as a
    // run of its own, from its start to its end; its tally stays until the next one begins.
    connect(m_harvest.get(), &HarvestEngine::HarvestStarted, this, [this] {
        if (m_runGoing)
            return;
        m_tally.Begin(m_downloads->Tally());
        m_harvestCounted = true;
    });
    connect(m_harvest.get(), &HarvestEngine::HarvestStopped, this,
            [this] { m_harvestCounted = false; });
    connect(m_harvest.get(), &HarvestEngine::PageGivenUp, this, [this] {
        if (counting())
            m_tally.CountPageGivenUp();
    });

    // The harvest guards itself against standing still; the wait for a run's photos is
    // guarded here, with the same limit.
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, [this] {
        if (!m_watching)
            return;
        // Time the program was held, and a wait before a file is tried again (as long as the
        // publisher asked for), are no standstill: the limit starts again after them.
        qint64 nextInMs = 0;
        if (m_resumeWatch->Overdue() || m_downloads->FilesWaitingToRetry(nextInMs) > 0) {
            restartGuard();
            return;
        }
        emit DownloadsStalled(m_downloads->ActiveDownloads());
    });
    // The displays change for many reasons (a worker starts, the manager wakes); only an attempt
    // that ended is progress. A transfer in progress counts by its pace below.
    connect(m_downloads.get(), &DownloadEngine::DownloadStatusChanged, this, [this] {
        if (m_watching && photoAttemptsMoved())
            m_stallTimer->start();
    });
    m_resumeWatch = new ResumeWatch(this);
    connect(m_resumeWatch, &ResumeWatch::Resumed, this, [this] {
        if (m_watching)
            restartGuard();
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

void CollectionSession::RecordSocket(const QString& socketPath)
{
    if (m_lock)
        m_lock->RecordSocket(socketPath);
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
    if (m_planner)
        m_planner->Cancel();
    // The newest day the publisher can have is today somewhere on Earth, which may be
    // tomorrow (or the day after) here.
    const QDate newest = request.newestDay.isValid() ? request.newestDay : NewestDateOnEarth();
    CollectionPlan plan;
    if (request.background) {
        const std::optional<CollectionPlan> tried =
            CollectionPlanner::TryPlan(request.from, newest, m_context.paths.store());
        if (!tried)
            return;
        plan = *tried;
    } else {
        plan = CollectionPlanner::Plan(request.from, newest, m_context.paths.store());
    }
    if (!plan.startDay.isValid() || (request.to.isValid() && plan.startDay > request.to)) {
        emit NothingToHarvest(request.asker);
        return;
    }
    // The day after the newest recorded one may not be published yet: then there is nothing
    // new, which is no failure. A check in the background asks whatever the day. Asked in a
    // thread of its own, so that a window stays responsive.
    if (!request.askPublished || !(plan.startsAfterNewest || request.background)) {
        beginHarvest(request, plan);
        return;
    }
    m_asked = request;
    m_askedPlan = plan;
    m_askedNewest = newest;
    if (!m_planner) {
        m_planner = std::make_unique<CollectionPlanner>();
        connect(m_planner.get(), &CollectionPlanner::PageAnswered, this,
                [this](const QDate&, long status) { publisherAnswered(status); });
    }
    m_planner->AskPublished(plan.startDay, m_context.options().publisherHost, request.stop);
}

bool CollectionSession::isAsking() const
{
    return m_planner && m_planner->isAsking();
}

void CollectionSession::publisherAnswered(long status)
{
    const CollectRequest request = m_asked;
    const CollectionPlan plan = m_askedPlan;
    // A stop that came meanwhile ends the run from the event loop.
    if (request.stop && request.stop())
        return;
    bool published = status != 404;
    if (request.background && published) {
        // Only a success counts, and the user may have started a harvest or collected the day
        // meanwhile.
        published = status >= 200 && status <= 299 && !m_harvest->isHarvesting();
        if (published) {
            try {
                // Rows dated after tomorrow are passed over, as the plan does.
                published = LatestRecordedDateUpTo(m_askedNewest.addDays(1),
                                                   m_context.paths.store()) < plan.startDay;
            } catch (const std::exception&) {
                published = false;
            }
        }
    }
    if (!published) {
        emit NothingNewer(plan.newestRecorded, plan.startDay, request.asker);
        return;
    }
    beginHarvest(request, plan);
}

HarvestRequest CollectionSession::harvestRequest(const CollectRequest& request,
                                                 const CollectionPlan& plan)
{
    HarvestRequest harvest;
    harvest.firstDay = plan.startDay;
    harvest.newestRecorded = plan.newestRecorded;
    harvest.lastDay = request.to;
    harvest.logDays = request.logDays;
    harvest.recordDays = request.recordDays;
    harvest.queuePhotos = request.queuePhotos;
    harvest.announceEnd = request.announceEnd;
    return harvest;
}

void CollectionSession::beginHarvest(const CollectRequest& request, const CollectionPlan& plan)
{
    emit HarvestBegun(plan.startDay, request.asker);
    m_harvest->Start(harvestRequest(request, plan));
}

void CollectionSession::HarvestFrom(const QDate& day, const CollectRequest& request)
{
    CollectionPlan plan;
    plan.startDay = day;
    plan.newestRecorded = request.newestRecorded;
    if (!plan.newestRecorded.isValid()) {
        // The newest day the publisher can have is today somewhere on Earth.
        if (const std::optional<CollectionPlan> found =
                CollectionPlanner::TryPlan(QDate(), NewestDateOnEarth(), m_context.paths.store()))
            plan.newestRecorded = found->newestRecorded;
    }
    beginHarvest(request, plan);
}

void CollectionSession::StopCollecting()
{
    if (m_planner)
        m_planner->Cancel();
    if (m_harvest->isHarvesting())
        m_harvest->Stop();
}

void CollectionSession::onDayProcessed(const QDate& day, const QString& dateText,
                                       RecordOutcome outcome, const QString& detail,
                                       const DayTexts& written)
{
    Q_UNUSED(dateText);
    if (counting())
        m_tally.CountDay(outcome);
    emit DayRecorded(day, written, outcome, detail);
}

int CollectionSession::noProgressLimitMs() const
{
    return m_context.options().noProgressLimitMs;
}

bool CollectionSession::photoAttemptsMoved()
{
    const PhotoTally tally = m_downloads->Tally();
    qint64 nextInMs = 0;
    const int retries = m_downloads->FilesWaitingToRetry(nextInMs);
    const bool moved =
        tally.queued != m_attemptsSeen.queued || tally.fetched != m_attemptsSeen.fetched ||
        tally.substituted != m_attemptsSeen.substituted || tally.failed != m_attemptsSeen.failed ||
        tally.pending != m_attemptsSeen.pending || retries != m_retriesSeen;
    m_attemptsSeen = tally;
    m_retriesSeen = retries;
    return moved;
}

void CollectionSession::restartGuard()
{
    m_stallTimer->start();
    m_bytesSeen = m_downloads->BytesReceived();
    m_paceTimer->start();
}

void CollectionSession::WatchDownloads()
{
    photoAttemptsMoved();
    m_watching = true;
    m_stallTimer->setInterval(noProgressLimitMs());
    m_stallTimer->start();
    m_paceTimer->setInterval(qBound(1000, noProgressLimitMs() / 4, 10000));
    m_bytesSeen = m_downloads->BytesReceived();
    m_paceTimer->start();
}

void CollectionSession::notePhotoPace()
{
    if (m_watching && m_resumeWatch->Overdue()) {
        restartGuard();
        return;
    }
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
