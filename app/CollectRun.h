#pragma once

#include "download/PhotoTally.h"
#include "store/DayTexts.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

class DownloadEngine;
class HarvestEngine;
class InstanceLock;
class PodContext;
class QSocketNotifier;

// What an unattended run does.
struct CollectOptions
{
    bool collect = false; // harvest the days after the newest recorded one
    bool repair = false;  // fetch the photos of recorded days that are missing or empty
    QDate from;           // first day to harvest (default: the day after the newest recorded)
    QDate to;             // last day to harvest (default: the end of the archive)
};

// The unattended run: drives the harvest and download engines without any window or widget,
// with the same start-up checks, the same harvest chain and the same download queue as a user
// at the window would use. Every message box becomes a line on standard error and every
// question takes its safe answer. Reports each day on standard output and a summary at the
// end; the exit status tells whether everything was collected.
class CollectRun : public QObject
{
    Q_OBJECT
public:
    CollectRun(PodContext& context, HarvestEngine& harvest, DownloadEngine& downloads,
               const CollectOptions& options, FILE* out = stdout, FILE* err = stderr);
    ~CollectRun() override;

    // The window's start-up without the window: the shared checks, the lock, the error
    // handler and the downloads. False when the run cannot start (its box is on standard error).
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

    int exitStatus() const { return m_status; }

signals:
    // The run is over; the event loop is told to end with the same status.
    void Finished(int status);

private:
    void startHarvest();
    void onDayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                        const QString& detail);
    void onHarvestStopped();
    void reportMissingPhotoName(const QDate& day);
    void onPageDateNote(const QDate& day, const QString& note);
    void startRepair();
    void waitForDownloads();
    void checkDownloadsDone();
    void finish(bool interrupted);
    // What closing the window does: the unfinished downloads are kept, the downloads stopped,
    // the rendered pages deleted.
    void close();
    void failed(const std::exception& e);
    void line(FILE* stream, const QString& text);
    // The one updating progress line on a terminal: shown again, or taken away.
    void showProgress();
    void clearProgress();

    PodContext& m_context;
    HarvestEngine& m_harvest;
    DownloadEngine& m_downloads;
    std::unique_ptr<InstanceLock> m_lock;
    bool m_failed = false;
    CollectOptions m_options;
    FILE* m_out;
    FILE* m_err;
    QElapsedTimer m_clock;
    enum class Phase { Idle, Harvest, Downloads, Done } m_phase = Phase::Idle;
    int m_recorded = 0;
    int m_already = 0;
    int m_failedDays = 0;
    int m_photosAtStart = 0;
    int m_photosQueued = 0;
    int m_repairMissing = 0;
    bool m_harvestError = false;
    QStringList m_failures;
    int m_status = 0;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    bool m_terminal = false;      // standard output is a terminal: progress on one line
    QString m_progressLine;       // the progress line on show, "" when none
    PhotoTally m_photoTallyStart; // the downloads' tally when the run began
};
