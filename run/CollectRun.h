#pragma once

#include "captions/CaptionTally.h"
#include "run/CollectionSession.h"
#include "store/DayTexts.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

class CaptionRepair;
class SearchIndexBuilder;
class DownloadEngine;
class HarvestEngine;
class PodContext;
class QSocketNotifier;
class QTimer;

// What an unattended run does.
struct CollectOptions
{
    bool collect = false; // harvest the days after the newest recorded one
    bool repair = false;  // fetch the photos of recorded days that are missing or empty
    // With repair: also fetch again the photos changed since they were fetched, keeping the
    // user's file beside each as NAME.changed.
    bool repairChanged = false;
    QDate from; // first day to harvest (default: the day after the newest recorded)
    QDate to;   // last day to harvest (default: the end of the archive)
    // What the command line set besides (empty or 0: nothing). A window that a run is handed
    // to harvests with its own settings, so it refuses a run that asks for others.
    QString publisherHost;
    QString homeHost;
    int pagesInFlight = 0;
    qint64 maxPhotoBytes = 0;
    bool setWallpaper = false;
};

// The unattended run: drives a collection session (its harvest and downloads) without any
// window or widget, with the same start-up checks, the same harvest chain and the same download
// queue as a user at the window would use. What the window would show in a box is a line on
// standard error, and the close question takes its safe answer. Reports each day on standard output
// and a summary at the end; the exit status tells whether everything was collected.
class CollectRun : public QObject
{
    Q_OBJECT
public:
    // Where a line of the report goes: standard output, or standard error when `error`.
    using LineSink = std::function<void(bool error, const QString& text)>;

    CollectRun(CollectionSession& session, const CollectOptions& options, FILE* out = stdout,
               FILE* err = stderr);
    // The same run inside the window that holds the working folder, for a `pod --collect` that
    // handed its request over: it uses the window's session as it is (the window already
    // queues the photos found), its boxes still show at the window, nothing is closed at the
    // end, and each line of the report goes to `sink`.
    CollectRun(CollectionSession& session, const CollectOptions& options, LineSink sink);
    ~CollectRun() override;

    // The session's start-up: the shared checks, the lock, the error handler and the
    // downloads. False when the run cannot start (its cause is on standard error).
    bool Prepare();

    // Starts the run; the event loop does the rest and exits with the run's status:
    // 0 everything collected, 1 something failed or the run was interrupted.
    void start();
    // Ends the run early and cleanly (SIGINT/SIGTERM): the page in hand is abandoned and the
    // unfinished downloads are kept in photo.nqf for the next run.
    void interrupt();
    // Turns SIGINT and SIGTERM into interrupt().
    void catchTerminationSignals();
    // Catches SIGINT and SIGTERM before anything else is set up; a signal that comes before
    // catchTerminationSignals() is kept and ends the run as soon as it can.
    static void CatchTerminationSignalsEarly();
    // True once SIGINT or SIGTERM has come (after CatchTerminationSignalsEarly()).
    static bool TerminationRequested();

    int exitStatus() const { return m_status; }
    // The run went to its end, neither interrupted nor ended by a fatal error.
    bool completed() const { return m_completed; }
    // The days this run recorded.
    const QList<QDate>& recordedDays() const { return m_recordedDays; }

signals:
    // The run is over; the event loop is told to end with the same status.
    void Finished(int status);
    // The run's report ends: the summary follows (inside the window, the window's boxes are
    // no longer this run's).
    void Ending();

private:
    void startHarvest();
    void onDayRecorded(const QDate& day, const DayTexts& row, RecordOutcome outcome,
                       const QString& detail);
    void onHarvestStopped();
    void reportMissingPhotoName(const QDate& day, const QString& name);
    void onPageDateNote(const QDate& day, const QString& note);
    void startRepair();
    // Says which photos changed since they were fetched; with repairChanged keeps the user's
    // file beside each and queues it.
    void repairChangedPhotos();
    // Brings the search index in step (anew for a repair), saying how far it has come, then
    // goes on with the run.
    void prepareSearchIndex();
    void startRun();
    void waitForDownloads();
    void checkDownloadsDone();
    // The photos stood still for the no-progress limit: the run ends, saying what it waited for.
    void downloadsStalled(int waitingFiles);
    void finish(bool interrupted, RunEnd cause = RunEnd::Completed);
    // What closing the window does: the unfinished downloads are kept, the downloads stopped,
    // the rendered pages deleted.
    void close();
    void failed(const QString& caption, const QString& text);
    void line(FILE* stream, const QString& text);
    void connectEngines();
    // The harvest reports a failure (`caption` heads it): its line and a failed run.
    void harvestFailed(const QString& caption, const QString& text);
    // The one updating progress line on a terminal: shown again, or taken away.
    void showProgress();
    void clearProgress();

    CollectionSession& m_session;
    PodContext& m_context;
    HarvestEngine& m_harvest;
    DownloadEngine& m_downloads;
    bool m_failed = false;
    CollectOptions m_options;
    FILE* m_out;
    FILE* m_err;
    QElapsedTimer m_clock;
    enum class Phase { Idle, Harvest, Downloads, Done } m_phase = Phase::Idle;
    bool m_harvestError = false;
    QStringList m_failures;
    QStringList m_givenUp; // the pages the harvest gave up, as it told why
    int m_status = 0;
    bool m_completed = false;
    QList<QDate> m_recordedDays;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    std::unique_ptr<SearchIndexBuilder> m_indexBuilder;
    int m_indexTenths = -1; // the last tenth of the index build that was said
    // The run has done the rest and ends when the index build has.
    bool m_finishWhenIndexed = false;
    RunEnd m_finishCause = RunEnd::Completed;
    LineSink m_sink;                                // set for a run inside the window
    std::unique_ptr<CaptionRepair> m_captionRepair; // writes the missing or stale sidecars
    bool m_harvested = false; // the harvest ran: its sidecars count in the summary
    CaptionTally m_repairedCaptions;
    bool m_inWindow = false;
    bool m_terminal = false; // standard output is a terminal: progress on one line
    QString m_progressLine;  // the progress line on show, "" when none
    // Says once in a while that the run waits to try photo files again.
    QTimer* m_retryNoteTimer = nullptr;
    bool m_downloadsPaused = false; // a pause of the downloads fails the run
    void noteRetryWait();
};
