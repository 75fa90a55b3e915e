#pragma once

#include "app/AboutTab.h"
#include "app/PodContext.h"
#include "app/PodOptions.h"
#include "app/UiSeams.h"
#include "download/DownloadLimits.h"
#include "download/TDownloadInfo.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "view/ViewTab.h"

#include <QDate>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWebEngineView;
class TGetPage;
class QWebEngineLoadingInfo;
struct PageSnapshot;
class TManageThread;
class DownloadQueue;
class QueueListModel;
class QueueKeeper;
class UrlListExport;
class InstanceLock;

// The main window. It builds the controls, runs start-up and shutdown, and holds the event
// handlers of every tab; the logic behind each handler lives in its subsystem's folder.
// The handlers of one subsystem are implemented in that subsystem's TfmMain*.cpp file.
class TfmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmMain(const PodOptions& options = PodOptions(), QWidget* parent = nullptr);
    ~TfmMain() override;

    // ---- start-up and shutdown (app/TfmMain.cpp) ----
    // Runs the start-up steps; false when a check failed and the program must end.
    bool FormCreate();
    void AppException(const std::exception& e);
    bool FormCloseQuery();
    void FormClose();
    QString MessageText(int number) const;
    // Shows a message box owned by the window through the seams; returns the button pressed.
    QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    void WriteLog(const QString& dateText, const QString& detail, quint8 outcome);

    // What the parts of the program share with the window (language, options, seams, boxes).
    PodContext& context() { return m_context; }
    const PodOptions& options() const { return m_context.options(); }

private:
    PodContext m_context;

public:
    UiSeams& seams = m_context.seams;

    // Process-wide state set at start-up.
    QString& LanguageCode = m_context.LanguageCode;
    QString& LogPath = m_context.LogPath;
    QString& TemplatePath = m_context.TemplatePath;
    bool Harvesting = false;
    StoreConnection WriteConnection;
    // The last day an unattended run harvests; the harvest stops after it (invalid: no limit).
    QDate HarvestLastDay;

signals:
    // The harvest has handled a day page: the day, its date text, the outcome and its detail.
    void DayProcessed(const QDate& day, const QString& dateText, quint8 outcome,
                      const QString& detail);
    // A harvest run has ended (Stop, the archive's last day, an error).
    void HarvestStopped();
    // A day page's own date is impossible or not the day of its address: the note says what
    // the page claimed and the day it was recorded under (the same text as its log line).
    void PageDateNote(const QDate& day, const QString& note);
    // The download displays were refreshed: the queue may have changed.
    void DownloadStatusChanged();

