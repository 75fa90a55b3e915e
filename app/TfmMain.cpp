#include "app/TfmMain.h"

#include "about/AboutTab.h"
#include "app/InstanceServer.h"
#include "base/ArchiveCalendar.h"
#include "base/CountText.h"
#include "base/DateText.h"
#include "base/DurationText.h"
#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/PodSettings.h"
#include "base/ProcessLog.h"
#include "base/RenderedPages.h"
#include "captions/CaptionRepair.h"
#include "desktop/CatchUpNotice.h"
#include "desktop/DailyCollector.h"
#include "desktop/PodTray.h"
#include "desktop/SettingsDialog.h"
#include "download/DownloadEngine.h"
#include "download/DownloadStatus.h"
#include "export/UrlListExport.h"
#include "gallery/GalleryTab.h"
#include "get/CheckCollectionDialog.h"
#include "get/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectionSession.h"
#include "run/RunReport.h"
#include "run/WallpaperSetter.h"
#include "search/SearchTab.h"
#include "store/PodError.h"
#include "store/RecordStore.h"
#include "view/ViewTab.h"
#include "widgets/ControlMaking.h"
#include "widgets/PodStatusBar.h"
#include "widgets/Resource.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

TfmMain::TfmMain(const PodOptions& options, QWidget* parent)
    : QMainWindow(parent), m_context(options), m_startPublisherHost(options.publisherHost),
      m_startHomeHost(options.homeHost)
{
    setObjectName(u"fmMain"_s);
    setProperty("Tag", 32000);
    m_context.boxOwner = this;
    QFont font(u"Tahoma"_s);
    font.setPixelSize(11);
    setFont(font);
    buildControls();
    setupWindow();
    wireOtherTabs();
    setupCollectorAndWallpaper();
}

// The session stops the downloads as it goes.
TfmMain::~TfmMain() = default;

void TfmMain::buildControls()
{
    pcMain = named(new QTabWidget(this), "pcMain");
    pcMain->setDocumentMode(true);
    setCentralWidget(pcMain);
    setupGetAndDownloads();
    buildOtherTabs();
    pcMain->setCurrentIndex(0);
    resize(800, 600);
}

bool TfmMain::FormCreate()
{
    // The session's start-up: the working folder's files, the lock and the record store (a
    // failure is its box), and the error handler: an error that escapes ends the program with
    // its box.
    connect(m_session.get(), &CollectionSession::StartFailed, this,
            [this](const QString& caption, const QString& text) {
                m_context.ShowBox(QMessageBox::Critical, caption, text);
            });
    connect(m_session.get(), &CollectionSession::FatalError, this, &TfmMain::ShowFatalError);
    if (!m_session->CheckStart())
        return false;

    // The language, the tray menu's captions and the window's place.
    ApplyLanguage(this, m_context.LanguageCode);
    m_tray->miAutoCollect->setText(MessageText(Msg::AutomaticCollectionAction));
    m_tray->miWallpaper->setText(MessageText(Msg::SetWallpaperAction));
    CenterOnMonitor(this);
    m_tray->tiPod->setIcon(windowIcon());
    m_tray->miSettings->setText(MessageText(Msg::SettingsEntry));
    m_tray->noticeActionText = MessageText(Msg::ShowNotice);
    tsAbout->btnSettings->setText(MessageText(Msg::SettingsEntry));

    // The downloads: the queue, the saved queue and the manager.
    m_session->StartDownloads();

    // The recovery actions, captioned in the user's language.
    tsGet->miRetryFailed->setText(MessageText(Msg::RetryFailedDownloads));
    m_tray->miRetry->setText(MessageText(Msg::RetryFailedDownloads));
    tsGet->miRepairPhotos->setText(MessageText(Msg::RepairMissingPhotos));
    tsGet->miCheckCollection->setText(MessageText(Msg::CheckCollectionMenu));

    // Ready: the status line and the Get tab's layout.
    sbPod->SetPanelText(0, MessageText(Msg::Ready));
    tsGet->plGetTopResize();
    m_started = true;
    m_context.started = true;
    startSearchIndex();

    // A second start for this folder brings this window forward or hands its run over.
    m_instanceServer = std::make_unique<InstanceServer>(m_context, *m_session);
    connect(m_instanceServer.get(), &InstanceServer::activateRequested, m_tray,
            &PodTray::miRestoreClick);
    m_instanceServer->listen(QDir::currentPath());
    ApplyAutomaticCollection();
    return true;
}

