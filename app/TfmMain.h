#pragma once

#include "app/PodContext.h"
#include "app/PodOptions.h"
#include "app/UiSeams.h"
#include "store/RecordStore.h"

#include <QDate>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWebEngineView;
class TViewPage;
class DownloadEngine;
class GetTab;
class HarvestEngine;
class PodStatusBar;
class PodTray;
class TfmExpDate;
enum class SearchKind;
class InstanceLock;

// The main window. It builds the controls, runs start-up and shutdown, and holds the event
// handlers of the tabs that have no class of their own yet; the Get tab, the harvest and
// download engines, the tray and the status bar are parts of their own that it wires together.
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
    void WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome);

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
    bool HasSearchResult = false;
    StoreConnection ReadConnection;

    // ---- Get tab, harvest and downloads ----
    // The harvest (harvest/HarvestEngine.h) and the downloads (download/DownloadEngine.h).
    HarvestEngine& harvest() const { return *m_harvest; }
    DownloadEngine& downloads() const { return *m_downloads; }
    // The tray icon and its menu (app/PodTray.h).
    PodTray* tray() const { return m_tray; }
    // The close question for unfinished downloads: true when the close may go on.
    bool ConfirmUnfinishedDownloads();

public:
    // ---- window and layout (app/TfmMainWindow.cpp) ----
    void CenterOnMonitor(QWidget* form);
    void FormKeyDown(QKeyEvent* event);
    bool FormCanResize(int newWidth, int newHeight) const;
    void plViewTopResize();
    void plViewBottomResize();
    void plSearchResultResize();
    void plABottomResize();
    void tsAboutResize();
    void tsAboutShow();
    void stHomeMouseMove(QLabel* sender, int x, int y);
    void stHomeClick();
    void stDonateClick();
    // Brings a picker's date into the archive; the picker's dateChanged is not emitted.
    void CheckPickerDate(QDateEdit* picker);

    // ---- viewing (view/TfmMainView.cpp) ----
    void tsViewShow();
    void dtpViewChange();
    void dtpViewCloseUp();
    void ShowLocalPage(const QDate& day);
    bool wbViewBeforeNavigate2(const QUrl& url);
    void RenderPhotoPage(const QDate& day);

    // ---- search (search/TfmMainSearch.cpp) ----
    void tsSearchShow();
    void btnQSClick();
    void btnFSClick();
    // Runs one search and fills sgResult with the days found (header row and one empty row
    // when there are none). Controls are enabled and the connection closed on every path.
    void SearchAndFill(SearchKind kind, const QString& text);
    void DisableControlsForSearch();
    void EnableControlsAfterSearch();
    void sgResultDblClick();

    // ---- export (export/TfmMainExport.cpp) ----
    void btnExportPhotoURLClick();
    void WriteUrlLists(const QString& folder, const QDate& start, const QDate& end);
    bool CheckListFile(const QString& path);
    // Shows the export date dialog modally and returns its result (QDialog::Accepted after
    // OK). Tests replace it to set the dates and answer for the user.
    std::function<int(TfmExpDate& dialog)> runExportDateDialog;

    // ---- controls; each objectName is its field name ----
    QTabWidget* pcMain = nullptr;
    GetTab* tsGet = nullptr; // the Get tab and its controls (harvest/GetTab.h)
    QWidget* tsView = nullptr;
    QFrame* plViewTop = nullptr;
    QLineEdit* edFile = nullptr;
    QDateEdit* dtpView = nullptr;
    QLabel* stView = nullptr;
    QFrame* plViewBw = nullptr;
    QWebEngineView* wbView = nullptr;
    QFrame* plViewBottom = nullptr;
    QCheckBox* cbKeep = nullptr;
    QWidget* tsSearch = nullptr;
    QFrame* plSearchTop = nullptr;
    QLabel* stQuick = nullptr;
    QLineEdit* edQS = nullptr;
    QPushButton* btnQS = nullptr;
    QLabel* stFS = nullptr;
    QLineEdit* edFS = nullptr;
    QPushButton* btnFS = nullptr;
    QFrame* plSearchResult = nullptr;
    QTableWidget* sgResult = nullptr;
    QWidget* tsAbout = nullptr;
    QLabel* iAbout = nullptr;
    QFrame* plABottom = nullptr;
    QLabel* stHome = nullptr;
    QLabel* stDonate = nullptr;
    PodStatusBar* sbPod = nullptr; // the status bar and its panels (app/PodStatusBar.h)

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildViewTab();
    void buildSearchTab();
    void buildAboutTab();
    void setupWindow();          // app/TfmMainWindow.cpp: layout rules, About links
    void setupGetAndDownloads(); // the Get tab, the engines, the tray and the status bar
    void setupView();            // view/TfmMainView.cpp
    void setupSearch();          // search/TfmMainSearch.cpp
    void setupExport();          // export/TfmMainExport.cpp
    void DeleteRenderedPages();

    std::unique_ptr<InstanceLock> m_instanceLock;
    bool m_started = false;
    bool m_shownOnce = false;
    bool m_closing = false;

    // ---- Get tab, harvest and downloads ----
    std::unique_ptr<HarvestEngine> m_harvest;
    std::unique_ptr<DownloadEngine> m_downloads;
    PodTray* m_tray = nullptr;
    // Shows the downloads' values in the status bar and the tray's tool-tip.
    void ShowDownloadStatus(const QString& workersText, const QString& countText);

    // ---- view state (owned by view/TfmMainView.cpp) ----
    TViewPage* m_viewPage = nullptr;

    // ---- search state (owned by search/TfmMainSearch.cpp) ----
    QList<QDate> m_resultDates;
};
