#pragma once

#include "harvest/CollectionPlanner.h"
#include "run/RunTally.h"
#include "store/DayTexts.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class DownloadEngine;
class HarvestEngine;
class InstanceLock;
class PodContext;
class QTimer;
class ResumeWatch;
struct HarvestRequest;

// What one collection asks for: the first and last day (invalid: the day after the newest
// recorded one, the end of the archive) and what the harvest does with each day.
struct CollectRequest
{
    QDate from;
    QDate to;
    bool logDays = true;
    bool recordDays = true;
    bool queuePhotos = true;
    // Whether the harvest tells the end of the archive or an up-to-date collection itself.
    bool announceEnd = true;
    // Starting at the day after the newest recorded one, ask the publisher first whether that
    // day is published: when it is not, nothing is harvested and NothingNewer is told.
    bool askPublished = true;
    // Asked while that question goes on (also on the question's thread): true abandons it (no
    // answer is told).
    std::function<bool()> stop;
    // The newest day the publisher can have (invalid: today somewhere on Earth).
    QDate newestDay;
    // A check in the background (the daily collection): the publisher is asked for the day
    // whatever it is, and the harvest starts only when it answers with success, and not when a
    // harvest began or the day was recorded meanwhile (NothingNewer instead); a store that cannot
    // be read asks nothing and tells nothing, for the next check to try again.
    bool background = false;
    // Who asked: the plan's signals carry it, so that each front end hears only its own plans
    // when several share the session.
    const QObject* asker = nullptr;
    // For HarvestFrom: the newest recorded day when the caller has planned already (invalid:
    // the session reads it). A harvest that starts at the day after it treats a missing page
    // as "nothing newer yet", not as a failure.
    QDate newestRecorded;
};

// How a run ended.
enum class RunEnd { Completed, Interrupted, Stalled };

// One collection session under every front end (the window, the unattended run, the run handed
// over to the window, the daily collection): it owns the harvest and download engines, starts
// and ends them (the shared start-up checks, the working folder's lock, the downloads, the
// hook for fatal errors; the unfinished downloads kept, the engines stopped, rendered pages
// removed), plans each run once and hands the harvest its request, and keeps the run's tally
// and the guard against a run that stands still. It shows nothing: it reports with signals,
// and the front ends turn them into boxes or lines.
class CollectionSession : public QObject
{
    Q_OBJECT
public:
    explicit CollectionSession(PodContext& context, QObject* parent = nullptr);
    ~CollectionSession() override;

    PodContext& context() const { return m_context; }
    HarvestEngine& harvest() const { return *m_harvest; }
    DownloadEngine& downloads() const { return *m_downloads; }

    // ---- start-up and shutdown ----
    // The shared start-up checks and the working folder's lock (a failure is told by
    // StartFailed and the result is false), then the hook for fatal errors (FatalError) and
    // the downloads.
    bool Open();
    // The same in two steps, for a front end that has its own start-up between them: the
    // checks, the lock and the hook; then the downloads.
    bool CheckStart();
    void StartDownloads();
    bool isOpen() const { return m_open; }
    // Names the socket through which the front end that holds the folder is reached, in the
    // folder's lock (see InstanceLock::RecordSocket).
    void RecordSocket(const QString& socketPath);
    // The end of the session: the unfinished downloads kept in the queue file (when
    // `keepUnfinished`), the downloads stopped, and the rendered pages deleted unless
    // `keepPages`.
    void Close(bool keepUnfinished = true, bool keepPages = false);

    // ---- one run ----
    // A run begins: its tally counts from here. `ownProcess`: the files found queued count as
    // the run's own (a run in a process of its own); otherwise only what happens from now on.
    // A harvest started without a run begun counts as a run from its start to its end.
    void BeginRun(bool ownProcess);
    bool runGoing() const { return m_runGoing; }
    // What the run going on, or the last one, did.
    RunTally& tally() { return m_tally; }
    const RunTally& tally() const { return m_tally; }
    // Plans the run once and starts its harvest; NothingToHarvest or NothingNewer instead
    // when there is nothing to ask for. The store's errors are thrown. A question still
    // going on for an earlier request is abandoned.
    void Collect(const CollectRequest& request);
    // A question to the publisher is going on.
    bool isAsking() const;
    // Starts the harvest at `day`, which the caller chose (the Get tab's picker), with
    // `request`'s last day and actions; nothing is asked of the publisher first.
    void HarvestFrom(const QDate& day, const CollectRequest& request);
    // Stops what Collect or HarvestFrom started: the publisher's question, the harvest.
    void StopCollecting();
    // The run now waits for its photos: the guard against standing still watches them.
    void WatchDownloads();
    // The run is over: the guard ends, RunEnded tells the tally.
    void EndRun(RunEnd cause);
    // The guard's limit, in milliseconds.
    int noProgressLimitMs() const;

signals:
    // A start-up check failed: the program must end.
    void StartFailed(const QString& caption, const QString& text);
    // An error escaped an event handler: the program ends with status 1 once this is told.
    void FatalError(const QString& caption, const QString& text);
    // No day of the run is up to its last day. `asker`: the request's.
    void NothingToHarvest(const QObject* asker);
    // The day after the newest recorded one (`day`) is not published yet.
    void NothingNewer(const QDate& newestRecorded, const QDate& day, const QObject* asker);
    // The harvest is about to start at `firstDay` for the request.
    void HarvestBegun(const QDate& firstDay, const QObject* asker);
    // One day of a run: its outcome and the row as the run wrote it to the store (empty, with
    // no date, when it wrote none).
    void DayRecorded(const QDate& day, const DayTexts& row, RecordOutcome outcome,
                     const QString& detail);
    // The run's photos stood still for the limit; `waiting` files were left to fetch.
    void DownloadsStalled(int waiting);
    void RunEnded(const RunTally& tally, RunEnd cause);

private:
    // The harvest's request for a planned run: the one place where a plan becomes one.
    static HarvestRequest harvestRequest(const CollectRequest& request, const CollectionPlan& plan);
    void beginHarvest(const CollectRequest& request, const CollectionPlan& plan);
    void publisherAnswered(long status);
    void onDayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                        const QString& detail, const DayTexts& written);
    void notePhotoPace();
    // Whether a photo attempt ended since the last call (a file fetched, failed, given back or
    // waiting to be tried again), or files were queued.
    bool photoAttemptsMoved();
    // The guard starts again: time in which nothing could happen does not count.
    void restartGuard();
    bool counting() const { return m_runGoing || m_harvestCounted; }
    void fatal(const std::exception& e);

    PodContext& m_context;
    std::unique_ptr<HarvestEngine> m_harvest;
    std::unique_ptr<DownloadEngine> m_downloads;
    std::unique_ptr<InstanceLock> m_lock;
    bool m_open = false;
    bool m_failed = false;

    // The request and plan of the question going on.
    CollectRequest m_asked;
    CollectionPlan m_askedPlan;
    QDate m_askedNewest;
    std::unique_ptr<CollectionPlanner> m_planner; // asks whether the next day is published
    RunTally m_tally;
    bool m_runGoing = false;
    bool m_harvestCounted = false; // a harvest outside a run is going on

    // The guard: no photo attempt ended and no bytes at the least pace for the limit.
    QTimer* m_stallTimer = nullptr;
    QTimer* m_paceTimer = nullptr;
    qint64 m_bytesSeen = 0;
    // What the downloads had done when last looked at: their tally, and the files waiting to
    // be tried again.
    PhotoTally m_attemptsSeen;
    int m_retriesSeen = 0;
    ResumeWatch* m_resumeWatch = nullptr;
    bool m_watching = false;
};