void TfmMain::startSearchIndex()
{
    // Until it is in step, searches read every day as before.
    m_indexBuilder = std::make_unique<SearchIndexBuilder>(m_context.paths.store());
    connect(m_indexBuilder.get(), &SearchIndexBuilder::Progress, this,
            [this](qint64 done, qint64 total) {
                if (total > 0)
                    sbPod->showMessage(
                        MessageText(Msg::SearchIndexProgress)
                            .arg(QLocale().toString(done), QLocale().toString(total)));
            });
    connect(m_indexBuilder.get(), &SearchIndexBuilder::Finished, this,
            [this](bool, const QString& error) {
                if (error.isEmpty())
                    sbPod->clearMessage();
                else
                    sbPod->showMessage(MessageText(Msg::SearchIndexFailed).arg(error));
            });
    m_indexBuilder->Begin();
}

void TfmMain::AppException(const std::exception& e)
{
    ShowFatalError(MessageText(Msg::UnexpectedErrorCaption),
                   MessageText(Msg::UnexpectedError) + u"\r\n"_s + ErrorText(e));
}

void TfmMain::ShowFatalError(const QString& caption, const QString& text)
{
    if (m_closing)
        return;
    m_closing = true;
    // Before start-up has finished, ShowBox already copies an error box to standard error.
    if (m_started && !m_context.seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    m_context.ShowFatalBox(caption, text);
    // No close question, no saved queue, no deleted pages: the program just ends.
    QCoreApplication::exit(1);
}

QString TfmMain::MessageText(int number) const
{
    return m_context.MessageText(number);
}

QMessageBox::StandardButton TfmMain::ShowBox(QMessageBox::Icon icon, const QString& caption,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons)
{
    return m_context.ShowBox(icon, caption, text, buttons);
}

void TfmMain::WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome)
{
    m_context.WriteLog(dateText, detail, outcome);
}

bool TfmMain::FormCloseQuery()
{
    return ConfirmUnfinishedDownloads();
}

void TfmMain::FormClose()
{
    // The close question has kept the unfinished downloads already.
    m_session->Close(false, tsView->cbKeep->isChecked());
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    if (!m_started || m_closing) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closing = true;
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce && m_started) {
        m_shownOnce = true;
        FitToScreen();
        // The tray's menu is there beside the open window too.
        m_tray->ShowIcon();
        if (pcMain->currentWidget() == tsGet)
            tsGet->tsGetShow();
    }
}

void TfmMain::CheckPickerDate(QDateEdit* picker)
{
    ::CheckPickerDate(picker, m_context);
}

// ---- Get tab, harvest and downloads ----

