#include "run/CollectRun.h"

#include "run/ChangedPhotos.h"

#include "base/ArchiveCalendar.h"
#include "base/CountText.h"
#include "base/InstanceLock.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/PodContext.h"
#include "base/SearchIndexBuilder.h"
#include "captions/CaptionRepair.h"
#include "download/DownloadEngine.h"
#include "download/PhotoRepair.h"
#include "download/TDownloadInfo.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectionSession.h"
#include "run/RunReport.h"
#include "run/SignalHandling.h"
#include "store/DateForms.h"
#include "store/PhotoFileName.h"
#include "store/PodError.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString withOwnWord(const QString& word, int number)
{
    const QString own = ShippedMessageText(number);
    return own.isEmpty() || own == word ? word : word + u' ' + own;
}

// A text of several lines as one line of the report.
QString flatText(QString text)
{
    return text.replace(u"\r\n"_s, u" "_s);
}

// The outcome on a day line: the English word first, for scripts to match, then the word of
// the user's language where it differs ("recorded", "recorded 已保存").
QString outcomeText(RecordOutcome outcome)
{
    static const QString words[3] = {
        withOwnWord(u"recorded"_s, Msg::TerminalRecorded),
        withOwnWord(u"already recorded"_s, Msg::TerminalAlreadyRecorded),
        withOwnWord(u"failed"_s, Msg::TerminalFailed)};
    switch (outcome) {
    case RecordOutcome::roRecorded:
        return words[0];
    case RecordOutcome::roAlreadyRecorded:
        return words[1];
    default:
        return words[2];
    }
}

// The line that nothing newer than `newest` is published yet, in the user's language.
QString nothingNewerText(const QDate& newest)
{
    return ShippedMessageText(Msg::TerminalNothingNewer).arg(newest.toString(Qt::ISODate));
}

} // namespace

CollectRun::CollectRun(CollectionSession& session, const CollectOptions& options, FILE* out,
                       FILE* err)
    : m_session(session), m_context(session.context()), m_harvest(session.harvest()),
      m_downloads(session.downloads()), m_options(options), m_out(out), m_err(err)
{
    // What would be a box at the window is a line on standard error: a failed start, a fatal
    // error.
    connect(&m_session, &CollectionSession::StartFailed, this,
            [this](const QString& caption, const QString& text) {
                line(m_err, caption + u": "_s + flatText(text));
            });
    connect(&m_session, &CollectionSession::FatalError, this, &CollectRun::failed);
    // Every photo the harvest finds is queued, as the Get tab's check box does by default.
    connect(&m_harvest, &HarvestEngine::PhotoFound, &m_downloads, &DownloadEngine::EnqueuePhoto);
    connect(&m_harvest, &HarvestEngine::PhotoFileMissing, &m_downloads,
            &DownloadEngine::EnqueuePhotoFile);
    // The download manager's error is a line on standard error, like a box; during the harvest
    // it fails the run.
    connect(&m_downloads, &DownloadEngine::ManagerError, this, [this](const QString& text) {
        harvestFailed(m_context.MessageText(Msg::DownloadManagerErrorCaption), text);
    });
    connectEngines();
}

CollectRun::CollectRun(CollectionSession& session, const CollectOptions& options, LineSink sink)
    : m_session(session), m_context(session.context()), m_harvest(session.harvest()),
      m_downloads(session.downloads()), m_options(options), m_out(stdout), m_err(stderr),
      m_sink(std::move(sink)), m_inWindow(true)
{
    connectEngines();
}

