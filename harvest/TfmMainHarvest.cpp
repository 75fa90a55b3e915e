#include "app/TfmMain.h"

#include "app/ProcessLog.h"
#include "app/Resource.h"
#include "harvest/ArchiveCalendar.h"
#include "app/PickerCloseUp.h"
#include "harvest/DateTextReader.h"
#include "harvest/PageReader.h"
#include "harvest/TGetPage.h"
#include "store/StoreError.h"
#include "store/StoredForm.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

// Harvest handlers of the Get tab: choosing the day, Start/Stop, and reading each loaded day
// page into a row, a log line and a queued photo before following the page's next-day link.

namespace {

// How often a page that cannot be read is loaded again before the harvest gives up.
constexpr int MaxPageRetries = 3;

} // namespace

void TfmMain::setupHarvest()
{
    // The profile is a child of the window made after the tab pages, so it is destroyed after
    // wbGet and the page that lives in it.
    QWebEngineProfile* profile = TGetPage::makeProfile(this);
    m_getPage = new TGetPage(profile, wbGet);
    m_getPage->setNavigationFilter([this](const QUrl& url) {
        if (wbGetBeforeNavigate2(url))
            return true;
        // A refused load never starts, so its time limit does not run either. During a run the
        // refusal ends the run; that is told from the event loop, not from inside the browser.
        m_loadTimer->stop();
        QMetaObject::invokeMethod(
            this, [this, url] { HarvestLeftTheSite(url); }, Qt::QueuedConnection);
        return false;
    });
    wbGet->setPage(m_getPage);
    connect(m_getPage, &QWebEnginePage::loadingChanged, this, &TfmMain::wbGetLoadingChanged);

    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_retryUrl.isValid() && !m_runEnded)
            LoadPage(m_retryUrl);
    });
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &QTimer::timeout, this, &TfmMain::PageLoadTimedOut);

    connect(dtpGet, &QDateEdit::dateChanged, this, &TfmMain::dtpGetChange);
    new PickerCloseUp(dtpGet, [this] { dtpGetCloseUp(); });
    connect(btnGet, &QPushButton::clicked, this, &TfmMain::btnGetClick);
}

void TfmMain::SetPickerDate(QDateEdit* picker, const QDate& date)
{
    // The code's own changes of a picker are not the user's: they run no change handler.
    const QSignalBlocker blocker(picker);
    picker->setDate(date);
}

void TfmMain::tsGetShow()
{
    const QDate today = QDate::currentDate();
    dtpGet->setMaximumDate(today);
    SetPickerDate(dtpGet, NextHarvestDate(LatestRecordedDate(), today));
    dtpGetChange();
}

void TfmMain::dtpGetChange()
{
    // While the drop-down calendar is open the close-up does the work.
    if (dtpGet->calendarWidget()->isVisible())
        return;
    dtpGetCloseUp();
}

void TfmMain::dtpGetCloseUp()
{
    CheckPickerDate(dtpGet);
    edURL->setText(DayPageUrl(dtpGet->date(), options().publisherHost));
}

void TfmMain::CheckPickerDate(QDateEdit* picker)
{
    const PickerDateCheck check = CheckedPickerDate(picker->date());
    if (check.date != picker->date())
        SetPickerDate(picker, check.date);
    if (check.refused)
        ShowBox(QMessageBox::Information, MessageText(60003), MessageText(60102));
}

void TfmMain::btnGetClick()
{
    if (Harvesting) {
        wbGet->stop();
        StopHarvest();
        return;
    }
    btnGet->setProperty("Tag", 32107);
    ApplyLanguage(this, LanguageCode);
    const QUrl url(edURL->text());
    Harvesting = true;
    m_runEnded = false;
    m_pageRetries = 0;
    LoadPage(url);
}

void TfmMain::LoadPage(const QUrl& url)
{
    m_loadingUrl = url;
    m_loadTimer->start(options().pageTimeLimitMs);
    wbGet->load(url);
}

void TfmMain::StopHarvest()
{
    Harvesting = false;
    // A page still being read, still loading or waiting to be loaded again is not followed any
    // more, and neither is one that finishes loading after this.
    m_runEnded = true;
    ++m_pageSerial;
    m_retryTimer->stop();
    m_loadTimer->stop();
    m_pageRetries = 0;
    btnGet->setProperty("Tag", 32106);
    ApplyLanguage(this, LanguageCode);
    sbPanel[0]->setText(MessageText(61201));
    emit HarvestStopped();
}

bool TfmMain::wbGetBeforeNavigate2(const QUrl& url)
{
    return IsPublisherPageUrl(url.toString(), options().publisherHost);
}

void TfmMain::wbGetLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        ++m_pageSerial;
        m_loadAbandoned = false;
        // Links the user follows and redirects are timed like the program's own loads.
        m_loadingUrl = info.url();
        m_loadTimer->start(options().pageTimeLimitMs);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped by the user or refused by the navigation filter: nothing to read.
        m_loadTimer->stop();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_loadTimer->stop();
        break;
    }
    if (m_loadAbandoned) {
        // The end of a load that ran out of time, which was counted as unreadable already.
        m_loadAbandoned = false;
        return;
    }
    // The page is handled from the event loop, so that whatever it raises reaches the
    // application's error handler rather than the browser engine's call stack.
    const bool ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    const quint64 serial = m_pageSerial;
    QMetaObject::invokeMethod(
        this,
        [this, ok, serial, url = info.url()] {
            if (serial != m_pageSerial || m_runEnded)
                return;
            m_pageUrl = url;
            wbGetDocumentComplete(ok);
        },
        Qt::QueuedConnection);
}