void TfmMain::setupGetAndDownloads()
{
    // The engines come first: the Get tab shows the harvest's page and the downloads' queue.
    m_session = std::make_unique<CollectionSession>(m_context);
    m_harvest = &m_session->harvest();
    m_downloads = &m_session->downloads();
    tsGet = new GetTab(m_context, *m_session);
    pcMain->addTab(tsGet, u"Get from Orvanta Website"_s);
    tsGet->ShowQueue(m_downloads->queueModel());

    sbPod = new PodStatusBar(this);
    setStatusBar(sbPod);
    m_tray = new PodTray(this);
    if (!m_context.seams.notify)
        m_context.seams.notify = [this](const QString& title, const QString& text,
                                        const QDate& day) { m_tray->Notify(title, text, day); };
    // A click on a notice about a day shows that day.
    connect(m_tray, &PodTray::NoticeClicked, this, [this](const QDate& day) {
        if (day.isValid())
            ShowDayInView(day);
    });

    m_context.seams.hiddenInTray = [this] { return m_tray->IsHiddenInTray(); };

    connect(m_harvest, &HarvestEngine::StatusText, sbPod,
            [this](const QString& text) { sbPod->SetPanelText(0, text); });
    connect(m_harvest, &HarvestEngine::HarvestStarted, this, [this] {
        m_runEndPending = false;
        ShowHarvestProgress();
    });
    connect(m_harvest, &HarvestEngine::ProgressChanged, this, &TfmMain::ShowHarvestProgress);
    connect(m_harvest, &HarvestEngine::HarvestStopped, this, [this] {
        m_progressText.clear();
        sbPod->HideProgress();
    });
    connect(m_harvest, &HarvestEngine::UpToDate, this, &TfmMain::ShowUpToDate);
    // What goes wrong in a harvest is shown in a box.
    connect(m_harvest, &HarvestEngine::PageGivenUp, this, [this](const QUrl&, const QString& text) {
        ShowBox(QMessageBox::Critical, MessageText(Msg::ErrorCaption), text);
    });
    connect(m_harvest, &HarvestEngine::HarvestLeftSite, this,
            [this](const QUrl&, const QString& text) {
                ShowBox(QMessageBox::Critical, MessageText(Msg::ErrorCaption), text);
            });
    connect(m_harvest, &HarvestEngine::StoreFailed, this,
            [this](const QDate&, const QString& caption, const QString& text) {
                ShowBox(QMessageBox::Critical, caption, text);
            });
    // A store held by another program: said in the status bar while the day waits.
    connect(m_harvest, &HarvestEngine::StoreHeld, this, [this](const QString& text) {
        sbPod->showMessage(text, m_context.options().storeWaitMs);
    });
    // A damaged search index is made anew in the background; searches read every day meanwhile.
    connect(m_harvest, &HarvestEngine::SearchIndexOutOfStep, this, [this](const QString& error) {
        sbPod->showMessage(MessageText(Msg::SearchIndexDamagedLog).arg(error));
        if (m_indexBuilder)
            m_indexBuilder->Again();
    });
    connect(m_harvest, &HarvestEngine::ArchiveEndReached, this, [this] {
        m_runEndPending = true;
        ShowRunEndWhenFetched();
    });
    connect(m_downloads, &DownloadEngine::DownloadStatusChanged, this,
            &TfmMain::ShowRunEndWhenFetched);
    // The new days of a run are told by one notice at its end, when nobody watches the window.
    m_catchUpNotice = new CatchUpNotice(m_context, *m_harvest, this);
    connect(tsGet->miRetryFailed, &QAction::triggered, this, &TfmMain::RetryFailedDownloads);
    connect(m_tray->miRetry, &QAction::triggered, this, &TfmMain::RetryFailedDownloads);
    connect(tsGet->miRepairPhotos, &QAction::triggered, this, &TfmMain::RepairMissingPhotos);
    connect(tsGet->miCheckCollection, &QAction::triggered, this, &TfmMain::CheckCollection);
    connect(m_harvest, &HarvestEngine::PhotoFound, m_downloads, &DownloadEngine::EnqueuePhoto);
    connect(m_harvest, &HarvestEngine::PhotoFileMissing, m_downloads,
            &DownloadEngine::EnqueuePhotoFile);
    connect(m_downloads, &DownloadEngine::StatusChanged, this, &TfmMain::ShowDownloadStatus);
    connect(m_downloads, &DownloadEngine::ManagerError, this, [this](const QString& text) {
        ShowBox(QMessageBox::Critical, MessageText(Msg::DownloadManagerErrorCaption), text);
    });
    connect(m_downloads, &DownloadEngine::DownloadsPaused, this, [this](const QString& text) {
        ShowBox(QMessageBox::Warning, MessageText(Msg::DownloadsPausedCaption), text);
    });
}

