#include "harvest/HarvestEngine.h"

#include "base/ArchiveCalendar.h"
#include "base/DateText.h"
#include "base/DurationText.h"
#include "base/MessageIds.h"
#include "base/PodContext.h"
#include "base/ProcessLog.h"
#include "base/ResumeWatch.h"
#include "captions/DaySidecars.h"
#include "harvest/CollectionPlanner.h"
#include "harvest/DateTextReader.h"
#include "harvest/DayPageFetcher.h"
#include "harvest/PageReader.h"
#include "harvest/PageSnapshot.h"
#include "store/ArchiveDays.h"
#include "store/PhotoFileName.h"
#include "store/PodError.h"
#include "store/StoreError.h"
#include "store/StoredForm.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <QWebEnginePage>

using namespace Qt::StringLiterals;

// The harvest: reading each loaded day page into a row, a log line and a queued photo before
// following the page's next-day link.

struct HarvestEngine::DayToWrite
{
    QUrl url;
    PageSnapshot snapshot;
    DayPageTexts page;
    RecordedDay recorded;
    DayTexts row;
};

HarvestEngine::HarvestEngine(PodContext& context, QObject* parent)
    : QObject(parent), m_context(context),
      m_fetcher(std::make_unique<DayPageFetcher>(
          context, HarvestOptions{.pageRetryPauseMs = context.options().pageRetryPauseMs,
                                  .pagesInFlight = context.options().pagesInFlight}))
{
    connect(m_fetcher.get(), &DayPageFetcher::PageRead, this, &HarvestEngine::RecordPage);
    connect(m_fetcher.get(), &DayPageFetcher::PageGivenUp, this, &HarvestEngine::GiveUpPage);
    connect(m_fetcher.get(), &DayPageFetcher::NavigationRefused, this,
            &HarvestEngine::HarvestLeftTheSite);
    connect(m_fetcher.get(), &DayPageFetcher::FirstPageMissing, this, &HarvestEngine::EndUpToDate);
    connect(m_fetcher.get(), &DayPageFetcher::DayNotPublished, this,
            &HarvestEngine::NoteArchiveEndBefore);
    connect(m_fetcher.get(), &DayPageFetcher::Activity, this, &HarvestEngine::PageActivity);
    connect(m_fetcher.get(), &DayPageFetcher::PageChanged, this, &HarvestEngine::PageChanged);

    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    m_stallTimer->setInterval(context.options().noProgressLimitMs);
    connect(m_stallTimer, &QTimer::timeout, this, &HarvestEngine::NoProgress);
    // While the program was held (stopped, and continued) nothing could happen: the limit
    // starts again.
    m_resumeWatch = new ResumeWatch(this);
    connect(m_resumeWatch, &ResumeWatch::Resumed, this, [this] {
        if (m_state == RunState::Running && m_stallTimer->isActive())
            m_stallTimer->start();
    });
    m_storeRetry = new QTimer(this);
    m_storeRetry->setSingleShot(true);
    connect(m_storeRetry, &QTimer::timeout, this, &HarvestEngine::RecordDay);
    // Whatever moves puts the no-progress limit back to its start.
    connect(this, &HarvestEngine::PageActivity, this, [this] {
        if (m_state == RunState::Running)
            m_stallTimer->start();
    });
}

HarvestEngine::~HarvestEngine() = default;

QWebEnginePage* HarvestEngine::page() const
{
    return m_fetcher->page();
}

bool HarvestEngine::PageUnreachable() const
{
    return m_fetcher->PageUnreachable();
}

const HarvestOptions& HarvestEngine::options() const
{
    return m_fetcher->options();
}

void HarvestEngine::SetOptions(const HarvestOptions& options)
{
    m_fetcher->SetOptions(options);
}

int HarvestEngine::pageLimit() const
{
    return m_fetcher->pageLimit();
}

void HarvestEngine::LogLine(const QString& text)
{
    if (m_request.logDays)
        AppendLogLine(m_context.LogPath,
                      text + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                      m_context.MessageText(Msg::LogNotCreated));
}

