#include "harvest/HarvestEngine.h"

#include "base/ArchiveCalendar.h"
#include "base/DateText.h"
#include "base/DurationText.h"
#include "base/FetchCause.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/ProcessLog.h"
#include "captions/DaySidecars.h"
#include "harvest/CollectionPlanner.h"
#include "harvest/DateTextReader.h"
#include "harvest/PageReader.h"
#include "harvest/RetryAfter.h"
#include "harvest/TGetPage.h"
#include "store/ArchiveDays.h"
#include "store/PhotoFileName.h"
#include "store/PodError.h"
#include "store/StoreError.h"
#include "store/StoredForm.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

using namespace Qt::StringLiterals;

// The harvest: reading each loaded day page into a row, a log line and a queued photo before
// following the page's next-day link.

namespace {

// How often a page that cannot be read is loaded again before the harvest gives up.
constexpr int MaxPageRetries = 3;
// A run loads one page at a time for its first days: a short catch-up asks for no page past
// the newest day, and a page that fails early stops the run before any later one was asked for.
constexpr int DaysBeforeLoadingAhead = 4;
// How often the time limits of the pages loaded ahead are looked at.
constexpr int AheadCheckMs = 250;
// The longest pause a busy publisher's Retry-After is granted; the photo workers' limit.
constexpr qint64 MaxRetryAfterSeconds = 600;

// The answers of a publisher that wants fewer requests.
bool IsBusyStatus(int status)
{
    return status == 429 || status == 503;
}

// The browser's network error numbers that say why a page did not come.
enum NetError {
    ErrTimedOut = -7,
    ErrConnectionClosed = -100,
    ErrConnectionReset = -101,
    ErrConnectionRefused = -102,
    ErrNameNotResolved = -105,
    ErrInternetDisconnected = -106,
    ErrAddressUnreachable = -109,
    ErrConnectionTimedOut = -118,
    ErrNameResolutionFailed = -137,
    ErrEmptyResponse = -324,
    ErrContentLengthMismatch = -354,
    ErrIncompleteChunkedEncoding = -355,
};

int HttpStatusOf(const QWebEngineLoadingInfo& info)
{
    return info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0;
}

} // namespace

HarvestEngine::HarvestEngine(PodContext& context, QObject* parent)
    : QObject(parent), pageRetryPauseMs(context.options().pageRetryPauseMs),
      pagesInFlight(context.options().pagesInFlight), m_context(context)
{
    m_profile = TGetPage::makeProfile(this);
    // A page answered with a file is no page: nothing is saved, and the load counts as failed.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                download->cancel();
                m_sentFiles.insert(download->url());
            });
    m_page = MakePage();

    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_retryUrl.isValid() && !m_runEnded)
            LoadPage(m_retryUrl);
    });
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &HarvestEngine::PageLoadTimedOut);
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    m_stallTimer->setInterval(context.options().noProgressLimitMs);
    connect(m_stallTimer, &QTimer::timeout, this, &HarvestEngine::NoProgress);
    // Whatever moves puts the no-progress limit back to its start.
    connect(this, &HarvestEngine::PageActivity, this, [this] {
        if (m_harvesting && !m_runEnded)
            m_stallTimer->start();
    });
    m_aheadTimer = new QTimer(this);
    m_aheadTimer->setInterval(AheadCheckMs);
    connect(m_aheadTimer, &QTimer::timeout, this, &HarvestEngine::CheckAheadTimes);
}

HarvestEngine::~HarvestEngine() = default;

