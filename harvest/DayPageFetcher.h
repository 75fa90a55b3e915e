#pragma once

#include "harvest/HarvestOptions.h"
#include "harvest/PageSnapshot.h"
#include "harvest/RunState.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

class PodContext;
class QTimer;
class ResumeWatch;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class TGetPage;

// Fetches a harvest's day pages: loads each in a browser page of its own, reads the document
// into a snapshot, and tells what came of it. A page that cannot be loaded or read is loaded
// again after a pause, at most three times, and then given up. Only the publisher's pages are
// loaded: a navigation anywhere else is refused and told. A page the publisher redirects is
// followed to its target, at most ten times, over http or https and on the publisher's host
// only; the target is read as the page asked for.
//
// Once a run has read a few days, the pages of the next archive days are loaded ahead in pages
// of their own (up to pagesInFlight asked for at once, and as many waiting their turn). They are
// only a head start: the run follows each next-day link in turn, and a page loaded ahead for it
// is handed in as if it had been loaded then. A publisher that says it is busy (429 or 503) gets
// fewer pages at once for the rest of the run, and a pause as long as its Retry-After asks for.
//
// It builds no widget and shows no box; it reports with signals.
class DayPageFetcher : public QObject
{
    Q_OBJECT
public:
    DayPageFetcher(PodContext& context, const HarvestOptions& options, QObject* parent = nullptr);
    ~DayPageFetcher() override;

    // The browser page of the day in hand (it changes as the run moves on).
    QWebEnginePage* page() const;

    const HarvestOptions& options() const { return m_options; }
    // The pause counts from the next reload, the pages at once from the next run.
    void SetOptions(const HarvestOptions& options) { m_options = options; }
    // The pages a run loads at once now: pagesInFlight, halved whenever the publisher says it
    // is busy (429 or 503) for the rest of the run.
    int pageLimit() const { return m_pageLimit; }
    // The page given up last failed because the publisher could not be reached at all.
    bool PageUnreachable() const { return m_pageUnreachable; }
    // The page the run waits for: the one to be loaded again after the pause, else the one in
    // hand.
    QUrl WaitedFor() const;
    // The run pauses on purpose: before a page is loaded again, or while a busy publisher asked
    // for a pause. Such a pause is no standstill.
    bool Pausing() const;

    // A run begins: no page ahead past `lastDay` (invalid: no limit). When `upToDateDay` is
    // valid, a 404 for its page before any day is read means that nothing newer is published.
    void BeginRun(const QDate& lastDay, const QDate& upToDateDay);
    // The run has ended: nothing more is read or told until the next run; pages ahead are
    // dropped.
    void EndRun();
    // Loads `url` in the page in hand.
    void Load(const QUrl& url);
    // Follows a next-day link: the page loaded ahead for it when there is one, else a new load.
    void Follow(const QUrl& url);
    // Stops the load of the page in hand.
    void StopLoading();
    // The page at `url` was read but holds no day (`cause` says why): it is loaded again after
    // the pause, or given up.
    void Unreadable(const QUrl& url, const QString& cause);
    // The page in hand was read into a day: its reloads are counted anew, and once a few days
    // are read the pages after it are loaded ahead.
    void DayRead();

signals:
    // The page at `url` has loaded and was read into `snapshot`; `asked` is the address that
    // was loaded, which the publisher redirected when it is not `url`.
    void PageRead(const QUrl& url, const PageSnapshot& snapshot, const QUrl& asked);
    // The page at `url` could not be loaded or read after its reloads; `text` says why, in the
    // user's language.
    void PageGivenUp(const QUrl& url, const QString& text);
    // A page was to go to `url`, off the publisher's site; the load was refused.
    void NavigationRefused(const QUrl& url);
    // The publisher has no page for the run's first day (the up-to-date day): nothing newer is
    // published yet.
    void FirstPageMissing();
    // The publisher answered 404 for `day`, loaded ahead, and every page before it is in.
    void DayNotPublished(const QDate& day);
    // Something moved: a page finished loading or failed.
    void Activity();
    // page() is another browser page now.
    void PageChanged(QWebEnginePage* page);

private:
    // A page loaded ahead of the day in hand.
    struct AheadPage
    {
        std::unique_ptr<TGetPage> page;
        QUrl url;         // the address asked for
        QUrl finishedUrl; // the address the load ended on
        QElapsedTimer clock;
        bool started = false;  // the browser has begun this load (earlier loads' ends are not it)
        bool stopped = false;  // the browser ended the load without a page
        bool answered = false; // the publisher's answer is in; the browser is still at it
        enum class State { Loading, Loaded, Failed, Refused } state = State::Loading;
        QUrl refusedUrl;
        QString cause;             // why it failed, as the user reads it
        bool notPublished = false; // the publisher answered 404: no page for that day yet
    };
    // What the page in hand is doing.
    enum class HandPage {
        Idle,    // nothing of the run's: loaded, failed, answered or stopped
        Loading, // loading its day; the publisher has yet to answer
        Reading, // loaded, its document being read
    };

