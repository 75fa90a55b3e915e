#pragma once

#include "captions/CaptionTally.h"
#include "harvest/HarvestProgress.h"
#include "harvest/HarvestRequest.h"
#include "store/DayTexts.h"
#include "store/RecordStore.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <deque>
#include <memory>
#include <vector>

class PodContext;
class QNetworkAccessManager;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class TGetPage;
struct PageSnapshot;

// The harvest: loads a day page in its own browser page, reads it into a row, a log line and a
// photo to fetch, then follows the page's next-day link until the archive's last day, a Stop or
// an error. It builds no widget and shows no box: the Get tab shows its page, an unattended run
// needs none, and what goes wrong is reported with signals for the window or the run to tell.
//
// Once a run has gone a few days, the pages of the next archive days are loaded ahead in pages
// of their own (up to pagesInFlight asked for at once, and as many waiting their turn). They are
// only a head start: each day is still recorded in turn, from the page the previous day's next-day
// link names, so the store, the log and the signals move exactly as when the pages are loaded one
// by one.
class HarvestEngine : public QObject
{
    Q_OBJECT
public:
    explicit HarvestEngine(PodContext& context, QObject* parent = nullptr);
    ~HarvestEngine() override;

    // The browser page of the day being harvested (it changes as the run moves on).
    QWebEnginePage* page() const;

    // A run is going on.
    bool isHarvesting() const { return m_harvesting; }
    // The page given up last failed because the publisher could not be reached at all.
    bool PageUnreachable() const { return m_pageUnreachable; }
    // What the current (or last) run was asked to do.
    const HarvestRequest& request() const { return m_request; }
    // The pause before a page that could not be read is loaded again (at most three times).
    int pageRetryPauseMs;
    // How many day pages a run may ask the publisher for at once (1: one after the other). A
    // page counts until its answer is in; one being read or waiting its turn does not.
    int pagesInFlight;
    // The pages a run loads at once now: pagesInFlight, halved whenever the publisher says it
    // is busy (429 or 503) for the rest of the run.
    int pageLimit() const { return m_pageLimit; }

    // What the current (or last) run made of its days, and how far it has come.
    const HarvestTally& tally() const { return m_tally; }
    // The sidecars the current (or last) run wrote beside the photos, and those it could not.
    const CaptionTally& captionTally() const { return m_captionTally; }
    HarvestProgress progress() const;
    // What a run is waiting for, as the user reads it ("" when no run is going on).
    QString WaitingFor() const;

    // Starts a run as asked.
    void Start(const HarvestRequest& request);
    // Changes what the run going on does with its next days (the log line, the row, the photo).
    void SetDayActions(bool logDays, bool recordDays, bool queuePhotos);
    // Stops the page being loaded and ends the run.
    void Stop();

signals:
    // A run has started.
    void HarvestStarted();
    // A day page has been handled: the day, its date text, the outcome and its detail.
    void DayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                      const QString& detail);
    // A run has ended (Stop, the archive's last day, an error).
    void HarvestStopped();
    // A day page's own date is impossible or not the day of its address, or texts of the page
    // longer than any day's were cut at recording: the note says so (the same text as its log
    // line).
    void PageDateNote(const QDate& day, const QString& note);
    // The status line's text: the day being collected, or ready again after a run.
    void StatusText(const QString& text);
    // A day was handled: the day to collect after it.
    void NextDayProposed(const QDate& day);
    // A day's photo is to be fetched.
    void PhotoFound(const QString& fileName);
    // A day recorded before lacks one file of its photo (missing or empty on disk): that file
    // is to be fetched. Its files on disk are left as they are.
    void PhotoFileMissing(const QString& fileName, bool large);
    // page() is another browser page now.
    void PageChanged(QWebEnginePage* page);
    // The run began at the day after the newest recorded one, which the publisher has no page
    // for yet: the collection is up to date. The run has ended (after HarvestStopped).
    void UpToDate(const QDate& newestRecorded);
    // The run read the archive's last day (a page without a next-day link) and has ended
    // (after HarvestStopped).
    void ArchiveEndReached();
    // A page could not be loaded or read after the retries (the run ends after this), or the
    // run stood still for the no-progress limit (the run has ended). `text` says which and why,
    // in the user's language.
    void PageGivenUp(const QUrl& url, const QString& text);
    // The page of the run was to go to `url`, off the publisher's site or back to a day the run
    // has passed (its next-day link goes back); the load was refused and the run ends after
    // this. `text` says so and names the address or the days.
    void HarvestLeftSite(const QUrl& url, const QString& text);
    // A day could not be recorded: the store refused the row (the run goes on) or the row could
    // not be written (the run ends after this). `caption` and `text` say which and why, in the
    // user's language.
    void StoreFailed(const QDate& day, const QString& caption, const QString& text);
    // A day's sidecar could not be written, for a reason not met before in this run (said once
    // per reason; the run goes on): the file and the system's reason.
    void CaptionNotWritten(const QString& file, const QString& cause);
    // A day was read: how far the run has come.
    void ProgressChanged(const HarvestProgress& progress);
    // Something moved: a page finished loading or failed, or was read.
    void PageActivity();