std::unique_ptr<TGetPage> HarvestEngine::MakePage()
{
    auto page = std::make_unique<TGetPage>(m_profile, nullptr);
    TGetPage* raw = page.get();
    raw->setNavigationFilter([this, raw](const QUrl& url) { return PageMayNavigate(raw, url); });
    connect(raw, &QWebEnginePage::loadingChanged, this,
            [this, raw](const QWebEngineLoadingInfo& info) { PageLoadingChanged(raw, info); });
    // A new title comes from the document the publisher sent: its answer is in.
    connect(raw, &QWebEnginePage::titleChanged, this, [this, raw] { PageAnswered(raw); });
    // The harvest has no credentials: a page that asks for them is refused at once, and its
    // load ends with the publisher's 401, not with the browser asking again and again.
    connect(raw, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(raw, &QWebEnginePage::renderProcessTerminated, this,
            [this, raw](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    PageRendererDied(raw);
            });
    return page;
}

void HarvestEngine::RenewPage()
{
    // The old page may be on the stack of its own signal: it goes once that has returned.
    ForgetPage(m_page.get());
    m_page.release()->deleteLater();
    m_page = MakePage();
    m_reading = false;
    m_handLoading = false;
    emit PageChanged(m_page.get());
}

void HarvestEngine::PageRendererDied(TGetPage* page)
{
    const QString cause = m_context.MessageText(Msg::CauseRendererEnded);
    if (page == m_page.get()) {
        // Whatever the page was doing is lost: a failed load of its day, on a page made anew.
        const bool inRun = m_harvesting && !m_runEnded && !m_retryTimer->isActive();
        ++m_pageSerial;
        m_loadTimer->stop();
        m_loadAbandoned = false;
        RenewPage();
        if (!inRun)
            return;
        emit PageActivity();
        m_pageCause = cause;
        m_pageUnreachable = false;
        m_pageStopped = false;
        RetryUnreadablePage(m_loadingUrl);
        return;
    }
    if (AheadPage* ahead = AheadOf(page)) {
        ForgetPage(page);
        ahead->page.release()->deleteLater();
        ahead->page = MakePage();
        if (ahead->state == AheadPage::State::Loading || ahead->state == AheadPage::State::Loaded) {
            ahead->state = AheadPage::State::Failed;
            ahead->cause = cause;
        }
        return;
    }
    for (auto it = m_spare.begin(); it != m_spare.end(); ++it) {
        if (it->get() == page) {
            ForgetPage(page);
            it->release()->deleteLater();
            m_spare.erase(it);
            return;
        }
    }
}

QString HarvestEngine::StoppedLoadCause(const QUrl& url) const
{
    return m_context.MessageText(m_sentFiles.contains(url) ? Msg::CauseSentFile
                                                           : Msg::CauseNoContent);
}

QString HarvestEngine::WaitingFor() const
{
    if (!m_harvesting || m_runEnded)
        return QString();
    const QUrl url = m_retryTimer->isActive() ? m_retryUrl : m_loadingUrl;
    return m_context.MessageText(Msg::WaitingForPage).arg(url.toString());
}

void HarvestEngine::NoProgress()
{
    if (!m_harvesting || m_runEnded)
        return;
    if (m_retryTimer->isActive() || BusyPauseLeftMs() > 0) {
        // A pause the run takes on purpose (a busy publisher may ask for ten minutes) is no
        // standstill; the limit starts again after it.
        m_stallTimer->start();
        return;
    }
    const QString text =
        m_context.MessageText(Msg::NoProgress)
            .arg(DurationText(m_context, m_context.options().noProgressLimitMs), WaitingFor());
    if (m_request.logDays)
        AppendLogLine(m_context.LogPath,
                      text + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                      m_context.MessageText(Msg::LogNotCreated));
    // The day in hand is not had. The run ends before it is told, so that whoever shows it
    // (a box that waits for a click) does not hold the run up.
    const QUrl url = m_retryTimer->isActive() ? m_retryUrl : m_loadingUrl;
    Stop();
    emit PageGivenUp(url, text);
}

QWebEnginePage* HarvestEngine::page() const
{
    return m_page.get();
}

HarvestProgress HarvestEngine::progress() const
{
    // The run's last day is known when it was asked for one, or once the publisher has shown
    // its last day; counting to today would promise days an archive may never have.
    const QDate today = QDate::currentDate();
    QDate last = m_request.lastDay.isValid() ? qMin(m_request.lastDay, today) : QDate();
    if (m_archiveEnd.isValid())
        last = last.isValid() ? qMin(last, m_archiveEnd) : m_archiveEnd;
    HarvestProgress progress;
    progress.daysDone = m_daysInRun;
    const qint64 elapsed = m_runClock.isValid() ? m_runClock.elapsed() : -1;
    progress.msPerDay = EstimateMsPerDay(m_daysInRun, elapsed);
    if (last.isValid()) {
        progress.daysToGo = qMax(m_daysInRun, ArchiveDayCount(m_firstDay, last));
        progress.msLeft = EstimateMsLeft(m_daysInRun, progress.daysToGo, elapsed);
    }
    return progress;
}

void HarvestEngine::Start(const HarvestRequest& request)
{
    const QUrl url = request.firstPage;
    m_request = request;
    m_harvesting = true;
    m_runEnded = false;
    m_pageRetries = 0;
    m_daysInRun = 0;
    m_tally = HarvestTally();
    m_captionTally = CaptionTally();
    m_pageCause.clear();
    m_pageUnreachable = false;
    m_pageStopped = false;
    m_sentFiles.clear();
    m_readPages.clear();
    m_firstDay = DayOfPageUrl(url.toString());
    m_archiveEnd = QDate();
    m_runClock.start();
    // Starting at the day after the newest recorded one, a missing page means nothing new.
    // A store that cannot be read shows up when the first day is recorded.
    const std::optional<CollectionPlan> plan =
        CollectionPlanner::TryPlan(QDate(), NewestDateOnEarth(), m_context.paths.store());
    m_newestRecorded = plan && plan->startsAfterNewest && plan->startDay == m_firstDay
                           ? plan->newestRecorded
                           : QDate();
    m_pageLimit = qMax(1, pagesInFlight);
    m_busyPauseMs = 0;
    emit HarvestStarted();
    m_stallTimer->start(m_context.options().noProgressLimitMs);
    LoadPage(url);
}

void HarvestEngine::SetDayActions(bool logDays, bool recordDays, bool queuePhotos)
{
    m_request.logDays = logDays;
    m_request.recordDays = recordDays;
    m_request.queuePhotos = queuePhotos;
}

void HarvestEngine::StopLoad(TGetPage* page)
{
    // The browser tells of the stop later, maybe after the page's next load has begun: that
    // report is the harvest's own stop, not one of the browser's.
    if (m_loadsInProgress.value(page))
        ++m_stopsAsked[page];
    page->triggerAction(QWebEnginePage::Stop);
}

void HarvestEngine::ForgetPage(const TGetPage* page)
{
    m_loadsInProgress.remove(page);
    m_stopsAsked.remove(page);
}

void HarvestEngine::Stop()
{
    StopLoad(m_page.get());
    StopHarvest();
}

void HarvestEngine::LoadPage(const QUrl& url)
{
    m_loadingUrl = url;
    m_reading = false;
    m_handLoading = true;
    m_loadTimer->start(m_context.options().pageTimeLimitMs);
    m_page->load(url);
}

void HarvestEngine::StopHarvest()
{
    m_harvesting = false;
    // A page still being read, still loading or waiting to be loaded again is not followed any
    // more, and neither is one that finishes loading after this; pages loaded ahead are dropped.
    m_runEnded = true;
    ++m_pageSerial;
    m_retryTimer->stop();
    m_loadTimer->stop();
    m_stallTimer->stop();
    m_reading = false;
    m_handLoading = false;
    m_pageRetries = 0;
    DropAheadPages();
    emit StatusText(m_context.MessageText(Msg::Ready));
    emit HarvestStopped();
}

bool HarvestEngine::wbGetBeforeNavigate2(const QUrl& url)
{
    return IsPublisherPageUrl(url.toString(), m_context.options().publisherHost);
}

bool HarvestEngine::PageMayNavigate(TGetPage* page, const QUrl& url)
{
    if (wbGetBeforeNavigate2(url))
        return true;
    if (AheadPage* ahead = AheadOf(page)) {
        // Told when the page's turn comes, as if it had been loaded then.
        ahead->state = AheadPage::State::Refused;
        ahead->refusedUrl = url;
        return false;
    }
    if (page != m_page.get())
        return false;
    // A refused load never starts, so its time limit does not run either. During a run the
    // refusal ends the run; that is told from the event loop, not from inside the browser.
    m_loadTimer->stop();
    QMetaObject::invokeMethod(
        this, [this, url] { HarvestLeftTheSite(url); }, Qt::QueuedConnection);
    return false;
}

HarvestEngine::AheadPage* HarvestEngine::AheadOf(TGetPage* page)
{
    for (AheadPage& ahead : m_ahead) {
        if (ahead.page.get() == page)
            return &ahead;
    }
    return nullptr;
}

void HarvestEngine::PageLoadingChanged(TGetPage* page, const QWebEngineLoadingInfo& info)
{
    // A refresh the page asked for itself was refused: the page stays as it was read.
    if (page->isRefusedNavigationReport(info))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loadsInProgress[page] = true;
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_loadsInProgress[page] = false;
        if (m_stopsAsked.value(page) > 0) {
            // The end of a load the harvest stopped itself (Stop, a time limit, pages dropped).
            --m_stopsAsked[page];
            if (page == m_page.get() && (!m_harvesting || m_runEnded))
                m_loadTimer->stop();
            return;
        }
        break;
    default:
        // A load that ended otherwise was not stopped: no stop is told for it.
        m_loadsInProgress[page] = false;
        m_stopsAsked.remove(page);
        break;
    }
    const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                       info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    const int httpStatus =
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0;
    if (page == m_page.get()) {
        const bool loadEnded = info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
        if (loadEnded)
            m_handLoading = false;
        wbGetLoadingChanged(info);
        if (ended && IsBusyStatus(httpStatus) && !m_runEnded)
            PublisherBusy(info.url());
        // The page in hand asks for nothing more while it is read: its place is free.
        if (loadEnded)
            LoadAhead();
        return;
    }
    AheadPage* ahead = AheadOf(page);
    if (!ahead || ahead->state != AheadPage::State::Loading)
        return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        ahead->started = true;
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && ahead->started) {
        // Only the harvest stops a page loaded ahead, and it drops the page when it does: the
        // browser itself ended this load without a page. Its cause is told when its turn comes.
        ahead->stopped = true;
        ahead->state = AheadPage::State::Failed;
        emit PageActivity();
        LoadAhead();
        return;
    }
    if (!ended || !ahead->started)
        return;
    emit PageActivity();
    // A page loaded ahead is only read when its turn comes.
    const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && httpStatus < 400;
    bool unreachable = false;
    ahead->cause = ok ? QString() : LoadFailureCause(info, &unreachable);
    ahead->finishedUrl = info.url();
    ahead->state = ok ? AheadPage::State::Loaded : AheadPage::State::Failed;
    if (IsBusyStatus(httpStatus))
        PublisherBusy(info.url());
    ahead->notPublished = httpStatus == 404;
    // The publisher has no page for a day yet: the day before it ends the run, once every page
    // ahead of it is in (loads end in any order, and a later day's answer alone says nothing
    // of the days before it).
    for (const AheadPage& earlier : m_ahead) {
        if (earlier.state == AheadPage::State::Loaded)
            continue;
        const QDate missing = DayOfPageUrl(earlier.url.toString());
        if (earlier.notPublished && missing.isValid() &&
            (!m_archiveEnd.isValid() || missing.addDays(-1) < m_archiveEnd)) {
            m_archiveEnd = missing.addDays(-1);
            emit ProgressChanged(progress());
        }
        break;
    }
    LoadAhead();
}