void TfmMain::ShowDownloadStatus(const DownloadCounts& counts)
{
    const QString countText = QueueCountText(m_downloads->Texts(), counts);
    // The photos fetched move a running harvest's progress on too.
    if (m_harvest->isHarvesting() && !m_progressText.isEmpty())
        ShowHarvestProgress();
    QString tip = ApplicationTitle();
    if (m_harvest->isHarvesting()) {
        tip = sbPod->sbPanel[0]->text() + u"\r\n"_s + countText;
        if (!m_progressText.isEmpty())
            tip += u"\r\n"_s + m_progressText;
    } else if (m_downloads->ActiveDownloads() > 0) {
        // Downloads going on after a harvest: how many fetch and how many wait to retry.
        tip += u"\r\n"_s + countText;
    }
    m_tray->tiPod->setToolTip(tip);
    sbPod->ShowDownloads(m_downloads->Texts(), counts);
    m_shownToDo = counts.toDo;
}

void TfmMain::ShowHarvestProgress()
{
    if (!m_harvest->isHarvesting())
        return;
    const HarvestProgress progress = m_harvest->progress();
    m_progressText =
        ProgressText(m_context, progress, m_session->tally().PhotosSince(m_downloads->Tally()));
    const QString timeLeft =
        !progress.endKnown() ? ProgressPace(m_context, progress.msPerDay)
        : progress.msLeft >= 0
            ? MessageText(Msg::ProgressTimeLeft).arg(DurationText(m_context, progress.msLeft))
            : QString();
    sbPod->ShowProgress(progress.daysDone, progress.daysToGo, timeLeft, m_progressText);
    m_tray->tiPod->setToolTip(sbPod->sbPanel[0]->text() + u"\r\n"_s + m_progressText);
}

void TfmMain::ShowUpToDate(const QDate& newest)
{
    ShowRunEndText(
        MessageText(Msg::CollectionUpToDate).arg(QLocale().toString(newest, QLocale::LongFormat)));
}

void TfmMain::ShowRunEndText(const QString& text)
{
    // A run handed over by a command ends with a notice: the command's terminal has its
    // summary, and nobody at the window waits for a box.
    if (m_instanceServer && m_instanceServer->runGoing()) {
        m_context.Notify(MessageText(Msg::InformationCaption),
                         QString(text).replace(u"\r\n"_s, u"\n"_s));
        return;
    }
    ShowBox(QMessageBox::Information, MessageText(Msg::InformationCaption), text);
}

void TfmMain::ShowRunEndWhenFetched()
{
    if (!m_runEndPending || m_downloads->ActiveDownloads() > 0)
        return;
    m_runEndPending = false;
    ShowRunEnd();
}

void TfmMain::ShowRunEnd()
{
    // In the tray, the run's notice of its new days is its end's one notice.
    if (m_catchUpNotice->toldLastRun() && m_context.WindowHidden())
        return;
    ShowRunEndText(MessageText(Msg::NewestDayReached) + u"\r\n"_s +
                   RunSummaryText(m_context, m_session->tally().days(),
                                  m_session->tally().PhotosSince(m_downloads->Tally())) +
                   CaptionFailureText(m_harvest->captionTally()));
}

QString TfmMain::CaptionFailureText(const CaptionTally& tally) const
{
    if (tally.failed == 0)
        return QString();
    return u"\r\n"_s +
           MessageText(Msg::CaptionsNotWritten).arg(tally.failed).arg(tally.causes.join(u"; "_s));
}