QString HarvestEngine::WaitingFor() const
{
    if (m_state != RunState::Running)
        return QString();
    return m_context.MessageText(Msg::WaitingForPage).arg(m_fetcher->WaitedFor().toString());
}

void HarvestEngine::NoProgress()
{
    if (m_state != RunState::Running)
        return;
    if (m_fetcher->Pausing() || m_resumeWatch->Overdue()) {
        // A pause the run takes on purpose (a busy publisher may ask for ten minutes) is no
        // standstill, nor is the time the program was held; the limit starts again after it.
        m_stallTimer->start();
        return;
    }
    const QString text =
        m_context.MessageText(Msg::NoProgress)
            .arg(DurationText(m_context, m_context.options().noProgressLimitMs), WaitingFor());
    LogLine(text);
    // The day in hand is not had. The run ends before it is told, so that whoever shows it
    // (a box that waits for a click) does not hold the run up.
    const QUrl url = m_fetcher->WaitedFor();
    Stop();
    emit PageGivenUp(url, text);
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
        progress.daysToGo = qMax(m_daysInRun, ArchiveDayCount(m_request.firstDay, last));
        progress.msLeft = EstimateMsLeft(m_daysInRun, progress.daysToGo, elapsed);
    }
    return progress;
}

void HarvestEngine::Start(const HarvestRequest& request)
{
    m_request = request;
    m_state = RunState::Running;
    m_daysInRun = 0;
    m_tally = HarvestTally();
    m_captionTally = CaptionTally();
    m_recordedPhotos.reset();
    m_readPages.clear();
    m_archiveEnd = QDate();
    m_runClock.start();
    // Starting at the day after the newest recorded one (as the caller's plan found it), a
    // missing page means nothing new. The newest day the publisher can have is today somewhere
    // on Earth.
    const CollectionPlan plan = PlanCollection(request.newestRecorded, NewestDateOnEarth());
    m_newestRecorded =
        plan.startsAfterNewest && plan.startDay == request.firstDay ? plan.newestRecorded : QDate();
    m_fetcher->BeginRun(request.lastDay, m_newestRecorded.isValid() ? request.firstDay : QDate());
    emit HarvestStarted();
    m_stallTimer->start(m_context.options().noProgressLimitMs);
    m_fetcher->Load(QUrl(DayPageUrl(request.firstDay, m_context.options().publisherHost)));
}

void HarvestEngine::SetDayActions(bool logDays, bool recordDays, bool queuePhotos)
{
    m_request.logDays = logDays;
    m_request.recordDays = recordDays;
    m_request.queuePhotos = queuePhotos;
}

void HarvestEngine::Stop()
{
    m_fetcher->StopLoading();
    StopHarvest();
}

void HarvestEngine::StopHarvest()
{
    m_state = RunState::Ended;
    m_stallTimer->stop();
    // A day waiting for a store held by another program is not recorded.
    m_storeRetry->stop();
    m_dayToRecord.reset();
    // A page still being read, still loading or waiting to be loaded again is not followed any
    // more, and neither is one that finishes loading after this; pages loaded ahead are dropped.
    m_fetcher->EndRun();
    emit StatusText(m_context.MessageText(Msg::Ready));
    emit HarvestStopped();
}

void HarvestEngine::GiveUpPage(const QUrl& url, const QString& text)
{
    // The log says why on one line.
    QString line = text;
    line.replace(u"\r\n"_s, u" "_s);
    LogLine(line);
    emit PageGivenUp(url, text);
    StopHarvest();
}

void HarvestEngine::HarvestLeftTheSite(const QUrl& url)
{
    if (m_state != RunState::Running)
        return;
    emit HarvestLeftSite(url, m_context.MessageText(Msg::PageOffSite) + u"\r\n"_s + url.toString());
    StopHarvest();
}