qint64 HarvestEngine::BusyPauseLeftMs() const
{
    if (m_busyPauseMs <= 0 || !m_busyClock.isValid())
        return 0;
    return qMax<qint64>(0, m_busyPauseMs - m_busyClock.elapsed());
}

void HarvestEngine::AskRetryAfter(const QUrl& url)
{
    if (m_askingRetryAfter)
        return;
    if (!m_headerAsker)
        m_headerAsker = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_context.options().pageTimeLimitMs);
    m_askingRetryAfter = true;
    QNetworkReply* reply = m_headerAsker->head(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_askingRetryAfter = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_runEnded || !IsBusyStatus(status))
            return;
        const qint64 seconds =
            qMin(MaxRetryAfterSeconds, RetryAfterSeconds(reply->rawHeader("Retry-After"),
                                                         QDateTime::currentDateTimeUtc()));
        const qint64 waitMs = seconds * 1000;
        if (waitMs <= BusyPauseLeftMs())
            return;
        m_busyPauseMs = waitMs;
        m_busyClock.start();
        // A reload already waiting waits as long as the publisher asked.
        if (m_retryTimer->isActive())
            m_retryTimer->start(int(waitMs));
    });
}

void HarvestEngine::PublisherBusy(const QUrl& url)
{
    m_pageLimit = qMax(1, m_pageLimit / 2);
    m_busyPauseMs = qMax<qint64>(pageRetryPauseMs, BusyPauseLeftMs());
    m_busyClock.start();
    AskRetryAfter(url);
    // Pages still on their way beyond the new limit are dropped; those already in are kept.
    while (PagesLoading() > m_pageLimit && m_ahead.back().state == AheadPage::State::Loading) {
        StopLoad(m_ahead.back().page.get());
        m_spare.push_back(std::move(m_ahead.back().page));
        m_ahead.pop_back();
    }
}