void TfmMain::RetryFailedDownloads()
{
    const int retried = m_downloads->RetryFailedDownloads();
    ShowBox(QMessageBox::Information, MessageText(Msg::InformationCaption),
            CountText(m_context, retried, Msg::RetryQueuedOne, Msg::RetryQueued));
}

void TfmMain::CheckCollection()
{
    if (!m_checkDialog)
        m_checkDialog = std::make_unique<CheckCollectionDialog>(m_context, *m_downloads, this);
    m_checkDialog->show();
    m_checkDialog->raise();
    m_checkDialog->activateWindow();
}

void TfmMain::RepairMissingPhotos()
{
    try {
        const int queued = m_downloads->QueueMissingPhotos();
        const QString photos =
            CountText(m_context, queued, Msg::RepairQueuedOne, Msg::RepairQueued);
        if (!m_context.options().writeCaptions) {
            ShowBox(QMessageBox::Information, MessageText(Msg::InformationCaption), photos);
            return;
        }
        WriteMissingCaptions(photos);
    } catch (const std::exception& e) {
        ShowBox(QMessageBox::Critical, MessageText(Msg::ErrorCaption),
                MessageText(Msg::StoreUnusable) + u"\r\n"_s + ErrorText(e));
    }
}

void TfmMain::WriteMissingCaptions(const QString& photos)
{
    // The sidecars are written in a thread of their own; the box tells both when they are.
    if (!m_captionRepair) {
        m_captionRepair = std::make_unique<CaptionRepair>();
        connect(m_captionRepair.get(), &CaptionRepair::Finished, this,
                [this](const CaptionTally& tally, const QString& storeError) {
                    QStringList lines;
                    if (!m_captionRepairPhotos.isEmpty())
                        lines << m_captionRepairPhotos;
                    lines << MessageText(Msg::CaptionsWritten).arg(tally.written);
                    if (tally.failed > 0)
                        lines << MessageText(Msg::CaptionsNotWritten)
                                     .arg(tally.failed)
                                     .arg(tally.causes.join(u"; "_s));
                    if (!storeError.isEmpty())
                        lines << storeError;
                    ShowBox(QMessageBox::Information, MessageText(Msg::InformationCaption),
                            lines.join(u"\r\n"_s));
                });
    }
    if (m_captionRepair->Start(m_context.paths, m_context.options().publisherHost))
        m_captionRepairPhotos = photos;
    else if (!photos.isEmpty())
        ShowBox(QMessageBox::Information, MessageText(Msg::InformationCaption), photos);
}

bool TfmMain::ConfirmUnfinishedDownloads()
{
    // The entries counted are those the saved queue would hold: waiting, in flight, or failed
    // in this run and to be tried again. The status bar is brought up to date first, so that
    // the question and the queue count name the same number.
    m_downloads->UpdateStatus();
    const int unfinished = m_shownToDo;
    const bool collecting = m_harvest->isHarvesting();
    if (unfinished == 0 && !collecting) {
        m_downloads->KeepUnfinishedDownloads();
        return true;
    }
    QStringList lines;
    if (collecting)
        lines << MessageText(Msg::CloseWhileCollecting);
    if (unfinished > 0)
        lines << CountText(m_context, unfinished, Msg::StillToFetchOne, Msg::StillToFetchMany);
    if (m_context.ShowBox(
            QMessageBox::Question, MessageText(Msg::ConfirmCaption), lines.join(u"\r\n"_s),
            QMessageBox::Yes | QMessageBox::No,
            {{QMessageBox::Yes, MessageText(unfinished > 0 ? Msg::FetchNextTime : Msg::CloseNow)},
             {QMessageBox::No, MessageText(Msg::KeepRunning)}}) != QMessageBox::Yes)
        return false;
    m_downloads->KeepUnfinishedDownloads();
    return true;
}

// ---- automatic collection and the wallpaper ----