void HarvestEngine::EndUpToDate()
{
    const QDate newest = m_newestRecorded;
    const bool announce = m_request.announceEnd;
    StopHarvest();
    if (announce)
        emit UpToDate(newest);
}

void HarvestEngine::NoteArchiveEndBefore(const QDate& day)
{
    const QDate end = day.addDays(-1);
    if (m_archiveEnd.isValid() && end >= m_archiveEnd)
        return;
    m_archiveEnd = end;
    emit ProgressChanged(progress());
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
    LogLine(text);
    emit HarvestLeftSite(next, text);
    StopHarvest();
    return true;
}

bool HarvestEngine::EndsOnRedirect(const QUrl& asked, const QUrl& url)
{
    if (!asked.isValid() || asked == url)
        return false;
    const QDate askedDay = DayOfPageUrl(asked.toString());
    const QDate day = DayOfPageUrl(url.toString());
    const bool otherDay = askedDay.isValid() && day.isValid() && day != askedDay;
    if (!otherDay && !m_readPages.contains(url))
        return false;
    // Read, such a page would be recorded as the day asked for, or the run would walk the same
    // days again.
    const QString text =
        m_context
            .MessageText(otherDay ? Msg::PageRedirectedToOtherDay : Msg::PageRedirectedToPageRead)
            .arg(asked.toString(), url.toString());
    LogLine(text);
    emit HarvestLeftSite(url, text);
    StopHarvest();
    return true;
}

void HarvestEngine::RecordPage(const QUrl& url, const PageSnapshot& snapshot, const QUrl& asked)
{
    emit PageActivity();
    if (EndsOnRedirect(asked, url))
        return;
    // A page moved to an address that names no day is the day its old address names.
    const QUrl dayUrl = DayOfPageUrl(url.toString()).isValid() || !asked.isValid() ? url : asked;
    const std::optional<DayPageTexts> page = ReadDayPageTexts(snapshot);
    const QDate claimed = page ? ReadDateText(page->dateText) : QDate();
    const QDate today = QDate::currentDate();
    const QDate newestPossible = NewestDateOnEarth();
    const RecordedDay recorded =
        claimed.isValid() ? DayToRecord(claimed, DayOfPageUrl(dayUrl.toString()), newestPossible)
                          : RecordedDay();
    if (!recorded.day.isValid()) {
        // Said as precisely as the page allows: too large to read, no day in it, or a date the
        // computer's clock rules out.
        QString cause;
        if (snapshot.tooLarge)
            cause = m_context.MessageText(Msg::CausePageTooLarge)
                        .arg(PageSnapshot::MaxSnapshotChars >> 20);
        else if (!page)
            cause = m_context.MessageText(Msg::CauseNotADayPage);
        else if (claimed.isValid())
            cause = m_context.MessageText(Msg::CauseDatedBeforeItsDay)
                        .arg(claimed.toString(Qt::ISODate), newestPossible.toString(Qt::ISODate));
        else
            cause = m_context.MessageText(Msg::CauseNoDate).arg(page->dateText.left(80));
        m_fetcher->Unreadable(url, cause);
        return;
    }
    const QDate day = recorded.day;
    m_fetcher->DayRead();
    ++m_daysInRun;
    m_readPages.insert(url);
    m_readPages.insert(dayUrl);

    // Show the day and propose the next one.
    emit StatusText(m_context.MessageText(Msg::Collecting) + FullDateText(QLocale(), day));
    emit NextDayProposed(NextHarvestDate(day, today));

    m_dayToRecord = std::make_unique<DayToWrite>(
        DayToWrite{url, snapshot, *page, recorded, StoredDayTexts(*page)});
    m_storeHeld.invalidate();
    RecordDay();
}