void HarvestEngine::wbGetLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        ++m_pageSerial;
        m_loadAbandoned = false;
        m_reading = false;
        // Links the user follows and redirects are timed like the program's own loads.
        m_loadingUrl = info.url();
        m_loadTimer->start(m_context.options().pageTimeLimitMs);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped by the user, by the end of the run or refused by the navigation filter:
        // nothing to read. Any other stop is the browser's: the load ended without a page.
        if (!m_harvesting || m_runEnded || m_loadAbandoned) {
            m_loadTimer->stop();
            m_loadAbandoned = false;
            return;
        }
        m_loadTimer->stop();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // The time limit goes on while a page of the run is read.
        if (!m_harvesting || m_runEnded)
            m_loadTimer->stop();
        break;
    }
    if (m_loadAbandoned) {
        // The end of a load that ran out of time, which was counted as unreadable already.
        m_loadAbandoned = false;
        return;
    }
    emit PageActivity();
    const bool stoppedByBrowser = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
    // The page is handled from the event loop, so that whatever it raises reaches the
    // application's error handler rather than the browser engine's call stack. An error status
    // is a page that could not be loaded, whatever the publisher sent with it.
    const int httpStatus = HttpStatusOf(info);
    const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                    (httpStatus == 0 || httpStatus < 400);
    if (!ok)
        m_loadTimer->stop();
    bool unreachable = false;
    const QString cause = ok || stoppedByBrowser ? QString() : LoadFailureCause(info, &unreachable);
    const quint64 serial = m_pageSerial;
    QMetaObject::invokeMethod(
        this,
        [this, ok, serial, httpStatus, cause, unreachable, stoppedByBrowser, url = info.url()] {
            if (serial != m_pageSerial || m_runEnded)
                return;
            m_pageUrl = url;
            m_pageCause = cause;
            m_pageStopped = stoppedByBrowser;
            m_pageUnreachable = unreachable;
            if (!ok && EndsUpToDate(url, httpStatus))
                return;
            wbGetDocumentComplete(ok);
        },
        Qt::QueuedConnection);
}