public:
    // ---- window, tray and layout (app/TfmMainWindow.cpp) ----
    void CenterOnMonitor(QWidget* form);
    void miRestoreClick();
    void miCloseClick();
    void tiPodDblClick();
    void FormKeyDown(QKeyEvent* event);
    bool FormCanResize(int newWidth, int newHeight) const;
    void plGetTopResize();
    void plGetBottomResize();
    void sbPodResize();
    void HideToTray();

    // ---- harvest (harvest/TfmMainHarvest.cpp) ----
    void tsGetShow();
    void dtpGetChange();
    void dtpGetCloseUp();
    void btnGetClick();
    void StopHarvest();
    bool wbGetBeforeNavigate2(const QUrl& url);
    void wbGetDocumentComplete(bool ok);
    // Brings a picker's date into the archive; the picker's dateChanged is not emitted.
    void CheckPickerDate(QDateEdit* picker);
    // The pause before a page that could not be read is loaded again (at most three times).
    int pageRetryPauseMs = PodOptions().pageRetryPauseMs;
    // Loads a page in wbGet under the page time limit (PodOptions::pageTimeLimitMs).
    void LoadPage(const QUrl& url);

    // ---- downloads (download/TfmMainDownload.cpp) ----
    void StartDownloads();                      // start-up: lock, manager, saved queue, resume
    void StopDownloads();                       // close: stop and join the manager and its workers
    void EnqueuePhoto(const QString& fileName); // queue a day's two files and wake the manager
    // Queues one file of a photo (the normal size, or the large wallpaper) and wakes the manager.
    void EnqueuePhotoFile(const QString& fileName, bool large);
    // A copy of the download queue's entries, in queue order.
    QList<TDownloadInfo> DownloadEntries() const;
    // How many files this run has queued (both files of a photo count).
    int FilesQueued() const { return m_filesQueued; }
    // The close question for unfinished downloads: true when the close may go on.
    bool ConfirmUnfinishedDownloads();
    void TimerMTTimer();
    void UpdateStatus();
    void SaveQueue();
    void LoadQueue();
    // The limits the download workers fetch with; set before FormCreate.
    DownloadLimits downloadLimits;
    // Entries waiting or being fetched.
    int ActiveDownloads() const;
    // Why a file failed, in the window's language; empty when no reason is known.
    QString DownloadFailureText(const FetchFailure& failure) const;

    // ---- controls; each objectName is its field name ----
    QTabWidget* pcMain = nullptr;
    QWidget* tsGet = nullptr;
    QFrame* plGetTop = nullptr;
    QLineEdit* edURL = nullptr;
    QLabel* stSF = nullptr;
    QDateEdit* dtpGet = nullptr;
    QFrame* plGetBw = nullptr;
    QWebEngineView* wbGet = nullptr;
    QListView* mLog = nullptr; // the download queue list (download/QueueListModel.h)
    QFrame* plGetBottom = nullptr;
    QPushButton* btnExportPhotoURL = nullptr;
    QPushButton* btnGet = nullptr;
    QFrame* plCB = nullptr;
    QCheckBox* cbLog = nullptr;
    QCheckBox* cbWriteDB = nullptr;
    QCheckBox* cbDownPhoto = nullptr;

    // ---- View, Search, About and export ----
    ViewTab* tsView = nullptr;
    SearchTab* tsSearch = nullptr;
    AboutTab* tsAbout = nullptr;
    QStatusBar* sbPod = nullptr;
    QLabel* sbPanel[4] = {nullptr, nullptr, nullptr, nullptr};
    QSystemTrayIcon* tiPod = nullptr;
    QMenu* pmTray = nullptr;
    QAction* miRestore = nullptr;
    QAction* miClose = nullptr;
    QTimer* TimerMT = nullptr;
    QList<QIcon> ilTray;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildGetTab();
    void buildStatusAndTray();
    void setupWindow();    // app/TfmMainWindow.cpp: tray, layout rules
    void setupHarvest();   // harvest/TfmMainHarvest.cpp
    void setupDownloads(); // download/TfmMainDownload.cpp
    void DeleteRenderedPages();
    // ---- View, Search, About and export ----
    void buildOtherTabs(); // the View, Search and About tabs and the URL list export
    void wireOtherTabs();  // their signals, after the window's own set-up
    UrlListExport* m_urlListExport = nullptr;

    std::unique_ptr<InstanceLock> m_instanceLock;
    bool m_started = false;
    bool m_shownOnce = false;
    bool m_closing = false;

    // ---- harvest state (owned by harvest/TfmMainHarvest.cpp) ----
    TGetPage* m_getPage = nullptr;
    int m_pageRetries = 0;
    QUrl m_pageUrl;           // the page wbGetDocumentComplete is about
    quint64 m_pageSerial = 0; // changes with every load and stop; stale results are dropped
    QTimer* m_retryTimer = nullptr;
    QUrl m_retryUrl; // the page that could not be read, loaded again after the pause
    // After Stop or any other end of a run no page is read, recorded or followed until Start.
    bool m_runEnded = false;
    QTimer* m_loadTimer = nullptr; // the time limit of the page being loaded
    QUrl m_loadingUrl;
    bool m_loadAbandoned = false; // the load ran out of time; its own end is not reported
    void wbGetLoadingChanged(const QWebEngineLoadingInfo& info);
    void PageLoadTimedOut();
    void HarvestLeftTheSite(const QUrl& url);
    void NoteClaimedDate(const QDate& day, const QString& claimedText);
    void RecordPage(const QUrl& url, const PageSnapshot& snapshot);
    void RetryUnreadablePage(const QUrl& url);
    void SetPickerDate(QDateEdit* picker, const QDate& date);

    // ---- download state (owned by download/TfmMainDownload.cpp) ----
    std::unique_ptr<DownloadQueue> m_queue;
    std::unique_ptr<TManageThread> ManageThread;
    int m_filesQueued = 0;
    QueueListModel* m_queueModel = nullptr;
    quint64 m_shownQueueRevision = ~quint64(0);
    quint8 m_workersBusy = 0;
    std::unique_ptr<QueueKeeper> m_queueKeeper;
    bool m_statusRefreshPending = false;
    void ManagerStatusChanged(quint8 busyMask);
    void RefreshDownloads();
    void ManagerErrorRaised(const QString& message);
};