void TfmMain::wbGetDocumentComplete(bool ok)
{
    const QUrl url = m_pageUrl;
    if (!ok) {
        RetryUnreadablePage(url);
        return;
    }
    const quint64 serial = m_pageSerial;
    QPointer<TfmMain> self(this);
    m_getPage->readSnapshot([self, serial, url](const PageSnapshot& snapshot) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, serial, url, snapshot] {
                // The browser may have moved on, or the user stopped, while the page was read.
                if (self && serial == self->m_pageSerial && !self->m_runEnded)
                    self->RecordPage(url, snapshot);
            },
            Qt::QueuedConnection);
    });
}

void TfmMain::PageLoadTimedOut()
{
    // Whatever the browser still reports of this load is dropped; the page counts as one that
    // could not be read, so the bounded reloads apply.
    m_loadAbandoned = true;
    ++m_pageSerial;
    wbGet->stop();
    if (!m_runEnded)
        RetryUnreadablePage(m_loadingUrl);
}

void TfmMain::HarvestLeftTheSite(const QUrl& url)
{
    if (!Harvesting)
        return;
    ShowBox(QMessageBox::Critical, MessageText(60002),
            MessageText(60405) + u"\r\n"_s + url.toString());
    StopHarvest();
}

void TfmMain::RetryUnreadablePage(const QUrl& url)
{
    if (url != m_retryUrl) {
        m_retryUrl = url;
        m_pageRetries = 0;
    }
    if (m_pageRetries >= MaxPageRetries) {
        ShowBox(QMessageBox::Critical, MessageText(60002),
                MessageText(60404) + u"\r\n"_s + url.toString());
        StopHarvest();
        return;
    }
    ++m_pageRetries;
    m_retryTimer->start(pageRetryPauseMs);
}

void TfmMain::RecordPage(const QUrl& url, const PageSnapshot& snapshot)
{
    const std::optional<DayPageTexts> page = ReadDayPageTexts(snapshot);
    const QDate claimed = page ? ReadDateText(page->dateText) : QDate();
    const QDate today = QDate::currentDate();
    const RecordedDay recorded = claimed.isValid()
                                     ? DayToRecord(claimed, DayOfPageUrl(url.toString()), today)
                                     : RecordedDay();
    if (!recorded.day.isValid()) {
        RetryUnreadablePage(url);
        return;
    }
    const QDate day = recorded.day;
    m_pageRetries = 0;
    const DayTexts row = StoredDayTexts(*page);

    // Show the day and move the picker to the next one.
    sbPanel[0]->setText(MessageText(60201) + row.Date);
    dtpGet->setMaximumDate(today);
    SetPickerDate(dtpGet, NextHarvestDate(day, today));
    dtpGetChange();

    // Record.
    quint8 outcome = roRecorded;
    QString detail;
    bool stopped = false;
    if (cbWriteDB->isChecked()) {
        WriteConnection.open();
        try {
            InsertDay(WriteConnection, row, day);
        } catch (const StoreProviderError& e) {
            WriteConnection.close();
            if (IsDateRecorded(day)) {
                outcome = roAlreadyRecorded;
                detail = MessageText(60301);
            } else {
                outcome = roFailed;
                detail = MessageText(60302);
                ShowBox(QMessageBox::Critical, MessageText(60004),
                        MessageText(60401) + u"\r\n"_s + e.message());
            }
        } catch (const std::exception& e) {
            WriteConnection.close();
            outcome = roFailed;
            detail = MessageText(60303);
            ShowBox(QMessageBox::Critical, MessageText(60002),
                    MessageText(60402) + u"\r\n"_s + ErrorText(e));
            StopHarvest();
            stopped = true;
        }
        WriteConnection.close();
    }

    if (cbLog->isChecked())
        WriteLog(row.Date, detail, outcome);
    if (recorded.noted)
        NoteClaimedDate(day, row.Date);
    emit DayProcessed(day, page->dateText, outcome, detail);
    if (stopped)
        return;

    // Queue the photo; a name that could point outside the photo folders is not fetched.
    if (cbDownPhoto->isChecked() && outcome != roFailed && IsPlainFileName(row.Photo))
        EnqueuePhoto(row.Photo);

    // An unattended run may end before the archive does.
    if (HarvestLastDay.isValid() && day >= HarvestLastDay) {
        StopHarvest();
        return;
    }

    // Follow the next-day link, or end at the archive's last day.
    const QString next = NextDayLink(snapshot);
    if (!next.isEmpty()) {
        LoadPage(QUrl(next));
        return;
    }
    ShowBox(QMessageBox::Information, MessageText(60003), MessageText(60403));
    StopHarvest();
}

void TfmMain::NoteClaimedDate(const QDate& day, const QString& claimedText)
{
    const QString note = claimedText + u' ' + MessageText(60406) + day.toString(Qt::ISODate);
    if (cbLog->isChecked())
        AppendLogLine(LogPath, note + u"  "_s + LogTimeStamp(QDateTime::currentDateTime()),
                      MessageText(60601));
    emit PageDateNote(day, note);
}