void HarvestEngine::wbGetDocumentComplete(bool ok)
{
    const QUrl url = m_pageUrl;
    if (!ok) {
        RetryUnreadablePage(url);
        return;
    }
    const quint64 serial = m_pageSerial;
    QPointer<HarvestEngine> self(this);
    m_reading = true;
    m_page->readSnapshot([self, serial, url](const PageSnapshot& snapshot) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, serial, url, snapshot] {
                // The browser may have moved on, or the user stopped, while the page was read.
                if (self && serial == self->m_pageSerial && !self->m_runEnded)
                    self->RecordPage(url, snapshot);
            },
            Qt::QueuedConnection);
    });
}

QString HarvestEngine::LoadFailureCause(const QWebEngineLoadingInfo& info, bool* unreachable) const
{
    *unreachable = false;
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return m_context.MessageText(Msg::FailHttpStatus)
            .replace(u"%1"_s, HttpStatusWithReason(info.errorCode()));
    switch (-qAbs(info.errorCode())) {
    case ErrNameNotResolved:
    case ErrNameResolutionFailed:
        *unreachable = true;
        return m_context.MessageText(Msg::CauseHostNotFound);
    case ErrConnectionRefused:
        *unreachable = true;
        return m_context.MessageText(Msg::CauseConnectionRefused);
    case ErrConnectionTimedOut:
        *unreachable = true;
        return m_context.MessageText(Msg::CauseTimedOut);
    case ErrTimedOut:
        return m_context.MessageText(Msg::CauseTimedOut);
    case ErrAddressUnreachable:
    case ErrInternetDisconnected:
        *unreachable = true;
        break;
    case ErrConnectionClosed:
    case ErrConnectionReset:
    case ErrEmptyResponse:
    case ErrContentLengthMismatch:
    case ErrIncompleteChunkedEncoding:
        return m_context.MessageText(Msg::FailCutShort);
    default:
        if (info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain)
            return QString();
        break;
    }
    const QString text = m_context.MessageText(Msg::FailNetwork);
    return info.errorString().isEmpty() ? text : text + u" ("_s + info.errorString() + u')';
}

bool HarvestEngine::EndsUpToDate(const QUrl& url, int httpStatus)
{
    if (httpStatus != 404 || m_daysInRun > 0 || !m_newestRecorded.isValid() ||
        DayOfPageUrl(url.toString()) != m_firstDay)
        return false;
    const QDate newest = m_newestRecorded;
    const bool announce = m_request.announceEnd;
    StopHarvest();
    if (announce)
        emit UpToDate(newest);
    return true;
}

void HarvestEngine::PageLoadTimedOut()
{
    // Whatever the browser still reports of this load is dropped; the page counts as one that
    // could not be read, so the bounded reloads apply.
    m_loadAbandoned = true;
    m_pageCause = m_context.MessageText(Msg::CauseTimedOut);
    m_pageUnreachable = false;
    m_pageStopped = false;
    ++m_pageSerial;
    if (m_reading) {
        // A read that does not answer may have a renderer that never will: a new page.
        m_loadAbandoned = false;
        RenewPage();
    } else {
        StopLoad(m_page.get());
    }
    if (!m_runEnded)
        RetryUnreadablePage(m_loadingUrl);
}

void HarvestEngine::HarvestLeftTheSite(const QUrl& url)
{
    if (!m_harvesting)
        return;
    emit HarvestLeftSite(url, m_context.MessageText(Msg::PageOffSite) + u"\r\n"_s + url.toString());
    StopHarvest();
}

bool HarvestEngine::EndsOnLinkBack(const QUrl& url, const QDate& day, const QUrl& next)
{
    // The days are the ones the addresses name; a page whose address names none counts as the
    // day it was recorded under.
    const QDate urlDay = DayOfPageUrl(url.toString());
    const QDate from = urlDay.isValid() ? urlDay : day;
    const QDate to = DayOfPageUrl(next.toString());
    if (!(to.isValid() && to <= from) && !m_readPages.contains(next))
        return false;
    // Followed, such a link would walk the same days (and fetch their photos) again and again.
    const QString text = to.isValid()
                             ? m_context.MessageText(Msg::PageLinksBack)
                                   .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                             : m_context.MessageText(Msg::PageLinksBackTo)
                                   .arg(from.toString(Qt::ISODate), next.toString());
    if (m_request.logDays)
        AppendLogLine(m_context.LogPath,
                      text + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                      m_context.MessageText(Msg::LogNotCreated));
    emit HarvestLeftSite(next, text);
    StopHarvest();
    return true;
}