void CollectRun::connectEngines()
{
    connect(&m_session, &CollectionSession::DayRecorded, this, &CollectRun::onDayRecorded);
    connect(&m_harvest, &HarvestEngine::HarvestStopped, this, &CollectRun::onHarvestStopped);
    // The session's plan: the harvest begins, or there is nothing to ask the publisher for.
    // Only the plan this run asked for counts: inside the window, the window's own harvests
    // and the daily collection's begin through the same session.
    connect(&m_session, &CollectionSession::HarvestBegun, this,
            [this](const QDate&, const QObject* asker) {
                if (asker != this || m_phase == Phase::Done)
                    return;
                m_phase = Phase::Harvest;
                m_harvested = true;
            });
    connect(&m_session, &CollectionSession::NothingToHarvest, this, [this](const QObject* asker) {
        if (asker != this || m_phase == Phase::Done)
            return;
        line(m_out, ShippedMessageText(Msg::TerminalNoDayToHarvest));
        waitForDownloads();
    });
    connect(&m_session, &CollectionSession::NothingNewer, this,
            [this](const QDate& newest, const QDate&, const QObject* asker) {
                if (asker != this || m_phase == Phase::Done)
                    return;
                line(m_out, nothingNewerText(newest));
                waitForDownloads();
            });
    connect(&m_harvest, &HarvestEngine::PageDateNote, this, &CollectRun::onPageDateNote);
    connect(&m_harvest, &HarvestEngine::UpToDate, this,
            [this](const QDate& newest) { line(m_out, nothingNewerText(newest)); });
    // A page that could not be had is a day not collected; the report gives the cause.
    connect(&m_harvest, &HarvestEngine::PageGivenUp, this,
            [this](const QUrl& url, const QString& text) {
                // A publisher that cannot be reached for its day page will not serve its
                // photos either: they stay queued rather than being tried for minutes.
                if (m_harvest.PageUnreachable())
                    m_downloads.GiveUpHost(url.toString());
                m_givenUp << flatText(text);
                harvestFailed(m_context.MessageText(Msg::ErrorCaption), text);
            });
    connect(&m_harvest, &HarvestEngine::HarvestLeftSite, this,
            [this](const QUrl&, const QString& text) {
                harvestFailed(m_context.MessageText(Msg::ErrorCaption), text);
            });
    connect(&m_harvest, &HarvestEngine::StoreFailed, this,
            [this](const QDate&, const QString& caption, const QString& text) {
                harvestFailed(caption, text);
            });
    // Another program holds the store: said once for each day that waits for it.
    connect(&m_harvest, &HarvestEngine::StoreHeld, this,
            [this](const QString& text) { line(m_err, text); });
    // A damaged search index: the day is recorded, and the run's index build makes it anew
    // (inside the window, the window's build).
    connect(&m_harvest, &HarvestEngine::SearchIndexOutOfStep, this, [this](const QString& error) {
        line(m_err,
             u"search index: "_s + m_context.MessageText(Msg::SearchIndexDamagedLog).arg(error));
        if (m_indexBuilder)
            m_indexBuilder->Again();
    });
    // A sidecar that cannot be written is said once for each reason; the run goes on.
    connect(&m_harvest, &HarvestEngine::CaptionNotWritten, this,
            [this](const QString& file, const QString& cause) {
                if (m_phase == Phase::Harvest)
                    line(m_err,
                         ShippedMessageText(Msg::TerminalCaptionNotWritten).arg(file, cause));
            });
    // Inside the window the lines go to the command that handed the run over: no progress line.
    m_terminal = !m_sink && m_out && ::isatty(::fileno(m_out)) == 1;
    if (m_terminal) {
        connect(&m_harvest, &HarvestEngine::ProgressChanged, this, &CollectRun::showProgress);
        connect(&m_downloads, &DownloadEngine::DownloadStatusChanged, this, [this] {
            if (m_phase == Phase::Harvest)
                showProgress();
        });
    }
    connect(&m_downloads, &DownloadEngine::DownloadStatusChanged, this,
            &CollectRun::checkDownloadsDone);
    // The session guards the wait for the photos against standing still.
    connect(&m_session, &CollectionSession::DownloadsStalled, this, &CollectRun::downloadsStalled);
    // The pauses before photos are tried again can be long: the run says what it waits for.
    m_retryNoteTimer = new QTimer(this);
    m_retryNoteTimer->setInterval(m_context.options().retryNoteIntervalMs);
    connect(m_retryNoteTimer, &QTimer::timeout, this, &CollectRun::noteRetryWait);
    // Its cause is said once, by the engine; the run fails.
    connect(&m_downloads, &DownloadEngine::DownloadsPaused, this,
            [this] { m_downloadsPaused = true; });
}

