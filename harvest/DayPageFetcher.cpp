#include "harvest/DayPageFetcher.h"

#include "base/ArchiveCalendar.h"
#include "base/FetchCause.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/ResumeWatch.h"
#include "harvest/PageSnapshot.h"
#include "harvest/PageStatus.h"
#include "harvest/RetryAfter.h"
#include "harvest/TGetPage.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

using namespace Qt::StringLiterals;

namespace {

// How often a page that cannot be read is loaded again before it is given up.
constexpr int MaxPageRetries = 3;
// A run loads one page at a time for its first days: a short catch-up asks for no page past
// the newest day, and a page that fails early stops the run before any later one was asked for.
constexpr int DaysBeforeLoadingAhead = 4;
// How often the time limits of the pages loaded ahead are looked at.
constexpr int AheadCheckMs = 250;
// Redirects followed within one load of a page; a publisher that sends it on again and again
// has lost it.
constexpr int MaxRedirects = 10;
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

DayPageFetcher::DayPageFetcher(PodContext& context, const HarvestOptions& options, QObject* parent)
    : QObject(parent), m_context(context), m_options(options)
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
        if (m_retryUrl.isValid() && m_run != RunState::Ended)
            Load(m_retryUrl);
    });
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &DayPageFetcher::PageLoadTimedOut);
    m_aheadTimer = new QTimer(this);
    m_aheadTimer->setInterval(AheadCheckMs);
    connect(m_aheadTimer, &QTimer::timeout, this, &DayPageFetcher::CheckAheadTimes);
    m_resumeWatch = new ResumeWatch(this);
    connect(m_resumeWatch, &ResumeWatch::Resumed, this, &DayPageFetcher::RestartPageLimits);
}

void DayPageFetcher::RestartPageLimits()
{
    if (m_loadTimer->isActive())
        m_loadTimer->start(m_context.options().pageTimeLimitMs);
    for (AheadPage& ahead : m_ahead) {
        if (ahead.state == AheadPage::State::Loading)
            ahead.clock.start();
    }
}

DayPageFetcher::~DayPageFetcher() = default;

QWebEnginePage* DayPageFetcher::page() const
{
    return m_page.get();
}