void HarvestEngine::RetryUnreadablePage(const QUrl& url)
{
    m_loadTimer->stop();
    m_reading = false;
    if (url != m_retryUrl) {
        m_retryUrl = url;
        m_pageRetries = 0;
    }
    if (m_pageRetries >= MaxPageRetries) {
        // A refused download is told around the time its load stops, often just after: by
        // now it has been.
        if (m_pageStopped)
            m_pageCause = StoppedLoadCause(url);
        // The report, and the log, say why when the browser said it.
        QString text;
        if (m_pageUnreachable) {
            text = m_context.MessageText(Msg::PublisherUnreachable).replace(u"%1"_s, m_pageCause) +
                   u"\r\n"_s + url.toString();
        } else {
            text = m_context.MessageText(Msg::PageNotReadable) + u"\r\n"_s + url.toString();
            if (!m_pageCause.isEmpty())
                text += u"\r\n"_s + m_context.MessageText(Msg::CauseHead) + m_pageCause;
        }
        if (m_request.logDays) {
            QString line = text;
            line.replace(u"\r\n"_s, u" "_s);
            AppendLogLine(m_context.LogPath,
                          line + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                          m_context.MessageText(Msg::LogNotCreated));
        }
        emit PageGivenUp(url, text);
        StopHarvest();
        return;
    }
    ++m_pageRetries;
    m_retryTimer->start(int(qMax<qint64>(pageRetryPauseMs, BusyPauseLeftMs())));
}

void HarvestEngine::RecordPage(const QUrl& url, const PageSnapshot& snapshot)
{
    m_loadTimer->stop();
    m_reading = false;
    emit PageActivity();
    const std::optional<DayPageTexts> page = ReadDayPageTexts(snapshot);
    const QDate claimed = page ? ReadDateText(page->dateText) : QDate();
    const QDate today = QDate::currentDate();
    const QDate newestPossible = NewestDateOnEarth();
    const RecordedDay recorded =
        claimed.isValid() ? DayToRecord(claimed, DayOfPageUrl(url.toString()), newestPossible)
                          : RecordedDay();
    if (!recorded.day.isValid()) {
        // Said as precisely as the page allows: too large to read, no day in it, or a date the
        // computer's clock rules out.
        if (snapshot.tooLarge)
            m_pageCause = m_context.MessageText(Msg::CausePageTooLarge)
                              .arg(PageSnapshot::MaxSnapshotChars >> 20);
        else if (!page)
            m_pageCause = m_context.MessageText(Msg::CauseNotADayPage);
        else if (claimed.isValid())
            m_pageCause =
                m_context.MessageText(Msg::CauseDatedBeforeItsDay)
                    .arg(claimed.toString(Qt::ISODate), newestPossible.toString(Qt::ISODate));
        else
            m_pageCause = m_context.MessageText(Msg::CauseNoDate).arg(page->dateText.left(80));
        m_pageUnreachable = false;
        m_pageStopped = false;
        RetryUnreadablePage(url);
        return;
    }
    const QDate day = recorded.day;
    m_pageRetries = 0;
    ++m_daysInRun;
    m_readPages.insert(url);
    const DayTexts row = StoredDayTexts(*page);

    // Show the day and propose the next one.
    emit StatusText(m_context.MessageText(Msg::Collecting) + FullDateText(QLocale(), day));
    emit NextDayProposed(NextHarvestDate(day, today));

    // Record.
    RecordOutcome outcome = RecordOutcome::roRecorded;
    QString detail;
    bool stopped = false;
    if (m_request.recordDays) {
        WriteConnection.setPath(m_context.paths.store());
        WriteConnection.open();
        try {
            InsertDay(WriteConnection, row, day);
        } catch (const StoreProviderError& e) {
            WriteConnection.close();
            if (IsDateRecorded(day, m_context.paths.store())) {
                outcome = RecordOutcome::roAlreadyRecorded;
                detail = m_context.MessageText(Msg::DayAlreadyRecorded);
            } else {
                outcome = RecordOutcome::roFailed;
                detail = m_context.MessageText(Msg::RecordRefused);
                emit StoreFailed(day, m_context.MessageText(Msg::DatabaseErrorCaption),
                                 m_context.MessageText(Msg::RecordRefusedBox) + u"\r\n"_s +
                                     e.message());
            }
        } catch (const std::exception& e) {
            WriteConnection.close();
            outcome = RecordOutcome::roFailed;
            detail = m_context.MessageText(Msg::RecordNotWritten);
            emit StoreFailed(day, m_context.MessageText(Msg::ErrorCaption),
                             m_context.MessageText(Msg::RecordNotWrittenBox) + u"\r\n"_s +
                                 ErrorText(e));
            StopHarvest();
            stopped = true;
        }
        WriteConnection.close();
    }

    if (m_request.logDays)
        m_context.WriteLog(row.Date, detail, outcome);
    if (recorded.noted)
        NoteClaimedDate(day, row.Date);
    if (const QString cut = OverlongTexts(*page); !cut.isEmpty()) {
        // Texts no day has: what was kept and what the page gave go to the log.
        const QString note = day.toString(Qt::ISODate) + u' ' +
                             m_context.MessageText(Msg::TextsCutAtRecording)
                                 .arg(QString::number(MaxDayTextChars), cut);
        if (m_request.logDays)
            AppendLogLine(m_context.LogPath,
                          note + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                          m_context.MessageText(Msg::LogNotCreated));
        emit PageDateNote(day, note);
    }
    switch (outcome) {
    case RecordOutcome::roRecorded:
        ++m_tally.recorded;
        break;
    case RecordOutcome::roAlreadyRecorded:
        ++m_tally.already;
        break;
    case RecordOutcome::roFailed:
        ++m_tally.failed;
        break;
    }
    // A page without a next-day link is the publisher's last day: the run's end is known.
    const QString next = NextDayLink(snapshot);
    if (next.isEmpty())
        m_archiveEnd = day;
    else if (m_archiveEnd.isValid() && day >= m_archiveEnd)
        m_archiveEnd = QDate(); // a page said to be missing was published after all
    emit DayProcessed(day, page->dateText, outcome, detail);
    emit ProgressChanged(progress());
    if (stopped)
        return;
    if (m_request.recordDays && outcome != RecordOutcome::roFailed)
        WriteCaptions(day,
                      outcome == RecordOutcome::roRecorded ? std::optional(row) : std::nullopt);

    // Queue the photo; a name that could point outside the photo folders is not fetched. A day
    // recorded before keeps the files it has on disk: only a file missing or empty is fetched.
    if (m_request.queuePhotos && IsPlainPhotoFileName(row.Photo)) {
        if (outcome == RecordOutcome::roRecorded) {
            emit PhotoFound(row.Photo);
        } else if (outcome == RecordOutcome::roAlreadyRecorded) {
            for (const bool large : {false, true}) {
                const QFileInfo file(
                    (large ? m_context.paths.largePhotos() : m_context.paths.normalPhotos()) +
                    row.Photo);
                if (!file.isFile() || file.size() == 0)
                    emit PhotoFileMissing(row.Photo, large);
            }
        }
    }

    // An unattended run may end before the archive does.
    if (m_request.lastDay.isValid() && day >= m_request.lastDay) {
        StopHarvest();
        return;
    }

    // Follow the next-day link, or end at the archive's last day.
    if (!next.isEmpty()) {
        if (!EndsOnLinkBack(url, day, QUrl(next)))
            FollowLink(QUrl(next));
        return;
    }
    // A quiet run ends without telling.
    const bool announce = m_request.announceEnd;
    StopHarvest();
    if (announce)
        emit ArchiveEndReached();
}