void CollectRun::noteRetryWait()
{
    if (m_phase != Phase::Downloads)
        return;
    qint64 nextInMs = 0;
    const int files = m_downloads.FilesWaitingToRetry(nextInMs);
    if (files == 0)
        return;
    line(m_out, CountText(m_context, files, Msg::WaitingToRetryOne, Msg::WaitingToRetryMany)
                    .arg((nextInMs + 999) / 1000));
}

void CollectRun::downloadsStalled(int waitingFiles)
{
    if (m_phase != Phase::Downloads)
        return;
    const QString waiting =
        CountText(m_context, waitingFiles, Msg::WaitingForPhotosOne, Msg::WaitingForPhotos);
    const QString text = m_context.MessageText(Msg::NoProgress)
                             .arg(DurationText(m_context, m_session.noProgressLimitMs()), waiting);
    line(m_err, text);
    m_failures << text;
    finish(true, RunEnd::Stalled);
}

void CollectRun::harvestFailed(const QString& caption, const QString& text)
{
    // A failure of the harvest is listed once, with the run's other failures at its end; one
    // that comes once the harvest has ended is said now. Inside the window, the window shows it
    // in a box, which the command hears as its line.
    if (m_phase != Phase::Harvest) {
        if (!m_inWindow)
            line(m_err, caption + u": "_s + flatText(text));
        return;
    }
    m_harvestError = true;
    m_failures << flatText(text);
}

bool CollectRun::Prepare()
{
    return m_session.Open();
}

void CollectRun::failed(const QString& caption, const QString& text)
{
    // As at the window: the error box, then the program just ends (the session ends the event
    // loop), with no close question, no saved queue and no deleted pages.
    // The failures gathered so far are not listed at an end that does not come.
    m_failed = true;
    for (const QString& failure : std::as_const(m_failures))
        line(m_err, ShippedMessageText(Msg::TerminalFailedLine).arg(failure));
    line(m_err, caption + u": "_s + flatText(text));
}

CollectRun::~CollectRun()
{
    ReleaseTerminationSignals();
}

void CollectRun::CatchTerminationSignalsEarly()
{
    CatchTerminationSignals();
}

bool CollectRun::TerminationRequested()
{
    return TerminationSignalCame();
}

void CollectRun::catchTerminationSignals()
{
    CatchTerminationSignals();
    if (TerminationSignalSocket() < 0)
        return;
    m_signalNotifier =
        std::make_unique<QSocketNotifier>(TerminationSignalSocket(), QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this] {
        TakeTerminationSignal();
        interrupt();
    });
}

void CollectRun::line(FILE* stream, const QString& text)
{
    if (m_sink) {
        m_sink(stream == m_err, text);
        return;
    }
    // A line goes above the progress line, which then follows it again.
    const QString progress = m_progressLine;
    clearProgress();
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
    if (!progress.isEmpty() && m_phase == Phase::Harvest) {
        m_progressLine = progress;
        std::fprintf(m_out, "%s", progress.toLocal8Bit().constData());
        std::fflush(m_out);
    }
}

void CollectRun::showProgress()
{
    m_progressLine = ProgressText(m_context, m_harvest.progress(),
                                  m_session.tally().PhotosSince(m_downloads.Tally()));
    // Back to the start of the line, the new text, and the rest of the old one cleared.
    std::fprintf(m_out, "\r%s\x1b[K", m_progressLine.toLocal8Bit().constData());
    std::fflush(m_out);
}

void CollectRun::clearProgress()
{
    if (m_progressLine.isEmpty())
        return;
    m_progressLine.clear();
    std::fprintf(m_out, "\r\x1b[K");
    std::fflush(m_out);
}