std::unique_ptr<TGetPage> DayPageFetcher::MakePage()
{
    auto page = std::make_unique<TGetPage>(m_profile, nullptr);
    TGetPage* raw = page.get();
    raw->setNavigationFilter([this, raw](const QUrl& url) { return PageMayNavigate(raw, url); });
    raw->setRedirectFilter([this, raw](const QUrl& url, int redirects) {
        return PageMayRedirect(raw, url, redirects);
    });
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

void DayPageFetcher::RenewPage()
{
    // The old page may be on the stack of its own signal: it goes once that has returned.
    ForgetPage(m_page.get());
    m_page.release()->deleteLater();
    m_page = MakePage();
    m_hand = HandPage::Idle;
    emit PageChanged(m_page.get());
}

void DayPageFetcher::PageRendererDied(TGetPage* page)
{
    const QString cause = m_context.MessageText(Msg::CauseRendererEnded);
    if (page == m_page.get()) {
        // Whatever the page was doing is lost: a failed load of its day, on a page made anew.
        const bool inRun = m_run == RunState::Running && !m_retryTimer->isActive();
        ++m_pageSerial;
        m_loadTimer->stop();
        m_loadAbandoned = false;
        RenewPage();
        if (!inRun)
            return;
        emit Activity();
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

QString DayPageFetcher::StoppedLoadCause(const QUrl& url) const
{
    if (m_overRedirected.contains(url))
        return m_context.MessageText(Msg::CauseTooManyRedirects).arg(MaxRedirects);
    return m_context.MessageText(m_sentFiles.contains(url) ? Msg::CauseSentFile
                                                           : Msg::CauseNoContent);
}

QUrl DayPageFetcher::WaitedFor() const
{
    return m_retryTimer->isActive() ? m_retryUrl : m_loadingUrl;
}

bool DayPageFetcher::Pausing() const
{
    return m_retryTimer->isActive() || BusyPauseLeftMs() > 0;
}

void DayPageFetcher::BeginRun(const QDate& lastDay, const QDate& upToDateDay)
{
    m_run = RunState::Running;
    m_lastDay = lastDay;
    m_upToDateDay = upToDateDay;
    m_daysRead = 0;
    m_pageRetries = 0;
    m_pageCause.clear();
    m_pageUnreachable = false;
    m_pageStopped = false;
    m_sentFiles.clear();
    m_overRedirected.clear();
    m_pageLimit = qMax(1, m_options.pagesInFlight);
    m_busyPauseMs = 0;
}

void DayPageFetcher::EndRun()
{
    // A page still being read, still loading or waiting to be loaded again is not told any
    // more, and neither is one that finishes loading after this; pages loaded ahead are dropped.
    m_run = RunState::Ended;
    ++m_pageSerial;
    m_retryTimer->stop();
    m_loadTimer->stop();
    m_hand = HandPage::Idle;
    m_pageRetries = 0;
    DropAheadPages();
}

void DayPageFetcher::StopLoad(TGetPage* page)
{
    // The browser tells of the stop later, maybe after the page's next load has begun: that
    // report is the fetcher's own stop, not one of the browser's.
    if (m_loadsInProgress.value(page))
        ++m_stopsAsked[page];
    page->triggerAction(QWebEnginePage::Stop);
}

void DayPageFetcher::StopLoading()
{
    StopLoad(m_page.get());
}

void DayPageFetcher::ForgetPage(const TGetPage* page)
{
    m_loadsInProgress.remove(page);
    m_stopsAsked.remove(page);
}

void DayPageFetcher::Load(const QUrl& url)
{
    m_loadingUrl = url;
    m_hand = HandPage::Loading;
    m_loadTimer->start(m_context.options().pageTimeLimitMs);
    m_page->load(url);
}

void DayPageFetcher::Unreadable(const QUrl& url, const QString& cause)
{
    m_pageCause = cause;
    m_pageUnreachable = false;
    m_pageStopped = false;
    RetryUnreadablePage(url);
}

void DayPageFetcher::DayRead()
{
    m_pageRetries = 0;
    ++m_daysRead;
}

bool DayPageFetcher::IsPublisherPage(const QUrl& url) const
{
    return IsPublisherPageUrlOverWeb(url.toString(), m_context.options().publisherHost);
}

bool DayPageFetcher::PageMayRedirect(TGetPage* page, const QUrl& url, int redirects)
{
    if (redirects > MaxRedirects) {
        // The load ends without a page, as one the browser stopped; the cause is told with it.
        m_overRedirected.insert(url);
        if (page == m_page.get())
            m_overRedirected.insert(m_loadingUrl);
        else if (const AheadPage* ahead = AheadOf(page))
            m_overRedirected.insert(ahead->url);
        return false;
    }
    if (IsPublisherRedirectTarget(url.toString(), m_context.options().publisherHost))
        return true;
    // Anywhere else is off the publisher's site.
    return PageMayNavigate(page, url);
}

bool DayPageFetcher::PageMayNavigate(TGetPage* page, const QUrl& url)
{
    if (IsPublisherPage(url))
        return true;
    if (AheadPage* ahead = AheadOf(page)) {
        // Told when the page's turn comes, as if it had been loaded then.
        ahead->state = AheadPage::State::Refused;
        ahead->refusedUrl = url;
        return false;
    }
    if (page != m_page.get())
        return false;
    // A refused load never starts, so its time limit does not run either. The refusal is told
    // from the event loop, not from inside the browser.
    m_loadTimer->stop();
    QMetaObject::invokeMethod(
        this, [this, url] { emit NavigationRefused(url); }, Qt::QueuedConnection);
    return false;
}

DayPageFetcher::AheadPage* DayPageFetcher::AheadOf(TGetPage* page)
{
    for (AheadPage& ahead : m_ahead) {
        if (ahead.page.get() == page)
            return &ahead;
    }
    return nullptr;
}

void DayPageFetcher::PageLoadingChanged(TGetPage* page, const QWebEngineLoadingInfo& info)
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
            // The end of a load the fetcher stopped itself (Stop, a time limit, pages dropped).
            --m_stopsAsked[page];
            if (page == m_page.get() && m_run != RunState::Running)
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
    if (page == m_page.get()) {
        const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                           info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        const bool loadEnded = info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
        if (loadEnded && m_hand == HandPage::Loading)
            m_hand = HandPage::Idle;
        HandPageLoadingChanged(info);
        if (ended && IsBusyStatus(HttpStatusOf(info)) && m_run != RunState::Ended)
            PublisherBusy(info.url());
        // The page in hand asks for nothing more while it is read: its place is free.
        if (loadEnded)
            LoadAhead();
        return;
    }
    AheadPageLoadingChanged(page, info);
}

void DayPageFetcher::HandPageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        ++m_pageSerial;
        m_loadAbandoned = false;
        if (m_hand == HandPage::Reading)
            m_hand = HandPage::Idle;
        // Links the user follows and redirects are timed like the program's own loads.
        m_loadingUrl = info.url();
        m_loadTimer->start(m_context.options().pageTimeLimitMs);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped by the user, by the end of the run or refused by the navigation filter:
        // nothing to read. Any other stop is the browser's: the load ended without a page.
        if (m_run != RunState::Running || m_loadAbandoned) {
            m_loadTimer->stop();
            m_loadAbandoned = false;
            return;
        }
        m_loadTimer->stop();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // The time limit goes on while a page of the run is read.
        if (m_run != RunState::Running)
            m_loadTimer->stop();
        break;
    }
    if (m_loadAbandoned) {
        // The end of a load that ran out of time, which was counted as unreadable already.
        m_loadAbandoned = false;
        return;
    }
    emit Activity();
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
            if (serial != m_pageSerial || m_run == RunState::Ended)
                return;
            m_pageUrl = url;
            m_pageCause = cause;
            m_pageStopped = stoppedByBrowser;
            m_pageUnreachable = unreachable;
            // Starting at the day after the newest recorded one, a missing page means nothing
            // new.
            if (!ok && httpStatus == 404 && m_daysRead == 0 && m_upToDateDay.isValid() &&
                DayOfPageUrl(url.toString()) == m_upToDateDay) {
                emit FirstPageMissing();
                return;
            }
            ReadLoadedPage(ok);
        },
        Qt::QueuedConnection);
}