void TfmMain::setupCollectorAndWallpaper()
{
    m_collector = new DailyCollector(m_context, *m_session, this);
    connect(m_tray->miAutoCollect, &QAction::triggered, this, [this](bool on) {
        QSettings().setValue(AutomaticCollectionKey, on);
        m_collector->setEnabled(on);
    });
    connect(m_tray->miWallpaper, &QAction::triggered, this, [this] {
        QDate newest;
        try {
            newest = LatestRecordedDate(m_context.paths.store());
        } catch (const std::exception&) {
            // An unreadable store has no photo to offer; the box says so.
        }
        SetWallpaper(newest);
    });
    connect(tsView, &ViewTab::wallpaperRequested, this, &TfmMain::SetWallpaper);
}

void TfmMain::ApplyAutomaticCollection()
{
    const bool on = QSettings().value(AutomaticCollectionKey, false).toBool();
    m_tray->miAutoCollect->setChecked(on);
    m_collector->setEnabled(on);
}

void TfmMain::ApplyHostSettings()
{
    // A run going on keeps the host it started with (its pages are checked against it): the
    // change waits for its end.
    if (m_harvest->isHarvesting()) {
        if (!m_hostChangePending) {
            m_hostChangePending = true;
            connect(
                m_harvest, &HarvestEngine::HarvestStopped, this,
                [this] {
                    if (std::exchange(m_hostChangePending, false))
                        ApplyHostSettings();
                },
                Qt::SingleShotConnection);
        }
        return;
    }
    const PodSettings settings = PodSettings::Load();
    PodOptions& options = m_context.options();
    options.publisherHost =
        settings.publisherHost.isEmpty() ? m_startPublisherHost : settings.publisherHost;
    options.homeHost = settings.homeHost.isEmpty() ? m_startHomeHost : settings.homeHost;
    // The next Start and the photos queued from now on take the new host.
    m_downloads->FollowPublisherHost();
    tsGet->dtpGetCloseUp();
}

void TfmMain::SetWallpaper(const QDate& day)
{
    const QString file = DayWallpaperFile(day, m_context.paths);
    if (file.isEmpty()) {
        ShowBox(QMessageBox::Warning, MessageText(Msg::WallpaperCaption),
                MessageText(Msg::NoPhotoForWallpaper));
        return;
    }
    if (!m_wallpaper) {
        m_wallpaper = std::make_unique<WallpaperSetter>(m_context);
        connect(m_wallpaper.get(), &WallpaperSetter::Finished, this,
                [this](bool ok, const QString& message) {
                    ShowBox(ok ? QMessageBox::Information : QMessageBox::Warning,
                            MessageText(Msg::WallpaperCaption), message);
                });
    }
    // A request while the wallpaper is being set is dropped: the first one's box follows.
    m_wallpaper->start(file);
}

// ---- View, Search, About and export ----
// The tabs after the Get tab, each a class of its own, and the export of the URL lists. The
// window only puts them in place and carries what one of them reports to another.

void TfmMain::buildOtherTabs()
{
    tsView = new ViewTab(m_context);
    pcMain->addTab(tsView, u"View locally"_s);
    tsGallery = new GalleryTab(m_context);
    pcMain->addTab(tsGallery, u"Gallery"_s);
    tsOverview = new OverviewTab(m_context);
    pcMain->addTab(tsOverview, u"Overview"_s);
    tsSearch = new SearchTab(m_context);
    pcMain->addTab(tsSearch, u"Search local database"_s);
    tsAbout = new AboutTab(m_context);
    pcMain->addTab(tsAbout, u"About"_s);
    m_urlListExport = new UrlListExport(m_context, this);
}

