#include "app/CollectRun.h"

#include "app/PodApplication.h"
#include "app/RunReport.h"
#include "app/SignalHandling.h"
#include "app/Startup.h"
#include "base/ArchiveCalendar.h"
#include "base/CountText.h"
#include "base/InstanceLock.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/RenderedPages.h"
#include "base/SearchIndexBuilder.h"
#include "captions/CaptionRepair.h"
#include "download/DownloadEngine.h"
#include "download/PhotoRepair.h"
#include "download/TDownloadInfo.h"
#include "harvest/CollectionPlanner.h"
#include "harvest/HarvestEngine.h"
#include "store/DateForms.h"
#include "store/PhotoFileName.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "widgets/UiContext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The photo name recorded for a day (as stored), or an empty string when it has none or it cannot
// be read.
QString storedPhotoName(const QDate& day, const QString& storePath)
{
    try {
        if (const std::optional<DayTexts> row = ReadRecordedDay(day, storePath))
            return row->Photo;
    } catch (const std::exception&) {
    }
    return QString();
}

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

CollectRun::CollectRun(UiContext& context, HarvestEngine& harvest, DownloadEngine& downloads,
                       const CollectOptions& options, FILE* out, FILE* err)
    : m_context(context), m_harvest(harvest), m_downloads(downloads), m_options(options),
      m_out(out), m_err(err)
{
    // Every box becomes a line on standard error. A question is for a person at the window:
    // it is not printed and takes its safe answer, which for the close question keeps the
    // unfinished downloads (the summary says how many were kept).
    m_context.seams.printsBoxes = true;
    m_context.seams.messageBox = [this](QWidget*, QMessageBox::Icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        const UiSeams::ButtonTexts&) {
        if (buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Yes;
        line(m_err, caption + u": "_s + flatText(text));
        return QMessageBox::Ok;
    };
    m_context.seams.chooseFolder = [](QWidget*, const QString&, const QString&) {
        return QString();
    };
    m_context.seams.openUrl = [](const QUrl&) { return true; };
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

CollectRun::CollectRun(UiContext& context, HarvestEngine& harvest, DownloadEngine& downloads,
                       const CollectOptions& options, LineSink sink)
    : m_context(context), m_harvest(harvest), m_downloads(downloads), m_options(options),
      m_out(stdout), m_err(stderr), m_sink(std::move(sink)), m_inWindow(true)
{
    connectEngines();
}

void CollectRun::connectEngines()
{
    connect(&m_harvest, &HarvestEngine::DayProcessed, this, &CollectRun::onDayProcessed);
    connect(&m_harvest, &HarvestEngine::HarvestStopped, this, &CollectRun::onHarvestStopped);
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
                m_tally.CountPageGivenUp();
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
    // A sidecar that cannot be written is said once for each reason; the run goes on.
    connect(&m_harvest, &HarvestEngine::CaptionNotWritten, this,
            [this](const QString& file, const QString& cause) {
                if (m_phase == Phase::Harvest)
                    line(m_err, u"captions: "_s + file + u" not written: "_s + cause);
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
    // The harvest guards itself against standing still; the wait for the photos is guarded
    // here, with the same limit.
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    m_stallTimer->setInterval(m_context.options().noProgressLimitMs);
    connect(m_stallTimer, &QTimer::timeout, this, &CollectRun::downloadsStalled);
    connect(&m_downloads, &DownloadEngine::DownloadStatusChanged, this, [this] {
        if (m_phase == Phase::Downloads)
            m_stallTimer->start();
    });
    // A transfer is progress only while its bytes come at the least pace.
    m_paceTimer = new QTimer(this);
    m_paceTimer->setInterval(qBound(1000, m_context.options().noProgressLimitMs / 4, 10000));
    connect(m_paceTimer, &QTimer::timeout, this, &CollectRun::notePhotoPace);
    // The pauses before photos are tried again can be long: the run says what it waits for.
    m_retryNoteTimer = new QTimer(this);
    m_retryNoteTimer->setInterval(m_context.options().retryNoteIntervalMs);
    connect(m_retryNoteTimer, &QTimer::timeout, this, &CollectRun::noteRetryWait);
    // Its cause is said once, by the engine; the run fails.
    connect(&m_downloads, &DownloadEngine::DownloadsPaused, this,
            [this] { m_downloadsPaused = true; });
}

void CollectRun::notePhotoPace()
{
    const qint64 bytes = m_downloads.BytesReceived();
    const qint64 least =
        m_downloads.downloadLimits.leastPaceBytesPerSecond * m_paceTimer->interval() / 1000;
    if (m_phase == Phase::Downloads && bytes - m_bytesSeen >= least && m_stallTimer->isActive())
        m_stallTimer->start();
    m_bytesSeen = bytes;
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

void CollectRun::downloadsStalled()
{
    if (m_phase != Phase::Downloads)
        return;
    const QString waiting = CountText(m_context, m_downloads.ActiveDownloads(),
                                      Msg::WaitingForPhotosOne, Msg::WaitingForPhotos);
    const QString text = m_context.MessageText(Msg::NoProgress)
                             .arg(DurationText(m_context, m_stallTimer->interval()), waiting);
    line(m_err, text);
    m_failures << text;
    finish(true);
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

void CollectRun::hearWindowBoxes()
{
    // The command hears of every box at once: what informs goes to its standard output, like
    // a standalone run's lines, the rest to its standard error.
    m_context.boxHeard = [this](QMessageBox::Icon icon, const QString& caption,
                                const QString& text) {
        line(icon == QMessageBox::Information ? m_out : m_err, caption + u": "_s + flatText(text));
    };
    m_hearingBoxes = true;
}

void CollectRun::stopHearingBoxes()
{
    if (!m_hearingBoxes)
        return;
    m_context.boxHeard = nullptr;
    m_hearingBoxes = false;
}

bool CollectRun::Prepare()
{
    m_lock = std::make_unique<InstanceLock>();
    if (!RunStartupChecks(m_context, *m_lock))
        return false;
    if (auto* app = qobject_cast<PodApplication*>(QCoreApplication::instance()))
        app->setExceptionHandler([this](const std::exception& e) { failed(e); });
    m_downloads.StartDownloads();
    m_context.started = true;
    return true;
}

void CollectRun::failed(const std::exception& e)
{
    // As at the window: the error box, then the program just ends, with no close question, no
    // saved queue and no deleted pages.
    if (m_failed)
        return;
    m_failed = true;
    // The failures gathered so far are not listed at an end that does not come.
    for (const QString& failure : std::as_const(m_failures))
        line(m_err, u"failed: "_s + failure);
    m_context.ShowBox(QMessageBox::Critical, m_context.MessageText(Msg::UnexpectedErrorCaption),
                      m_context.MessageText(Msg::UnexpectedError) + u"\r\n"_s + ErrorText(e));
    QCoreApplication::exit(1);
}

CollectRun::~CollectRun()
{
    stopHearingBoxes();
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
    m_progressLine =
        ProgressText(m_context, m_harvest.progress(), m_tally.PhotosSince(m_downloads.Tally()));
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
    m_tally.Begin(m_inWindow ? m_downloads.Tally() : PhotoTally(), m_downloads.DownloadEntries());
    if (m_inWindow) {
        // The window keeps its own index in step.
        hearWindowBoxes();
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
                line(m_out, u"search index: "_s + QString::number(done) + u" of "_s +
                                QString::number(total) + u" days"_s);
            });
    connect(
        m_indexBuilder.get(), &SearchIndexBuilder::Finished, this,
        [this](bool inStep, const QString& error) {
            if (m_phase == Phase::Done)
                return;
            // Without the index, searches read every day: the run goes on all the same.
            if (!error.isEmpty())
                line(m_err, u"search index: "_s + error);
            else if (inStep && m_indexTenths >= 0)
                line(m_out, u"search index: ready"_s);
            startRun();
        },
        Qt::QueuedConnection);
    m_indexBuilder->Begin();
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
    // The newest day the publisher can have is today somewhere on Earth, which may be
    // tomorrow (or the day after) here.
    const CollectionPlan plan =
        CollectionPlanner::Plan(m_options.from, NewestDateOnEarth(), m_context.paths.store());
    const QDate from = plan.startDay;
    if (!from.isValid() || (m_options.to.isValid() && from > m_options.to)) {
        line(m_out, ShippedMessageText(Msg::TerminalNoDayToHarvest));
        waitForDownloads();
        return;
    }
    // The day after the newest recorded one may not be published yet: then there is nothing
    // new, which is no failure.
    if (plan.startsAfterNewest) {
        // Asked in a thread of its own, so that a window hosting the run stays responsive.
        m_planner = std::make_unique<CollectionPlanner>();
        const QDate latest = plan.newestRecorded;
        connect(m_planner.get(), &CollectionPlanner::PageAnswered, this,
                [this, from, latest](const QDate&, long status) {
                    // A signal's notifier or an interrupt ends the run from the event loop.
                    if (TerminationSignalCame() || m_phase == Phase::Done)
                        return;
                    if (status == 404) {
                        line(m_out, nothingNewerText(latest));
                        waitForDownloads();
                        return;
                    }
                    beginHarvest(from, latest);
                });
        m_planner->AskPublished(from, m_context.options().publisherHost,
                                [] { return TerminationSignalCame(); });
        return;
    }
    beginHarvest(from, plan.newestRecorded);
}

void CollectRun::beginHarvest(const QDate& from, const QDate& newestRecorded)
{
    m_phase = Phase::Harvest;
    m_harvested = true;
    HarvestRequest request;
    request.firstDay = from;
    request.newestRecorded = newestRecorded;
    request.lastDay = m_options.to;
    m_harvest.Start(request);
}

void CollectRun::onDayProcessed(const QDate& day, const QString& dateText, RecordOutcome outcome,
                                const QString& detail)
{
    Q_UNUSED(dateText);
    QString text = day.toString(Qt::ISODate) + u"  "_s + outcomeText(outcome);
    if (!detail.isEmpty())
        text += u" ("_s + detail + u')';
    line(m_out, text);
    m_tally.CountDay(outcome);
    switch (outcome) {
    case RecordOutcome::roRecorded:
        m_recordedDays.append(day);
        reportMissingPhotoName(day);
        break;
    case RecordOutcome::roAlreadyRecorded:
        break;
    default:
        m_failures << day.toString(Qt::ISODate) + u": "_s + detail;
        break;
    }
}

void CollectRun::reportMissingPhotoName(const QDate& day)
{
    // Such a day has no photo to fetch, and no repair can find one: it is said here, once.
    const QString name = storedPhotoName(day, m_context.paths.store());
    if (name.isEmpty())
        line(m_err, u"no photo: "_s + day.toString(Qt::ISODate) +
                        u" was recorded without a photo (its page has no photo link)"_s);
    else if (!IsPlainPhotoFileName(name))
        line(m_err, u"no photo: "_s + day.toString(Qt::ISODate) + u" names its photo \""_s + name +
                        u"\", which could point outside the photo folders"_s);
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
        line(m_err, u"repair: "_s + ErrorText(e));
        m_failures << u"repair: "_s + ErrorText(e);
        return;
    }
    line(m_out, u"repair: "_s + QString::number(missing.size()) + u" photo file(s) missing"_s);
    for (const MissingPhoto& photo : missing) {
        line(m_out, (photo.cut ? u"cut short "_s : u"missing "_s) +
                        (photo.large ? LargePhotoFolder : NormalPhotoFolder) + photo.fileName +
                        u" ("_s + photo.day.toString(Qt::ISODate) + u')');
        m_downloads.EnqueuePhotoFile(photo.fileName, photo.large);
    }
    m_tally.CountFoundMissing(missing.size());
    // The sidecars that are missing or no longer say what their day's row does, in a thread of
    // their own; the run ends when they are written.
    if (m_context.options().writeCaptions) {
        m_captionRepair = std::make_unique<CaptionRepair>();
        connect(m_captionRepair.get(), &CaptionRepair::Finished, this,
                [this](const CaptionTally& tally, const QString& storeError) {
                    m_repairedCaptions = tally;
                    if (!storeError.isEmpty()) {
                        line(m_err, u"repair: "_s + storeError);
                        m_failures << u"repair: "_s + storeError;
                    }
                    for (qsizetype i = 0; i < tally.causes.size(); ++i)
                        line(m_err, u"captions: "_s + tally.causeFiles.value(i) +
                                        u" not written: "_s + tally.causes[i]);
                    checkDownloadsDone();
                });
        m_captionRepair->Start(m_context.paths, m_context.options().publisherHost);
    }
}

void CollectRun::waitForDownloads()
{
    m_phase = Phase::Downloads;
    m_stallTimer->start();
    m_bytesSeen = m_downloads.BytesReceived();
    m_paceTimer->start();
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
    line(m_err, m_inWindow ? u"interrupted: the window carries on with the unfinished downloads"_s
                           : u"interrupted: unfinished downloads are kept for the next run"_s);
    if (m_harvest.isHarvesting())
        m_harvest.Stop();
    // A build stopped between batches is finished by the next start.
    if (m_indexBuilder)
        m_indexBuilder->Stop();
    finish(true);
}

void CollectRun::finish(bool interrupted)
{
    m_phase = Phase::Done;
    m_stallTimer->stop();
    // An interrupted repair of the sidecars stops before its next day.
    if (m_captionRepair && m_captionRepair->isRunning())
        m_captionRepair.reset();
    m_paceTimer->stop();
    m_retryNoteTimer->stop();
    clearProgress();
    const QList<TDownloadInfo> entries = m_downloads.DownloadEntries();
    // Inside the window, the failures of the window's earlier runs are not this run's.
    for (const TDownloadInfo& entry : m_tally.FailedPhotos(entries, m_inWindow)) {
        const QString why = m_downloads.DownloadFailureText(entry.Failure);
        m_failures << u"photo failed: "_s + entry.Url +
                          (why.isEmpty() ? QString() : u" ("_s + why + u')');
    }
    // The window's queue holds everything since it started: only this run's share counts, and
    // the window keeps on with what is unfinished.
    const PhotoTally photos = m_tally.PhotosSince(m_downloads.Tally());
    const int kept = m_inWindow ? 0 : photos.pending;

    // Keep what is unfinished for the next run (the close question answers Yes), then stop
    // the downloads and tidy up as a close of the window does. Inside the window, the window
    // goes on as it was.
    stopHearingBoxes();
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
        line(m_err, u"failed: "_s + failure);
    line(m_out, m_tally.DaysLine());
    line(m_out, m_tally.PhotosLine(photos, kept));
    if (m_context.options().writeCaptions && (m_harvested || m_captionRepair)) {
        CaptionTally captions = m_harvested ? m_harvest.captionTally() : CaptionTally();
        captions.Add(m_repairedCaptions);
        line(m_out, captions.SummaryLine());
    }
    line(m_out, ShippedMessageText(Msg::TerminalElapsed)
                    .arg(QString::number(m_clock.elapsed() / 1000.0, 'f', 1)));

    const bool allWell = !interrupted && m_failures.isEmpty() && m_tally.days().failed == 0 &&
                         photos.failed == 0 && !m_harvestError && !m_downloadsPaused;
    m_status = allWell ? 0 : 1;
    m_completed = !interrupted && !m_failed;
    emit Finished(m_status);
}

void CollectRun::close()
{
    // The safe answer to the close question: the unfinished downloads are kept.
    m_downloads.KeepUnfinishedDownloads();
    m_downloads.StopDownloads();
    const QString folder = QFileInfo(m_context.TemplatePath).path();
    DeleteRenderedPagesIn(folder.isEmpty() ? u"."_s : folder);
}