void DayPageFetcher::AheadPageLoadingChanged(TGetPage* page, const QWebEngineLoadingInfo& info)
{
    AheadPage* ahead = AheadOf(page);
    if (!ahead || ahead->state != AheadPage::State::Loading)
        return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        ahead->started = true;
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && ahead->started) {
        // Only the fetcher stops a page loaded ahead, and it drops the page when it does: the
        // browser itself ended this load without a page. Its cause is told when its turn comes.
        ahead->stopped = true;
        ahead->state = AheadPage::State::Failed;
        emit Activity();
        LoadAhead();
        return;
    }
    const bool ended = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                       info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    if (!ended || !ahead->started)
        return;
    emit Activity();
    // A page loaded ahead is only read when its turn comes.
    const int httpStatus = HttpStatusOf(info);
    const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && httpStatus < 400;
    bool unreachable = false;
    ahead->cause = ok ? QString() : LoadFailureCause(info, &unreachable);
    ahead->finishedUrl = info.url();
    ahead->state = ok ? AheadPage::State::Loaded : AheadPage::State::Failed;
    if (IsBusyStatus(httpStatus))
        PublisherBusy(info.url());
    ahead->notPublished = httpStatus == 404;
    // A day without a page is told once every page ahead of it is in (loads end in any order,
    // and a later day's answer alone says nothing of the days before it).
    for (const AheadPage& earlier : m_ahead) {
        if (earlier.state == AheadPage::State::Loaded)
            continue;
        const QDate missing = DayOfPageUrl(earlier.url.toString());
        if (earlier.notPublished && missing.isValid())
            emit DayNotPublished(missing);
        break;
    }
    LoadAhead();
}

qint64 DayPageFetcher::BusyPauseLeftMs() const
{
    if (m_busyPauseMs <= 0 || !m_busyClock.isValid())
        return 0;
    return qMax<qint64>(0, m_busyPauseMs - m_busyClock.elapsed());
}