void TfmMain::wireOtherTabs()
{
    connect(tsGet->btnExportPhotoURL, &QPushButton::clicked, m_urlListExport,
            &UrlListExport::btnExportPhotoURLClick);

    // While a search runs nothing else of the window can be used.
    connect(tsSearch, &SearchTab::searchRunning, this, [this](bool running) {
        for (QWidget* control : {static_cast<QWidget*>(pcMain), static_cast<QWidget*>(tsGet),
                                 static_cast<QWidget*>(tsView), static_cast<QWidget*>(tsGallery),
                                 static_cast<QWidget*>(tsOverview), static_cast<QWidget*>(tsAbout)})
            control->setEnabled(!running);
    });
    connect(m_tray->miSettings, &QAction::triggered, this, &TfmMain::ShowSettings);
    connect(tsAbout, &AboutTab::settingsRequested, this, &TfmMain::ShowSettings);
    connect(tsGet, &GetTab::settingsRequested, this, &TfmMain::ShowSettings);
    // Ctrl+, opens the settings from anywhere in the window (the tray's menu shows the keys).
    m_tray->miSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addAction(m_tray->miSettings);
    // A day double-clicked in the search results or the gallery opens in the View tab.
    connect(tsSearch, &SearchTab::dayChosen, this, &TfmMain::ShowDayInView);
    connect(tsGallery, &GalleryTab::dayChosen, this, &TfmMain::ShowDayInView);
    // The Overview tab shows a recorded day, fetches a day not recorded, and queues a day's
    // missing or cut photo files as the repair does; it looks again as days and photos come.
    connect(tsOverview, &OverviewTab::dayChosen, this, &TfmMain::ShowDayInView);
    connect(tsOverview, &OverviewTab::dayFetchAsked, this, &TfmMain::FetchDay);
    connect(tsOverview, &OverviewTab::photosFetchAsked, this,
            [this](const QList<MissingPhoto>& photos) {
                for (const MissingPhoto& photo : photos)
                    m_downloads->EnqueuePhotoFile(photo.fileName, photo.large);
            });
    connect(m_downloads, &DownloadEngine::PhotoFileFinished, tsOverview,
            &OverviewTab::collectionChanged);
    connect(m_session.get(), &CollectionSession::DayRecorded, tsOverview,
            &OverviewTab::collectionChanged);
    // A photo that comes while the gallery shows its day's placeholder becomes its thumbnail.
    connect(m_downloads, &DownloadEngine::PhotoFileFinished, tsGallery,
            [this](const QString& fileName, bool large) {
                if (!large)
                    tsGallery->photoArrived(fileName);
            });
    // A day recorded while the gallery is open takes its place there.
    connect(m_session.get(), &CollectionSession::DayRecorded, tsGallery,
            [this](const QDate& day, const DayTexts& written) {
                if (!written.Date.isEmpty())
                    tsGallery->dayRecorded(day, written);
            });
}

void TfmMain::ShowDayInView(const QDate& day)
{
    pcMain->setCurrentWidget(tsView);
    tsView->showDay(day);
}

void TfmMain::FetchDay(const QDate& day)
{
    if (m_harvest->isHarvesting() || m_session->isAsking()) {
        ShowBox(QMessageBox::Information, MessageText(Msg::InformationCaption),
                MessageText(Msg::OverviewCollectionRunning).arg(FullDateText(QLocale(), day)));
        return;
    }
    CollectRequest request;
    request.from = day;
    request.to = day;
    request.logDays = tsGet->cbLog->isChecked();
    m_session->HarvestFrom(day, request);
}

void TfmMain::ShowSettings()
{
    if (!m_settingsDialog) {
        m_settingsDialog = new SettingsDialog(m_context, this);
        m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose);
        // The automatic collection follows a saved change at once; the rest at the next start.
        connect(m_settingsDialog, &QDialog::accepted, this, &TfmMain::ApplyAutomaticCollection);
        connect(m_settingsDialog, &QDialog::accepted, this, &TfmMain::ApplyHostSettings);
        connect(m_settingsDialog, &SettingsDialog::WriteMissingCaptions, this,
                [this] { WriteMissingCaptions(); });
    }
    m_settingsDialog->show();
    m_settingsDialog->raise();
    m_settingsDialog->activateWindow();
}