void CollectRun::start()
{
    m_clock.start();
    // A signal during start-up has ended the run already, or is about to.
    if (m_phase == Phase::Done)
        return;
    if (TerminationSignalCame()) {
        interrupt();
        return;
    }
    // A run in a process of its own counts every file its downloads handle, those found
    // queued at start included; inside the window, only what happens from now on.
    m_session.BeginRun(!m_inWindow);
    if (m_inWindow) {
        // The window keeps its own index in step.
        startRun();
        return;
    }
    prepareSearchIndex();
}

void CollectRun::prepareSearchIndex()
{
    m_indexBuilder =
        std::make_unique<SearchIndexBuilder>(m_context.paths.store(), m_options.repair);
    connect(m_indexBuilder.get(), &SearchIndexBuilder::Progress, this,
            [this](qint64 done, qint64 total) {
                // Said when there is work to do, a tenth at a time.
                if (total <= 0 || m_phase == Phase::Done)
                    return;
                const int tenths = int(done * 10 / total);
                if (tenths == m_indexTenths)
                    return;
                m_indexTenths = tenths;
                line(m_out, ShippedMessageText(Msg::TerminalIndexProgress)
                                .arg(QString::number(done), QString::number(total)));
            });
    connect(
        m_indexBuilder.get(), &SearchIndexBuilder::Finished, this,
        [this](bool inStep, const QString& error) {
            if (m_phase == Phase::Done)
                return;
            // Without the index, searches read every day: the run goes on all the same.
            if (!error.isEmpty())
                line(m_err, ShippedMessageText(Msg::TerminalIndexFailed).arg(error));
            else if (inStep && m_indexTenths >= 0)
                line(m_out, ShippedMessageText(Msg::TerminalIndexReady));
            m_indexTenths = -1;
        },
        Qt::QueuedConnection);
    // A run that has done the rest ends once the index is in step.
    connect(m_indexBuilder.get(), &QThread::finished, this, [this] {
        if (m_finishWhenIndexed && !m_indexBuilder->isRunning()) {
            m_finishWhenIndexed = false;
            finish(false, m_finishCause);
        }
    });
    // The index is derived data: the days are recorded while it is made, and a day never
    // waits for it.
    m_indexBuilder->Begin();
    startRun();
}

void CollectRun::startRun()
{
    if (m_options.collect)
        startHarvest();
    else
        waitForDownloads();
}

void CollectRun::startHarvest()
{
    CollectRequest request;
    request.from = m_options.from;
    request.to = m_options.to;
    request.stop = [] { return TerminationSignalCame(); };
    request.asker = this;
    m_session.Collect(request);
}

void CollectRun::onDayRecorded(const QDate& day, const DayTexts& row, RecordOutcome outcome,
                               const QString& detail)
{
    QString text = day.toString(Qt::ISODate) + u"  "_s + outcomeText(outcome);
    if (!detail.isEmpty())
        text += u" ("_s + detail + u')';
    line(m_out, text);
    switch (outcome) {
    case RecordOutcome::roRecorded:
        m_recordedDays.append(day);
        reportMissingPhotoName(day, row.Photo);
        break;
    case RecordOutcome::roAlreadyRecorded:
        break;
    default:
        m_failures << day.toString(Qt::ISODate) + u": "_s + detail;
        break;
    }
}

void CollectRun::reportMissingPhotoName(const QDate& day, const QString& name)
{
    // Such a day has no photo to fetch, and no repair can find one: it is said here, once.
    if (name.isEmpty())
        line(m_err, ShippedMessageText(Msg::TerminalNoPhotoLink).arg(day.toString(Qt::ISODate)));
    else if (!IsPlainPhotoFileName(name))
        line(m_err,
             ShippedMessageText(Msg::TerminalUnsafePhotoName).arg(day.toString(Qt::ISODate), name));
}

void CollectRun::onHarvestStopped()
{
    if (m_phase != Phase::Harvest)
        return;
    waitForDownloads();
}

void CollectRun::onPageDateNote(const QDate& day, const QString& note)
{
    line(m_err, day.toString(Qt::ISODate) + u"  "_s + note);
}