void DayPageFetcher::AskRetryAfter(const QUrl& url)
{
    if (m_askingRetryAfter)
        return;
    m_askingRetryAfter = true;
    const QString address = url.toString();
    const long timeoutMs = m_context.options().pageTimeLimitMs;
    // Asked on a thread of its own, so that a slow publisher never holds up the pages. The
    // thread of an earlier question has delivered its answer: joining it here is short.
    m_headerThread = std::jthread([this, address, timeoutMs](std::stop_token token) {
        const PageHead head = AskPageHead(
            address, [&token] { return token.stop_requested(); }, timeoutMs);
        if (token.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this, [this, head] { RetryAfterAnswered(head.status, head.retryAfter); },
            Qt::QueuedConnection);
    });
}

void DayPageFetcher::RetryAfterAnswered(long status, const QByteArray& retryAfter)
{
    m_askingRetryAfter = false;
    if (m_run == RunState::Ended || !IsBusyStatus(int(status)))
        return;
    const qint64 seconds =
        qMin(MaxRetryAfterSeconds, RetryAfterSeconds(retryAfter, QDateTime::currentDateTimeUtc()));
    const qint64 waitMs = seconds * 1000;
    if (waitMs <= BusyPauseLeftMs())
        return;
    m_busyPauseMs = waitMs;
    m_busyClock.start();
    // A reload already waiting waits as long as the publisher asked.
    if (m_retryTimer->isActive())
        m_retryTimer->start(int(waitMs));
}

void DayPageFetcher::PublisherBusy(const QUrl& url)
{
    m_pageLimit = qMax(1, m_pageLimit / 2);
    m_busyPauseMs = qMax<qint64>(m_options.pageRetryPauseMs, BusyPauseLeftMs());
    m_busyClock.start();
    AskRetryAfter(url);
    // Pages still on their way beyond the new limit are dropped; those already in are kept.
    while (PagesLoading() > m_pageLimit && m_ahead.back().state == AheadPage::State::Loading) {
        StopLoad(m_ahead.back().page.get());
        m_spare.push_back(std::move(m_ahead.back().page));
        m_ahead.pop_back();
    }
}

void DayPageFetcher::ReadLoadedPage(bool ok)
{
    const QUrl url = m_pageUrl;
    if (!ok) {
        RetryUnreadablePage(url);
        return;
    }
    const quint64 serial = m_pageSerial;
    QPointer<DayPageFetcher> self(this);
    m_hand = HandPage::Reading;
    m_page->readSnapshot([self, serial, url, asked = m_loadingUrl](const PageSnapshot& snapshot) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, serial, url, asked, snapshot] {
                // The browser may have moved on, or the user stopped, while the page was read.
                if (!self || serial != self->m_pageSerial || self->m_run == RunState::Ended)
                    return;
                self->m_loadTimer->stop();
                if (self->m_hand == HandPage::Reading)
                    self->m_hand = HandPage::Idle;
                emit self->PageRead(url, snapshot, asked);
            },
            Qt::QueuedConnection);
    });
}

QString DayPageFetcher::LoadFailureCause(const QWebEngineLoadingInfo& info, bool* unreachable) const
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

void DayPageFetcher::PageLoadTimedOut()
{
    if (m_resumeWatch->Overdue()) {
        // The time ran out while the program was held, not while the page could come.
        m_loadTimer->start(m_context.options().pageTimeLimitMs);
        RestartPageLimits();
        return;
    }
    // Whatever the browser still reports of this load is dropped; the page counts as one that
    // could not be read, so the bounded reloads apply.
    m_loadAbandoned = true;
    m_pageCause = m_context.MessageText(Msg::CauseTimedOut);
    m_pageUnreachable = false;
    m_pageStopped = false;
    ++m_pageSerial;
    if (m_hand == HandPage::Reading) {
        // A read that does not answer may have a renderer that never will: a new page.
        m_loadAbandoned = false;
        RenewPage();
    } else {
        StopLoad(m_page.get());
    }
    if (m_run != RunState::Ended)
        RetryUnreadablePage(m_loadingUrl);
}