    std::unique_ptr<TGetPage> MakePage();
    // True when a page may load `url`: the publisher's own pages only.
    bool IsPublisherPage(const QUrl& url) const;
    bool PageMayNavigate(TGetPage* page, const QUrl& url);
    // The publisher answered a page's load with a redirect to `url`, the `redirects`th of it.
    bool PageMayRedirect(TGetPage* page, const QUrl& url, int redirects);
    // Stops a page's load; the browser's report of that stop is then known as the fetcher's.
    void StopLoad(TGetPage* page);
    // Forgets what is known of a page that is about to go.
    void ForgetPage(const TGetPage* page);
    // Puts a new page in place of the one in hand (whose renderer died or hangs).
    void RenewPage();
    void PageRendererDied(TGetPage* page);
    // Why the browser ended a page's load without a page: a file it was sent, or nothing.
    QString StoppedLoadCause(const QUrl& url) const;
    void PageLoadingChanged(TGetPage* page, const QWebEngineLoadingInfo& info);
    // The load of the page in hand started, ended or failed.
    void HandPageLoadingChanged(const QWebEngineLoadingInfo& info);
    // A page loaded ahead started, ended or failed.
    void AheadPageLoadingChanged(TGetPage* page, const QWebEngineLoadingInfo& info);
    // The page in hand has finished loading (`ok`: with a page): its document is read, or the
    // page is loaded again.
    void ReadLoadedPage(bool ok);
    void PageLoadTimedOut();
    // The program was held (stopped, and continued): the time limits of the pages start again.
    void RestartPageLimits();
    void RetryUnreadablePage(const QUrl& url);
    // Why a load failed, in the user's language; "" when the browser gave no reason.
    QString LoadFailureCause(const QWebEngineLoadingInfo& info, bool* unreachable) const;
    AheadPage* AheadOf(TGetPage* page);
    // Notes a 429 or 503 for `url`: fewer pages at once from now on, and a pause before the
    // next load, as long as the publisher's Retry-After asks for.
    void PublisherBusy(const QUrl& url);
    // The browser does not show a page's headers: one light request asks for the Retry-After.
    void AskRetryAfter(const QUrl& url);
    void RetryAfterAnswered(long status, const QByteArray& retryAfter);
    // What is left of the publisher's pause, in milliseconds (0: none).
    qint64 BusyPauseLeftMs() const;
    // Starts loads ahead of the day in hand, up to the limit.
    void LoadAhead();
    // The day pages the publisher has yet to answer: the page in hand until its load has ended,
    // and the pages loaded ahead until their documents come in.
    int PagesLoading() const;
    // The page's document has come in (its title is known): the publisher has answered it.
    void PageAnswered(TGetPage* page);
    void DropAheadPages();
    void CheckAheadTimes();

    PodContext& m_context;
    HarvestOptions m_options;
    RunState m_run = RunState::NotStarted;
    QDate m_lastDay;     // no page is loaded ahead past it (invalid: no limit)
    QDate m_upToDateDay; // a 404 for its page before any day is read: nothing newer yet
    int m_daysRead = 0;  // days the run has read
    QWebEngineProfile* m_profile = nullptr;
    // Destroyed before the profile, which is a child of the fetcher.
    std::unique_ptr<TGetPage> m_page;
    HandPage m_hand = HandPage::Idle;
    QUrl m_loadingUrl;             // the page in hand's day
    QUrl m_pageUrl;                // the page ReadLoadedPage is about
    quint64 m_pageSerial = 0;      // changes with every load and stop; stale results are dropped
    bool m_loadAbandoned = false;  // the load ran out of time; its own end is not reported
    QTimer* m_loadTimer = nullptr; // the time limit of the page being loaded and read
    int m_pageRetries = 0;
    QTimer* m_retryTimer = nullptr;
    QUrl m_retryUrl;                // the page that could not be read, loaded again after the pause
    QString m_pageCause;            // why the page in hand could not be loaded
    bool m_pageUnreachable = false; // ... because the publisher could not be reached
    bool m_pageStopped = false;     // ... because the browser ended its load without a page
    QSet<QUrl> m_sentFiles;         // pages of this run answered with a file (refused)
    QSet<QUrl> m_overRedirected;    // pages of this run redirected too often (refused)
    QHash<const TGetPage*, bool> m_loadsInProgress; // a page's load has begun and not ended
    QHash<const TGetPage*, int> m_stopsAsked;       // stops the fetcher asked for, not yet reported
    int m_pageLimit = 1;
    std::deque<AheadPage> m_ahead;                  // the pages of the days after the one in hand
    std::vector<std::unique_ptr<TGetPage>> m_spare; // pages not in use, kept for later loads
    QTimer* m_aheadTimer = nullptr; // the time limits of the pages loaded ahead, and the pause
    ResumeWatch* m_resumeWatch = nullptr;
    QElapsedTimer m_busyClock; // since the publisher last said it was busy
    qint64 m_busyPauseMs = 0;  // how long no page is asked for after that
    bool m_askingRetryAfter = false;
    // Last: the Retry-After question's thread is stopped and joined before anything its answer
    // reaches goes away.
    std::jthread m_headerThread;
};
