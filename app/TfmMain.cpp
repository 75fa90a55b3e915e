#include "app/TfmMain.h"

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
#include "harvest/ArchiveCalendar.h"
#include "harvest/GetTab.h"
#include "harvest/HarvestEngine.h"
#include "store/RecordStore.h"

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

namespace {

QFrame* panel(QWidget* parent, const char* name, QFrame::Shadow shadow = QFrame::Plain)
{
    return MakePanel(parent, name, shadow);
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    return MakeDatePicker(parent, name);
}

} // namespace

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
    setupView();
    setupSearch();
    setupExport();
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
    buildViewTab();
    buildSearchTab();
    buildAboutTab();
    pcMain->setCurrentIndex(0);
    resize(800, 600);
}

void TfmMain::buildViewTab()
{
    tsView = named(new QWidget, "tsView", 32002);
    pcMain->addTab(tsView, u"View locally"_s);
    auto* layout = new QVBoxLayout(tsView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    plViewTop = panel(tsView, "plViewTop");
    plViewTop->setFixedHeight(23);
    edFile = named(new QLineEdit(plViewTop), "edFile");
    edFile->setGeometry(0, 0, 633, 21);
    edFile->setReadOnly(true);
    edFile->setFocusPolicy(Qt::NoFocus);
    dtpView = datePicker(plViewTop, "dtpView");
    dtpView->setGeometry(704, 0, 81, 21);
    stView = named(new QLabel(plViewTop), "stView", 32201);
    stView->setGeometry(640, 3, 61, 17);

    plViewBw = panel(tsView, "plViewBw", QFrame::Sunken);
    auto* bwLayout = new QVBoxLayout(plViewBw);
    bwLayout->setContentsMargins(1, 1, 1, 1);
    wbView = named(new QWebEngineView(plViewBw), "wbView");
    wbView->setFocusPolicy(Qt::NoFocus);
    bwLayout->addWidget(wbView);

    plViewBottom = panel(tsView, "plViewBottom");
    plViewBottom->setFixedHeight(26);
    cbKeep = named(new QCheckBox(plViewBottom), "cbKeep", 32202);
    cbKeep->setGeometry(624, 6, 153, 17);

    layout->addWidget(plViewTop);
    layout->addWidget(plViewBw, 1);
    layout->addWidget(plViewBottom);
}

void TfmMain::buildSearchTab()
{
    tsSearch = named(new QWidget, "tsSearch", 32004);
    pcMain->addTab(tsSearch, u"Search local database"_s);
    auto* layout = new QVBoxLayout(tsSearch);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    plSearchTop = panel(tsSearch, "plSearchTop");
    plSearchTop->setFixedHeight(49);
    stQuick = named(new QLabel(plSearchTop), "stQuick", 35001);
    stQuick->setGeometry(8, 19, 154, 17);
    edQS = named(new QLineEdit(plSearchTop), "edQS");
    edQS->setGeometry(168, 16, 129, 21);
    btnQS = named(new QPushButton(plSearchTop), "btnQS", 35003);
    btnQS->setGeometry(304, 13, 75, 25);
    stFS = named(new QLabel(plSearchTop), "stFS", 35002);
    stFS->setGeometry(408, 19, 78, 17);
    edFS = named(new QLineEdit(plSearchTop), "edFS");
    edFS->setGeometry(496, 16, 193, 21);
    btnFS = named(new QPushButton(plSearchTop), "btnFS", 35003);
    btnFS->setGeometry(696, 13, 75, 25);

    plSearchResult = panel(tsSearch, "plSearchResult");
    auto* resultLayout = new QVBoxLayout(plSearchResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    sgResult = named(new QTableWidget(2, 4, plSearchResult), "sgResult");
    sgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgResult->setSelectionMode(QAbstractItemView::SingleSelection);
    sgResult->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgResult->horizontalHeader()->setVisible(false);
    sgResult->verticalHeader()->setVisible(false);
    const int widths[4] = {31, 70, 527, 132};
    for (int c = 0; c < 4; ++c)
        sgResult->setColumnWidth(c, widths[c]);
    for (int r = 0; r < 2; ++r)
        sgResult->setRowHeight(r, 18);
    resultLayout->addWidget(sgResult);

    layout->addWidget(plSearchTop);
    layout->addWidget(plSearchResult, 1);
}

void TfmMain::buildAboutTab()
{
    tsAbout = named(new QWidget, "tsAbout", 32003);
    pcMain->addTab(tsAbout, u"About"_s);
    iAbout = named(new QLabel(tsAbout), "iAbout");
    iAbout->setGeometry(45, 32, 700, 402);
    plABottom = panel(tsAbout, "plABottom");
    stHome = named(new QLabel(plABottom), "stHome", 34001);
    stHome->setGeometry(88, 11, 250, 25);
    stDonate = named(new QLabel(plABottom), "stDonate", 34002);
    stDonate->setGeometry(490, 11, 219, 25);
}

bool TfmMain::FormCreate()
{
    // Steps 2 to 7, the lock and the record store.
    m_instanceLock = std::make_unique<InstanceLock>();
    if (!RunStartupChecks(m_context, *m_instanceLock))
        return false;

    // Step 8 to 12.
    m_harvest->Harvesting = false;
    ApplyLanguage(this, LanguageCode);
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
    if (m_started && !seams.printsBoxes)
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
    if (!cbKeep->isChecked())
        DeleteRenderedPages();
}

void TfmMain::DeleteRenderedPages()
{
    const QString folder = QFileInfo(TemplatePath).path();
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