void DayPageFetcher::RetryUnreadablePage(const QUrl& url)
{
    m_loadTimer->stop();
    if (m_hand == HandPage::Reading)
        m_hand = HandPage::Idle;
    if (url != m_retryUrl) {
        m_retryUrl = url;
        m_pageRetries = 0;
    }
    if (m_pageRetries >= MaxPageRetries) {
        // A refused download is told around the time its load stops, often just after: by
        // now it has been.
        if (m_pageStopped)
            m_pageCause = StoppedLoadCause(url);
        // The report says why when the browser said it.
        QString text;
        if (m_pageUnreachable) {
            text = m_context.MessageText(Msg::PublisherUnreachable).replace(u"%1"_s, m_pageCause) +
                   u"\r\n"_s + url.toString();
        } else {
            text = m_context.MessageText(Msg::PageNotReadable) + u"\r\n"_s + url.toString();
            if (!m_pageCause.isEmpty())
                text += u"\r\n"_s + m_context.MessageText(Msg::CauseHead) + m_pageCause;
        }
        emit PageGivenUp(url, text);
        return;
    }
    ++m_pageRetries;
    m_retryTimer->start(int(qMax<qint64>(m_options.pageRetryPauseMs, BusyPauseLeftMs())));
}

void DayPageFetcher::Follow(const QUrl& url)
{
    if (m_ahead.empty() || m_ahead.front().url != url) {
        // Not the day loaded ahead (or none was): the link is what counts.
        DropAheadPages();
        Load(url);
        LoadAhead();
        return;
    }
    AheadPage next = std::move(m_ahead.front());
    m_ahead.pop_front();
    m_spare.push_back(std::move(m_page));
    m_page = std::move(next.page);
    ++m_pageSerial;
    m_loadAbandoned = false;
    m_loadingUrl = next.url;
    m_hand = next.state == AheadPage::State::Loading ? HandPage::Loading : HandPage::Idle;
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
                if (serial != m_pageSerial || m_run == RunState::Ended)
                    return;
                m_pageUrl = url;
                ReadLoadedPage(true);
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
            this, [this, url = next.refusedUrl] { emit NavigationRefused(url); },
            Qt::QueuedConnection);
        break;
    }
    LoadAhead();
}

void DayPageFetcher::LoadAhead()
{
    if (m_run != RunState::Running || m_pageLimit <= 1 || m_daysRead < DaysBeforeLoadingAhead)
        return;
    if (BusyPauseLeftMs() > 0) {
        // The publisher asked for a pause: the check timer goes on after it.
        if (!m_aheadTimer->isActive())
            m_aheadTimer->start();
        return;
    }
    // The days after the one in hand, as the archive calendar gives them.
    QDate day = DayOfPageUrl((m_ahead.empty() ? m_loadingUrl : m_ahead.back().url).toString());
    if (!day.isValid())
        return;
    const QDate today = QDate::currentDate();
    // Only loads count against the limit: the page being read and the pages already in wait
    // without asking the publisher for anything. No more pages than the limit wait their turn.
    while (int(m_ahead.size()) < m_pageLimit && PagesLoading() < m_pageLimit) {
        const QDate next = NextHarvestDate(day, today);
        if (!next.isValid() || next <= day || (m_lastDay.isValid() && next > m_lastDay))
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

int DayPageFetcher::PagesLoading() const
{
    int loading = m_hand == HandPage::Loading ? 1 : 0;
    for (const AheadPage& ahead : m_ahead) {
        if (ahead.state == AheadPage::State::Loading && !ahead.answered)
            ++loading;
    }
    return loading;
}

void DayPageFetcher::PageAnswered(TGetPage* page)
{
    if (page == m_page.get()) {
        if (m_hand != HandPage::Loading || !m_loadsInProgress.value(page))
            return;
        m_hand = HandPage::Idle;
    } else if (AheadPage* ahead = AheadOf(page);
               ahead && ahead->state == AheadPage::State::Loading && ahead->started) {
        ahead->answered = true;
    } else {
        return;
    }
    LoadAhead();
}

void DayPageFetcher::DropAheadPages()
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

void DayPageFetcher::CheckAheadTimes()
{
    if (m_resumeWatch->Overdue())
        RestartPageLimits();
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