private:
    // A page loaded ahead of the day being harvested.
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

    // Ends the run: nothing more is read, recorded or followed until the next Start.
    void StopHarvest();
    // True when the page may load `url`: the publisher's own pages only.
    bool wbGetBeforeNavigate2(const QUrl& url);
    void wbGetDocumentComplete(bool ok);
    std::unique_ptr<TGetPage> MakePage();
    // Stops a page's load; the browser's report of that stop is then known as the harvest's.
    void StopLoad(TGetPage* page);
    // Forgets what is known of a page that is about to go.
    void ForgetPage(const TGetPage* page);
    // Puts a new page in place of the one in hand (whose renderer died or hangs).
    void RenewPage();
    void PageRendererDied(TGetPage* page);
    // Why the browser ended a page's load without a page: a file it was sent, or nothing.
    QString StoppedLoadCause(const QUrl& url) const;
    // Nothing moved for the no-progress limit: the run ends, and the page it waited for is
    // given up.
    void NoProgress();
    void PageLoadingChanged(TGetPage* page, const QWebEngineLoadingInfo& info);
    bool PageMayNavigate(TGetPage* page, const QUrl& url);
    AheadPage* AheadOf(TGetPage* page);
    // Notes a 429 or 503 for `url`: fewer pages at once from now on, and a pause before the
    // next load, as long as the publisher's Retry-After asks for.
    void PublisherBusy(const QUrl& url);
    // The browser does not show a page's headers: one light request asks for the Retry-After.
    void AskRetryAfter(const QUrl& url);
    // What is left of the publisher's pause, in milliseconds (0: none).
    qint64 BusyPauseLeftMs() const;
    // Follows the next-day link: the page loaded ahead for it when there is one, else a new load.
    void FollowLink(const QUrl& url);
    // Starts loads ahead of the day being harvested, up to the limit.
    void LoadAhead();
    // The day pages the publisher has yet to answer: the page in hand until its load has ended,
    // and the pages loaded ahead until their documents come in.
    int PagesLoading() const;
    // The page's document has come in (its title is known): the publisher has answered it.
    void PageAnswered(TGetPage* page);
    void DropAheadPages();
    void CheckAheadTimes();
    void LoadPage(const QUrl& url);
    void wbGetLoadingChanged(const QWebEngineLoadingInfo& info);
    void PageLoadTimedOut();
    void HarvestLeftTheSite(const QUrl& url);
    // True when following `next` from the page `url` (recorded as `day`) would go back to a
    // day the run has passed: the run then ends, telling why.
    bool EndsOnLinkBack(const QUrl& url, const QDate& day, const QUrl& next);
    void NoteClaimedDate(const QDate& day, const QString& claimedText);
    void RecordPage(const QUrl& url, const PageSnapshot& snapshot);
    void RetryUnreadablePage(const QUrl& url);
    // Writes the day's sidecars when the setting asks for them: from `recorded`, the row just
    // recorded, or else from the day's row in the store. A failure is counted, and said once
    // for each reason (signal and log line); it never stops the run.
    void WriteCaptions(const QDate& day, const std::optional<DayTexts>& recorded);
    // Why a load failed, in the user's language; "" when the browser gave no reason.
    QString LoadFailureCause(const QWebEngineLoadingInfo& info, bool* unreachable) const;
    // A failed load of the run's first page that means there is nothing new yet.
    bool EndsUpToDate(const QUrl& url, int httpStatus);

    PodContext& m_context;
    bool m_harvesting = false;
    HarvestRequest m_request;
    StoreConnection WriteConnection;
    QWebEngineProfile* m_profile = nullptr;
    // Destroyed before the profile, which is a child of the engine.
    std::unique_ptr<TGetPage> m_page;
    int m_pageRetries = 0;
    QUrl m_pageUrl;           // the page wbGetDocumentComplete is about
    quint64 m_pageSerial = 0; // changes with every load and stop; stale results are dropped
    QTimer* m_retryTimer = nullptr;
    QUrl m_retryUrl; // the page that could not be read, loaded again after the pause
    // After Stop or any other end of a run no page is read, recorded or followed until Start.
    bool m_runEnded = false;
    QTimer* m_loadTimer = nullptr;  // the time limit of the page being loaded and read
    QTimer* m_stallTimer = nullptr; // runs out when nothing moves for the no-progress limit
    bool m_reading = false;         // the page in hand has loaded and is being read
    bool m_handLoading = false;     // the page in hand is still loading its day
    QUrl m_loadingUrl;
    bool m_loadAbandoned = false; // the load ran out of time; its own end is not reported
    int m_pageLimit = 1;
    int m_daysInRun = 0;           // days read in this run, recorded or not
    std::deque<AheadPage> m_ahead; // the pages of the days after the one being harvested
    std::vector<std::unique_ptr<TGetPage>> m_spare; // pages not in use, kept for later loads
    QTimer* m_aheadTimer = nullptr; // the time limits of the pages loaded ahead, and the pause
    QString m_pageCause;            // why the page in hand could not be loaded
    bool m_pageUnreachable = false; // ... because the publisher could not be reached
    bool m_pageStopped = false;     // ... because the browser ended its load without a page
    QSet<QUrl> m_sentFiles;         // pages of this run answered with a file (refused)
    QSet<QUrl> m_readPages;         // pages of this run read into a day
    QHash<const TGetPage*, bool> m_loadsInProgress; // a page's load has begun and not ended
    QHash<const TGetPage*, int> m_stopsAsked;       // stops the harvest asked for, not yet reported
    QDate m_newestRecorded; // the newest recorded day when the run began at the day after it
    HarvestTally m_tally;
    CaptionTally m_captionTally;
    QDate m_firstDay; // the run's first day
    // The publisher's last day, once its pages have shown it (a page without a next-day link, or
    // no page for the day after); invalid while it is not known.
    QDate m_archiveEnd;
    QElapsedTimer m_runClock;
    QElapsedTimer m_busyClock;                      // since the publisher last said it was busy
    qint64 m_busyPauseMs = 0;                       // how long no page is asked for after that
    QNetworkAccessManager* m_headerAsker = nullptr; // made for the first Retry-After question
    bool m_askingRetryAfter = false;
};
