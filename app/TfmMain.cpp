#include "app/TfmMain.h"

#include "app/AboutTab.h"
#include "app/InstanceLock.h"
#include "app/Language.h"
#include "app/PodApplication.h"
#include "app/PodError.h"
#include "app/ProcessLog.h"
#include "app/RenderedPages.h"
#include "app/Resource.h"
#include "download/DownloadQueue.h"
#include "download/QueueKeeper.h"
#include "download/TManageThread.h"
#include "export/UrlListExport.h"
#include "harvest/ArchiveCalendar.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "view/ViewTab.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T* named(T* object, const char* name, int tag = 0)
{
    object->setObjectName(QString::fromLatin1(name));
    if (tag > 0)
        object->setProperty("Tag", tag);
    return object;
}

QFrame* panel(QWidget* parent, const char* name, QFrame::Shadow shadow = QFrame::Plain)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(shadow == QFrame::Sunken ? QFrame::StyledPanel : QFrame::NoFrame);
    frame->setFrameShadow(shadow);
    return frame;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* picker = named(new QDateEdit(parent), name);
    picker->setCalendarPopup(true);
    picker->setMinimumDate(FirstArchiveDay);
    picker->setMaximumDate(QDate::currentDate());
    picker->setDisplayFormat(PickerDateFormat(QLocale::system()));
    // The designed picker is narrow: a slightly smaller font keeps a four-digit year in view.
    QFont font = picker->font();
    font.setPixelSize(10);
    picker->setFont(font);
    picker->setFrame(false);
    return picker;
}

} // namespace

TfmMain::TfmMain(const PodOptions& options, QWidget* parent)
    : QMainWindow(parent), m_context(options)
{
    pageRetryPauseMs = options.pageRetryPauseMs;
    setObjectName(u"fmMain"_s);
    setProperty("Tag", 32000);
    m_context.boxOwner = this;
    QFont font(u"Tahoma"_s);
    font.setPixelSize(11);
    setFont(font);
    buildControls();
    setupWindow();
    setupHarvest();
    setupDownloads();
    wireOtherTabs();
}

TfmMain::~TfmMain()
{
    StopDownloads();
}

void TfmMain::buildControls()
{
    pcMain = named(new QTabWidget(this), "pcMain");
    pcMain->setDocumentMode(true);
    setCentralWidget(pcMain);
    buildGetTab();
    buildOtherTabs();
    buildStatusAndTray();
    pcMain->setCurrentIndex(0);
    resize(800, 600);
}