void HarvestEngine::FollowLink(const QUrl& url)
{
    if (m_ahead.empty() || m_ahead.front().url != url) {
        // Not the day loaded ahead (or none was): the link is what counts.
        DropAheadPages();
        LoadPage(url);
        LoadAhead();
        return;
    }
    AheadPage next = std::move(m_ahead.front());
    m_ahead.pop_front();
    m_spare.push_back(std::move(m_page));
    m_page = std::move(next.page);
    ++m_pageSerial;
    m_loadAbandoned = false;
    m_reading = false;
    m_loadingUrl = next.url;
    m_handLoading = next.state == AheadPage::State::Loading;
    emit PageChanged(m_page.get());
    switch (next.state) {
    case AheadPage::State::Loading:
        // Still on its way: the rest of its time limit runs as the day's own.
        m_loadTimer->start(
            int(qMax<qint64>(0, m_context.options().pageTimeLimitMs - next.clock.elapsed())));
        break;
    case AheadPage::State::Loaded: {
        // Its read has the day's time limit.
        m_loadTimer->start(m_context.options().pageTimeLimitMs);
        const quint64 serial = m_pageSerial;
        QMetaObject::invokeMethod(
            this,
            [this, serial, url = next.finishedUrl] {
                if (serial != m_pageSerial || m_runEnded)
                    return;
                m_pageUrl = url;
                wbGetDocumentComplete(true);
            },
            Qt::QueuedConnection);
        break;
    }
    case AheadPage::State::Failed:
        m_pageCause = next.cause;
        m_pageStopped = next.stopped;
        m_pageUnreachable = false;
        RetryUnreadablePage(next.url);
        break;
    case AheadPage::State::Refused:
        QMetaObject::invokeMethod(
            this, [this, url = next.refusedUrl] { HarvestLeftTheSite(url); }, Qt::QueuedConnection);
        break;
    }
    LoadAhead();
}