void HarvestEngine::RecordDay()
{
    // (A Stop drops the day waiting to be tried again.)
    std::unique_ptr<DayToWrite> pending = std::move(m_dayToRecord);
    if (!pending)
        return;
    const QDate day = pending->recorded.day;
    const DayTexts& row = pending->row;
    RecordOutcome outcome = RecordOutcome::roRecorded;
    QString detail;
    DayTexts written; // the row as it went into the store
    bool stopped = false;
    if (m_request.recordDays) {
        WriteConnection.setPath(m_context.paths.store());
        // A short wait at a time, so that the window goes on answering while another program
        // holds the store; the day is tried again until the store's wait has passed.
        WriteConnection.setBusyWaitMs(StoreTryMs);
        QString indexError;
        try {
            WriteConnection.open();
            written = InsertDay(WriteConnection, row, day, &indexError);
        } catch (const StoreBusyError& e) {
            WriteConnection.close();
            const int waitMs = m_context.options().storeWaitMs;
            if (!m_storeHeld.isValid()) {
                m_storeHeld.start();
                emit StoreHeld(
                    m_context.MessageText(Msg::StoreHeldWaiting)
                        .arg(m_context.paths.store(), QString::number((waitMs + 999) / 1000)));
            }
            if (m_storeHeld.elapsed() < waitMs) {
                m_dayToRecord = std::move(pending);
                m_storeRetry->start(StoreRetryMs);
                return;
            }
            outcome = RecordOutcome::roFailed;
            detail = m_context.MessageText(Msg::RecordNotWritten);
            emit StoreFailed(
                day, m_context.MessageText(Msg::ErrorCaption),
                m_context.MessageText(Msg::RecordNotWrittenBox) + u"\r\n"_s +
                    m_context.MessageText(Msg::StoreHeldGivenUp)
                        .arg(m_context.paths.store(), QString::number((waitMs + 999) / 1000)) +
                    u' ' + e.message());
            StopHarvest();
            stopped = true;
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
        // The day is in the store; its entry in the search index is made when the index is
        // made anew.
        if (!indexError.isNull()) {
            LogLine(m_context.MessageText(Msg::SearchIndexDamagedLog).arg(indexError));
            emit SearchIndexOutOfStep(indexError);
        }
    }
    FinishDay(pending->url, pending->snapshot, pending->page, pending->recorded, row, outcome,
              detail, written, stopped);
}

void HarvestEngine::FinishDay(const QUrl& url, const PageSnapshot& snapshot,
                              const DayPageTexts& pageTexts, const RecordedDay& recorded,
                              const DayTexts& row, RecordOutcome outcome, const QString& detail,
                              const DayTexts& written, bool stopped)
{
    const QDate day = recorded.day;
    const DayPageTexts* page = &pageTexts;
    if (m_request.logDays)
        m_context.WriteLog(row.Date, detail, outcome);
    if (recorded.noted)
        NoteClaimedDate(day, row.Date);
    if (const QString cut = OverlongTexts(*page); !cut.isEmpty()) {
        // Texts no day has: what was kept and what the page gave go to the log.
        const QString note = day.toString(Qt::ISODate) + u' ' +
                             m_context.MessageText(Msg::TextsCutAtRecording)
                                 .arg(QString::number(MaxDayTextChars), cut);
        LogLine(note);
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
    emit DayProcessed(day, page->dateText, outcome, detail, written);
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
            m_fetcher->Follow(QUrl(next));
        return;
    }
    // A quiet run ends without telling.
    const bool announce = m_request.announceEnd;
    StopHarvest();
    if (announce)
        emit ArchiveEndReached();
}

void HarvestEngine::NoteClaimedDate(const QDate& day, const QString& claimedText)
{
    const QString note = claimedText + u' ' + m_context.MessageText(Msg::PageDateMismatch) +
                         day.toString(Qt::ISODate);
    LogLine(note);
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
    if (!m_recordedPhotos) {
        try {
            m_recordedPhotos = RecordedPhotos::Read(m_context.paths.store());
        } catch (const std::exception&) {
            // WriteDaySidecars reads them itself, and names the store's trouble.
        }
    }
    const CaptionTally written =
        WriteDaySidecars(m_context.paths, day, *row, m_context.options().publisherHost, false,
                         m_recordedPhotos ? &*m_recordedPhotos : nullptr);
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