void TfmMain::buildGetTab()
{
    tsGet = named(new QWidget, "tsGet", 32001);
    pcMain->addTab(tsGet, u"Get from Orvanta Website"_s);
    auto* layout = new QVBoxLayout(tsGet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    plGetTop = panel(tsGet, "plGetTop");
    plGetTop->setFixedHeight(23);
    edURL = named(new QLineEdit(plGetTop), "edURL");
    edURL->setGeometry(0, 0, 633, 21);
    edURL->setReadOnly(true);
    edURL->setFocusPolicy(Qt::NoFocus);
    stSF = named(new QLabel(plGetTop), "stSF", 32101);
    stSF->setGeometry(640, 3, 61, 17);
    dtpGet = datePicker(plGetTop, "dtpGet");
    dtpGet->setGeometry(704, 0, 81, 21);

    plGetBw = panel(tsGet, "plGetBw", QFrame::Sunken);
    auto* bwLayout = new QVBoxLayout(plGetBw);
    bwLayout->setContentsMargins(1, 1, 1, 1);
    bwLayout->setSpacing(0);
    wbGet = named(new QWebEngineView(plGetBw), "wbGet");
    wbGet->setFocusPolicy(Qt::NoFocus);
    mLog = named(new QListView(plGetBw), "mLog");
    mLog->setFixedHeight(71);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setFocusPolicy(Qt::NoFocus);
    mLog->setUniformItemSizes(true);
    mLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mLog->setSelectionMode(QAbstractItemView::NoSelection);
    bwLayout->addWidget(wbGet, 1);
    bwLayout->addWidget(mLog);

    plGetBottom = panel(tsGet, "plGetBottom");
    plGetBottom->setFixedHeight(45);
    btnExportPhotoURL = named(new QPushButton(plGetBottom), "btnExportPhotoURL", 32102);
    btnExportPhotoURL->setGeometry(8, 12, 129, 25);
    btnGet = named(new QPushButton(plGetBottom), "btnGet", 32106);
    btnGet->setGeometry(704, 12, 75, 25);
    plCB = panel(plGetBottom, "plCB", QFrame::Sunken);
    plCB->setGeometry(304, 8, 385, 33);
    cbLog = named(new QCheckBox(plCB), "cbLog", 32103);
    cbLog->setGeometry(8, 8, 113, 17);
    cbLog->setChecked(true);
    cbWriteDB = named(new QCheckBox(plCB), "cbWriteDB", 32104);
    cbWriteDB->setGeometry(136, 8, 129, 17);
    cbWriteDB->setChecked(true);
    cbDownPhoto = named(new QCheckBox(plCB), "cbDownPhoto", 32105);
    cbDownPhoto->setGeometry(272, 8, 105, 17);
    cbDownPhoto->setChecked(true);

    layout->addWidget(plGetTop);
    layout->addWidget(plGetBw, 1);
    layout->addWidget(plGetBottom);
}

void TfmMain::buildStatusAndTray()
{
    sbPod = named(new QStatusBar(this), "sbPod");
    setStatusBar(sbPod);
    const int widths[4] = {250, 20, 350, 50};
    for (int i = 0; i < 4; ++i) {
        sbPanel[i] = new QLabel(sbPod);
        sbPanel[i]->setObjectName(u"sbPodPanel"_s + QString::number(i));
        sbPanel[i]->setFixedWidth(widths[i]);
        sbPod->addWidget(sbPanel[i]);
    }

    pmTray = named(new QMenu(this), "pmTray");
    miRestore = named(new QAction(this), "miRestore", 32301);
    miClose = named(new QAction(this), "miClose", 32302);
    pmTray->addAction(miRestore);
    pmTray->addAction(miClose);
    tiPod = named(new QSystemTrayIcon(this), "tiPod");
    tiPod->setContextMenu(pmTray);

    TimerMT = named(new QTimer(this), "TimerMT");
    TimerMT->setInterval(10000);
}

bool TfmMain::FormCreate()
{
    // Step 2: the language of the user's locale.
    LanguageCode = LanguageCodeForLocale(QLocale::system());
    // Step 5: the working files.
    LogPath = u"pod.log"_s;
    TemplatePath = u"pod.htt"_s;

    // Steps 6 and 7: the working files and folders, in this order; the first one missing ends
    // the program with its message.
    struct Check
    {
        QString path;
        bool folder;
        int message; // 0: the fixed English text of a missing language file
    };
    const Check checks[] = {
        {u"pod.mdb"_s, false, 60104},
        {TemplatePath, false, 60105},
        {u"pod/pictures/lg_wallpaper"_s, true, 60103},
        {u"pod/pictures/normal"_s, true, 60103},
        {u"language"_s, true, 0},
        {u"language/enu.ini"_s, false, 0},
    };
    for (const Check& check : checks) {
        const QFileInfo info(check.path);
        if (check.folder ? info.isDir() : info.isFile())
            continue;
        if (check.message == 0)
            ShowBox(QMessageBox::Critical, u"ERROR"_s,
                    u"CAN NOT find Language file(s), the program will terminate!"_s);
        else
            ShowBox(QMessageBox::Critical, MessageText(60002), MessageText(check.message));
        return false;
    }

    // One running copy per working folder: a second one changes nothing.
    m_instanceLock = std::make_unique<InstanceLock>();
    switch (m_instanceLock->tryLock()) {
    case InstanceLock::Result::Taken:
        break;
    case InstanceLock::Result::HeldByOther:
        ShowBox(QMessageBox::Critical, MessageText(60002), MessageText(60106));
        return false;
    case InstanceLock::Result::CannotWrite:
        ShowBox(QMessageBox::Critical, MessageText(60002),
                MessageText(60107) + u"\r\n"_s + m_instanceLock->errorString());
        return false;
    }

    // The record store must be usable before anything is restored or started, so that a
    // damaged, foreign or locked pod.mdb is a failed start that changes nothing.
    try {
        LatestRecordedDate();
    } catch (const PodError& e) {
        ShowBox(QMessageBox::Critical, MessageText(60002),
                MessageText(60108) + u"\r\n"_s + e.message());
        return false;
    }

    // Step 8 to 12.
    Harvesting = false;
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
    tiPod->setIcon(windowIcon());

    // Steps 13 to 16: the download queue, the saved queue and the manager.
    StartDownloads();

    // Steps 17 and 18.
    sbPanel[0]->setText(MessageText(61201));
    plGetTopResize();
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

void TfmMain::WriteLog(const QString& dateText, const QString& detail, quint8 outcome)
{
    m_context.WriteLog(dateText, detail, RecordOutcome(outcome));
}

bool TfmMain::FormCloseQuery()
{
    return ConfirmUnfinishedDownloads();
}

void TfmMain::FormClose()
{
    StopDownloads();
    if (!tsView->cbKeep->isChecked())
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
            tsGetShow();
    }
}

// ---- View, Search, About and export ----
// The tabs after the Get tab, each a class of its own, and the export of the URL lists. The
// window only puts them in place and carries what one of them reports to another.

void TfmMain::buildOtherTabs()
{
    tsView = new ViewTab(m_context);
    pcMain->addTab(tsView, u"View locally"_s);
    tsSearch = new SearchTab(m_context);
    pcMain->addTab(tsSearch, u"Search local database"_s);
    tsAbout = new AboutTab(m_context);
    pcMain->addTab(tsAbout, u"About"_s);
    m_urlListExport = new UrlListExport(m_context, this);
}

void TfmMain::wireOtherTabs()
{
    connect(btnExportPhotoURL, &QPushButton::clicked, m_urlListExport,
            &UrlListExport::btnExportPhotoURLClick);

    // While a search runs nothing else of the window can be used.
    connect(tsSearch, &SearchTab::searchRunning, this, [this](bool running) {
        for (QWidget* control : {static_cast<QWidget*>(pcMain), tsGet,
                                 static_cast<QWidget*>(tsView), static_cast<QWidget*>(tsAbout)})
            control->setEnabled(!running);
    });
    // A day double-clicked in the search results opens in the View tab.
    connect(tsSearch, &SearchTab::dayChosen, this, [this](const QDate& day) {
        pcMain->setCurrentWidget(tsView);
        tsView->showDay(day);
    });
}