void HarvestEngine::LoadAhead()
{
    if (m_runEnded || !m_harvesting || m_pageLimit <= 1 || m_daysInRun < DaysBeforeLoadingAhead)
        return;
    if (BusyPauseLeftMs() > 0) {
        // The publisher asked for a pause: the check timer goes on after it.
        if (!m_aheadTimer->isActive())
            m_aheadTimer->start();
        return;
    }
    // The days after the one being harvested, as the archive calendar gives them.
    QDate day = DayOfPageUrl((m_ahead.empty() ? m_loadingUrl : m_ahead.back().url).toString());
    if (!day.isValid())
        return;
    const QDate today = QDate::currentDate();
    // Only loads count against the limit: the page being read and the pages already in wait
    // without asking the publisher for anything. No more pages than the limit wait their turn.
    while (int(m_ahead.size()) < m_pageLimit && PagesLoading() < m_pageLimit) {
        const QDate next = NextHarvestDate(day, today);
        if (!next.isValid() || next <= day ||
            (m_request.lastDay.isValid() && next > m_request.lastDay))
            break;
        AheadPage ahead;
        if (m_spare.empty()) {
            ahead.page = MakePage();
        } else {
            ahead.page = std::move(m_spare.back());
            m_spare.pop_back();
        }
        ahead.url = QUrl(DayPageUrl(next, m_context.options().publisherHost));
        ahead.clock.start();
        m_ahead.push_back(std::move(ahead));
        m_ahead.back().page->load(m_ahead.back().url);
        day = next;
    }
    if (!m_ahead.empty() && !m_aheadTimer->isActive())
        m_aheadTimer->start();
}

int HarvestEngine::PagesLoading() const
{
    int loading = m_handLoading ? 1 : 0;
    for (const AheadPage& ahead : m_ahead) {
        if (ahead.state == AheadPage::State::Loading && !ahead.answered)
            ++loading;
    }
    return loading;
}

void HarvestEngine::PageAnswered(TGetPage* page)
{
    if (page == m_page.get()) {
        if (!m_handLoading || !m_loadsInProgress.value(page))
            return;
        m_handLoading = false;
    } else if (AheadPage* ahead = AheadOf(page);
               ahead && ahead->state == AheadPage::State::Loading && ahead->started) {
        ahead->answered = true;
    } else {
        return;
    }
    LoadAhead();
}

void HarvestEngine::DropAheadPages()
{
    m_aheadTimer->stop();
    while (!m_ahead.empty()) {
        AheadPage& ahead = m_ahead.back();
        ahead.state = AheadPage::State::Failed;
        StopLoad(ahead.page.get());
        m_spare.push_back(std::move(ahead.page));
        m_ahead.pop_back();
    }
}

void HarvestEngine::CheckAheadTimes()
{
    const int limit = m_context.options().pageTimeLimitMs;
    for (AheadPage& ahead : m_ahead) {
        if (ahead.state == AheadPage::State::Loading && ahead.clock.elapsed() >= limit) {
            // Counted as a page that could not be read, when its turn comes.
            ahead.state = AheadPage::State::Failed;
            ahead.cause = m_context.MessageText(Msg::CauseTimedOut);
            StopLoad(ahead.page.get());
        }
    }
    const bool pausing = BusyPauseLeftMs() > 0;
    if (!pausing)
        LoadAhead();
    if (m_ahead.empty() && !pausing)
        m_aheadTimer->stop();
}

void HarvestEngine::NoteClaimedDate(const QDate& day, const QString& claimedText)
{
    const QString note = claimedText + u' ' + m_context.MessageText(Msg::PageDateMismatch) +
                         day.toString(Qt::ISODate);
    if (m_request.logDays)
        AppendLogLine(m_context.LogPath,
                      note + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                      m_context.MessageText(Msg::LogNotCreated));
    emit PageDateNote(day, note);
}

void HarvestEngine::WriteCaptions(const QDate& day, const std::optional<DayTexts>& recorded)
{
    if (!m_context.options().writeCaptions)
        return;
    std::optional<DayTexts> row = recorded;
    if (!row) {
        try {
            row = ReadRecordedDay(day, m_context.paths.store());
        } catch (const std::exception&) {
            return; // the store's trouble shows with the next day's row
        }
        if (!row)
            return;
    }
    const CaptionTally written =
        WriteDaySidecars(m_context.paths, day, *row, m_context.options().publisherHost);
    const QStringList newCauses = m_captionTally.Add(written);
    for (const QString& cause : newCauses) {
        const QString file = written.causeFiles.value(written.causes.indexOf(cause));
        if (m_request.logDays) {
            try {
                AppendLogLine(m_context.LogPath,
                              LogTimeStamp(QDateTime::currentDateTime()) + u' ' +
                                  m_context.MessageText(Msg::CaptionNotWrittenLog).arg(file, cause),
                              m_context.MessageText(Msg::LogNotCreated));
            } catch (const std::exception&) {
                // The day's own log line has met the same trouble and said so.
            }
        }
        emit CaptionNotWritten(file, cause);
    }
}
