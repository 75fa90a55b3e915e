#include "app/TfmMain.h"

#include "app/AboutTab.h"
#include "app/ControlMaking.h"
#include "app/InstanceLock.h"
#include "app/Language.h"
#include "app/MessageIds.h"
#include "app/PodApplication.h"
#include "app/PodError.h"
#include "app/PodStatusBar.h"
#include "app/PodTray.h"
#include "app/ProcessLog.h"
#include "app/RenderedPages.h"
#include "app/Resource.h"
#include "app/Startup.h"
#include "download/DownloadEngine.h"
#include "export/UrlListExport.h"
#include "gallery/GalleryTab.h"
#include "harvest/ArchiveCalendar.h"
#include "harvest/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "view/ViewTab.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cstdio>

using namespace Qt::StringLiterals;

TfmMain::TfmMain(const PodOptions& options, QWidget* parent)
    : QMainWindow(parent), m_context(options)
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
}

TfmMain::~TfmMain()
{
    m_downloads->StopDownloads();
}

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
    // Steps 2 to 7, the lock and the record store.
    m_instanceLock = std::make_unique<InstanceLock>();
    if (!RunStartupChecks(m_context, *m_instanceLock))
        return false;

    // Step 8 to 12.
    m_harvest->Harvesting = false;
    ApplyLanguage(this, m_context.LanguageCode);
    CenterOnMonitor(this);
    if (auto* app = qobject_cast<PodApplication*>(QCoreApplication::instance())) {
        // The application may outlive the window: then the failure only ends the program.
        app->setExceptionHandler([window = QPointer<TfmMain>(this)](const std::exception& e) {
            if (window) {
                window->AppException(e);
            } else {
                WriteBoxToStandardError(u"pod"_s, ErrorText(e));
                QCoreApplication::exit(1);
            }
        });
    }
    m_tray->tiPod->setIcon(windowIcon());

    // Steps 13 to 16: the download queue, the saved queue and the manager.
    m_downloads->StartDownloads();

    // Steps 17 and 18.
    sbPod->sbPanel[0]->setText(MessageText(Msg::Ready));
    tsGet->plGetTopResize();
    m_started = true;
    m_context.started = true;
    return true;
}

void TfmMain::AppException(const std::exception& e)
{
    if (m_closing)
        return;
    m_closing = true;
    const QString caption = MessageText(60001);
    const QString text = MessageText(60101) + u"\r\n"_s + ErrorText(e);
    // Before start-up has finished, ShowBox already copies an error box to standard error.
    if (m_started && !m_context.seams.printsBoxes)
        WriteBoxToStandardError(caption, text);
    ShowBox(QMessageBox::Critical, caption, text);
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
    m_downloads->StopDownloads();
    if (!tsView->cbKeep->isChecked())
        DeleteRenderedPages();
}

void TfmMain::DeleteRenderedPages()
{
    const QString folder = QFileInfo(m_context.TemplatePath).path();
    DeleteRenderedPagesIn(folder.isEmpty() ? u"."_s : folder);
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
    m_harvest = std::make_unique<HarvestEngine>(m_context);
    m_downloads = std::make_unique<DownloadEngine>(m_context);
    tsGet = new GetTab(m_context, *m_harvest);
    pcMain->addTab(tsGet, u"Get from Orvanta Website"_s);
    tsGet->ShowQueue(m_downloads->queueModel());

    sbPod = new PodStatusBar(this);
    setStatusBar(sbPod);
    m_tray = new PodTray(this);
    if (!m_context.seams.notify)
        m_context.seams.notify = [this](const QString& title, const QString& text) {
            m_tray->Notify(title, text);
        };

    connect(m_harvest.get(), &HarvestEngine::StatusText, sbPod->sbPanel[0], &QLabel::setText);
    connect(m_harvest.get(), &HarvestEngine::PhotoFound, m_downloads.get(),
            &DownloadEngine::EnqueuePhoto);
    connect(m_downloads.get(), &DownloadEngine::StatusChanged, this, &TfmMain::ShowDownloadStatus);
}

void TfmMain::ShowDownloadStatus(const QString& workersText, const QString& countText)
{
    m_tray->tiPod->setToolTip(m_harvest->Harvesting
                                  ? sbPod->sbPanel[0]->text() + u"\r\n"_s + countText
                                  : ApplicationTitle());
    sbPod->sbPanel[2]->setText(workersText);
    sbPod->sbPanel[3]->setText(countText);
}

bool TfmMain::ConfirmUnfinishedDownloads()
{
    return m_downloads->ConfirmUnfinishedDownloads();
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
                                 static_cast<QWidget*>(tsAbout)})
            control->setEnabled(!running);
    });
    // A day double-clicked in the search results or the gallery opens in the View tab.
    const auto showInViewTab = [this](const QDate& day) {
        pcMain->setCurrentWidget(tsView);
        tsView->showDay(day);
    };
    connect(tsSearch, &SearchTab::dayChosen, this, showInViewTab);
    connect(tsGallery, &GalleryTab::dayChosen, this, showInViewTab);
}