void CollectRun::startRepair()
{
    m_options.repair = false;
    QList<MissingPhoto> missing;
    try {
        missing = FindMissingPhotos(m_context.paths.store(), m_context.paths.file(u"."_s));
    } catch (const std::exception& e) {
        const QString failure = ShippedMessageText(Msg::TerminalRepairFailed).arg(ErrorText(e));
        line(m_err, failure);
        m_failures << failure;
        return;
    }
    line(m_out,
         ShippedMessageText(Msg::TerminalRepairMissing).arg(QString::number(missing.size())));
    for (const MissingPhoto& photo : missing) {
        line(m_out, ShippedMessageText(photo.cut        ? Msg::TerminalPhotoCutShort
                                       : photo.notImage ? Msg::TerminalPhotoNotImage
                                                        : Msg::TerminalPhotoMissing)
                        .arg((photo.large ? LargePhotoFolder : NormalPhotoFolder) + photo.fileName,
                             photo.day.toString(Qt::ISODate)));
        m_downloads.EnqueuePhotoFile(photo.fileName, photo.large);
    }
    m_session.tally().CountFoundMissing(missing.size());
    repairChangedPhotos();
    // The sidecars that are missing or no longer say what their day's row does, in a thread of
    // their own; the run ends when they are written.
    if (m_context.options().writeCaptions) {
        m_captionRepair = std::make_unique<CaptionRepair>();
        connect(m_captionRepair.get(), &CaptionRepair::Finished, this,
                [this](const CaptionTally& tally, const QString& storeError) {
                    m_repairedCaptions = tally;
                    if (!storeError.isEmpty()) {
                        const QString failure =
                            ShippedMessageText(Msg::TerminalRepairFailed).arg(storeError);
                        line(m_err, failure);
                        m_failures << failure;
                    }
                    for (qsizetype i = 0; i < tally.causes.size(); ++i)
                        line(m_err, ShippedMessageText(Msg::TerminalCaptionNotWritten)
                                        .arg(tally.causeFiles.value(i), tally.causes[i]));
                    checkDownloadsDone();
                });
        m_captionRepair->Start(m_context.paths, m_context.options().publisherHost);
    }
}

void CollectRun::repairChangedPhotos()
{
    QList<ChangedPhoto> changed;
    try {
        changed = FindChangedPhotos(m_context.paths);
    } catch (const std::exception& e) {
        line(m_err, u"repair: "_s + ErrorText(e));
        m_failures << u"repair: "_s + ErrorText(e);
        return;
    }
    for (const ChangedPhoto& photo : changed) {
        const QString file = (photo.large ? LargePhotoFolder : NormalPhotoFolder) + photo.fileName;
        const QString day = photo.day.toString(Qt::ISODate);
        if (!m_options.repairChanged) {
            line(m_out, m_context.MessageText(Msg::RepairChangedLeft).arg(file, day));
            continue;
        }
        // The user's file is kept under a name of its own before the new one takes its place.
        QString error;
        const QString kept = KeepChangedCopy(m_context.paths.file(file), &error);
        if (kept.isEmpty()) {
            const QString text =
                m_context.MessageText(Msg::RepairChangedNotKept).arg(file, day, error);
            line(m_err, text);
            m_failures << text;
            continue;
        }
        line(m_out, m_context.MessageText(Msg::RepairChangedKept).arg(file, day, kept));
        m_downloads.EnqueuePhotoFile(photo.fileName, photo.large);
    }
}

void CollectRun::waitForDownloads()
{
    m_phase = Phase::Downloads;
    m_session.WatchDownloads();
    m_retryNoteTimer->start();
    // The check runs from the event loop, after whatever the harvest has just queued.
    QTimer::singleShot(0, this, &CollectRun::checkDownloadsDone);
}

