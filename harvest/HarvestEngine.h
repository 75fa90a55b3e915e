#pragma once

#include "captions/CaptionTally.h"
#include "captions/SidecarName.h"
#include "harvest/HarvestOptions.h"
#include "harvest/HarvestProgress.h"
#include "harvest/HarvestRequest.h"
#include "harvest/RunState.h"
#include "store/DayTexts.h"
#include "store/RecordStore.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <memory>
#include <optional>

class DayPageFetcher;
struct DayPageTexts;
struct RecordedDay;
class PodContext;
class QTimer;
class ResumeWatch;
class QWebEnginePage;
struct PageSnapshot;

// The harvest: reads each day page its fetcher loads into a row, a log line and a photo to
// fetch, then follows the page's next-day link until the archive's last day, a Stop or an
// error. It builds no widget and shows no box: the Get tab shows its page, an unattended run
// needs none, and what goes wrong is reported with signals for the window or the run to tell.
//
// The fetcher may load the pages of the next archive days ahead; each day is still recorded in
// turn, from the page the previous day's next-day link names, so the store, the log and the
// signals move exactly as when the pages are loaded one by one.
class HarvestEngine : public QObject
{
    Q_OBJECT
public:
    explicit HarvestEngine(PodContext& context, QObject* parent = nullptr);
    ~HarvestEngine() override;

    // The browser page of the day being harvested (it changes as the run moves on).
    QWebEnginePage* page() const;

    // A run is going on.
    bool isHarvesting() const { return m_state == RunState::Running; }
    // The page given up last failed because the publisher could not be reached at all.
    bool PageUnreachable() const;
    // What the current (or last) run was asked to do.
    const HarvestRequest& request() const { return m_request; }
    // How the runs treat the publisher (the working folder's options until set otherwise).
    const HarvestOptions& options() const;
    // The pause counts from the next reload, the pages at once from the next run.
    void SetOptions(const HarvestOptions& options);
    // The pages a run loads at once now: pagesInFlight, halved whenever the publisher says it
    // is busy (429 or 503) for the rest of the run.
    int pageLimit() const;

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
    // A day page has been handled: the day, its date text, the outcome and its detail, and
    // the row as this run wrote it to the store (what reading it back gives; empty, with no
    // date, when the run wrote none: recording off, recorded before, or refused).
    void DayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                      const QString& detail, const DayTexts& written);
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
    // Another program holds the store: the day waits for it, for the store's wait at most
    // (PodOptions::storeWaitMs), then StoreFailed ends the run. Said once for each day that
    // waits.
    void StoreHeld(const QString& text);
    // The day was recorded, but its entry in the search index could not be written (a damaged
    // index): the index is to be made anew (MarkSearchIndexDamaged has marked it).
    void SearchIndexOutOfStep(const QString& error);
    // A day's sidecar could not be written, for a reason not met before in this run (said once
    // per reason; the run goes on): the file and the system's reason.
    void CaptionNotWritten(const QString& file, const QString& cause);
    // A day was read: how far the run has come.
    void ProgressChanged(const HarvestProgress& progress);
    // Something moved: a page finished loading or failed, or was read.
    void PageActivity();

private:
    // Ends the run: nothing more is read, recorded or followed until the next Start.
    void StopHarvest();
    // Nothing moved for the no-progress limit: the run ends, and the page it waited for is
    // given up.
    void NoProgress();
    // The fetcher gave up the page at `url`: the run ends, telling why.
    void GiveUpPage(const QUrl& url, const QString& text);
    // The page was to leave the publisher's site: during a run, the run ends, telling why.
    void HarvestLeftTheSite(const QUrl& url);
    // The run's first page is missing and it starts at the day after the newest recorded one:
    // the collection is up to date.
    void EndUpToDate();
    // A day loaded ahead has no page: the archive ends the day before, unless a page has
    // shown an end before that.
    void NoteArchiveEndBefore(const QDate& day);
    // True when following `next` from the page `url` (recorded as `day`) would go back to a
    // day the run has passed: the run then ends, telling why.
    bool EndsOnLinkBack(const QUrl& url, const QDate& day, const QUrl& next);
    void NoteClaimedDate(const QDate& day, const QString& claimedText);
    // `asked`: the address loaded, which the publisher redirected to `url` when they differ.
    void RecordPage(const QUrl& url, const PageSnapshot& snapshot, const QUrl& asked);
    // A redirect from `asked` to `url` that lands on another day's page or on one this run has
    // read: the run stops with both addresses named, and true is returned.
    bool EndsOnRedirect(const QUrl& asked, const QUrl& url);
    // Records the day read last (m_dayToRecord), or tries again later while another program
    // holds the store, then goes on with FinishDay.
    void RecordDay();
    // What follows the recording of a day: the log line, the tally, the captions, the photo and
    // the next page.
    void FinishDay(const QUrl& url, const PageSnapshot& snapshot, const DayPageTexts& pageTexts,
                   const RecordedDay& recorded, const DayTexts& row, RecordOutcome outcome,
                   const QString& detail, const DayTexts& written, bool stopped);
    // Writes the day's sidecars when the setting asks for them: from `recorded`, the row just
    // recorded, or else from the day's row in the store. A failure is counted, and said once
    // for each reason (signal and log line); it never stops the run.
    void WriteCaptions(const QDate& day, const std::optional<DayTexts>& recorded);
    // Adds a line to the log when the run logs its days.
    void LogLine(const QString& text);

    PodContext& m_context;
    RunState m_state = RunState::NotStarted;
    HarvestRequest m_request;
    StoreConnection WriteConnection;
    // Loads the day pages and tells what came of them.
    std::unique_ptr<DayPageFetcher> m_fetcher;
    QTimer* m_stallTimer = nullptr;       // runs out when nothing moves for the no-progress limit
    ResumeWatch* m_resumeWatch = nullptr; // time the program was held counts toward no limit
    // A day read and not yet recorded: the store was held by another program.
    struct DayToWrite;
    std::unique_ptr<DayToWrite> m_dayToRecord;
    QTimer* m_storeRetry = nullptr; // the next try of that day
    QElapsedTimer m_storeHeld;      // since the store was first found held for that day
    // How long one try waits for the store (the window does not answer meanwhile), and the
    // pause between two tries.
    static constexpr int StoreTryMs = 100;
    static constexpr int StoreRetryMs = 250;
    int m_daysInRun = 0;    // days read in this run, recorded or not
    QSet<QUrl> m_readPages; // pages of this run read into a day
    QDate m_newestRecorded; // the newest recorded day when the run began at the day after it
    HarvestTally m_tally;
    CaptionTally m_captionTally;
    // The recorded days' photos, read once a run, for the sidecars' names.
    std::optional<RecordedPhotos> m_recordedPhotos;
    // The publisher's last day, once its pages have shown it (a page without a next-day link, or
    // no page for the day after); invalid while it is not known.
    QDate m_archiveEnd;
    QElapsedTimer m_runClock;
};