void CollectRun::checkDownloadsDone()
{
    if (m_phase != Phase::Downloads)
        return;
    if (m_downloads.ActiveDownloads() > 0)
        return;
    if (m_captionRepair && m_captionRepair->isRunning())
        return;
    // The harvest's photos are in; now the repair, which then sees what is really missing.
    if (m_options.repair) {
        startRepair();
        QTimer::singleShot(0, this, &CollectRun::checkDownloadsDone);
        return;
    }
    finish(false);
}

void CollectRun::interrupt()
{
    if (m_phase == Phase::Done)
        return;
    line(m_err, ShippedMessageText(m_inWindow ? Msg::TerminalInterruptedInWindow
                                              : Msg::TerminalInterrupted));
    m_session.StopCollecting();
    // A build stopped between batches is finished by the next start.
    if (m_indexBuilder)
        m_indexBuilder->Stop();
    finish(true, RunEnd::Interrupted);
}

void CollectRun::finish(bool interrupted, RunEnd cause)
{
    if (m_phase == Phase::Done)
        return;
    if (!interrupted && m_indexBuilder && m_indexBuilder->isRunning()) {
        m_finishWhenIndexed = true;
        m_finishCause = cause;
        return;
    }
    m_finishWhenIndexed = false;
    m_phase = Phase::Done;
    m_session.EndRun(cause);
    // An interrupted repair of the sidecars stops before its next day.
    if (m_captionRepair && m_captionRepair->isRunning())
        m_captionRepair.reset();
    m_retryNoteTimer->stop();
    clearProgress();
    const QList<TDownloadInfo> entries = m_downloads.DownloadEntries();
    // Inside the window, the failures of the window's earlier runs are not this run's.
    const RunTally& tally = m_session.tally();
    for (const TDownloadInfo& entry : tally.FailedPhotos(entries, m_inWindow)) {
        const QString why = m_downloads.DownloadFailureText(entry.Failure);
        m_failures << (why.isEmpty()
                           ? ShippedMessageText(Msg::TerminalPhotoFailed).arg(entry.Url)
                           : ShippedMessageText(Msg::TerminalPhotoFailedWhy).arg(entry.Url, why));
    }
    // The window's queue holds everything since it started: only this run's share counts, and
    // the window keeps on with what is unfinished.
    const PhotoTally photos = tally.PhotosSince(m_downloads.Tally());
    const int kept = m_inWindow ? 0 : photos.pending;

    // Keep what is unfinished for the next run (the close question answers Yes), then stop
    // the downloads and tidy up as a close of the window does. Inside the window, the window
    // goes on as it was.
    emit Ending();
    try {
        if (!m_inWindow)
            close();
    } catch (const std::exception& e) {
        line(m_err, ErrorText(e));
        m_failures << ErrorText(e);
    }

    // A page given up is listed once, whether or not its box came while the harvest ran.
    for (const QString& givenUp : std::as_const(m_givenUp)) {
        if (!m_failures.contains(givenUp))
            m_failures << givenUp;
    }
    for (const QString& failure : std::as_const(m_failures))
        line(m_err, ShippedMessageText(Msg::TerminalFailedLine).arg(failure));
    line(m_out, tally.DaysLine());
    line(m_out, tally.PhotosLine(photos, kept));
    if (m_context.options().writeCaptions && (m_harvested || m_captionRepair)) {
        CaptionTally captions = m_harvested ? m_harvest.captionTally() : CaptionTally();
        captions.Add(m_repairedCaptions);
        line(m_out, captions.SummaryLine());
    }
    line(m_out, ShippedMessageText(Msg::TerminalElapsed)
                    .arg(QString::number(m_clock.elapsed() / 1000.0, 'f', 1)));

    const bool allWell = !interrupted && m_failures.isEmpty() && tally.days().failed == 0 &&
                         photos.failed == 0 && !m_harvestError && !m_downloadsPaused;
    m_status = allWell ? 0 : 1;
    m_completed = !interrupted && !m_failed;
    emit Finished(m_status);
}

void CollectRun::close()
{
    // The safe answer to the close question: the unfinished downloads are kept.
    m_session.Close();
}
