#pragma once

#include "app/AboutTab.h"
#include "app/PodContext.h"
#include "app/PodOptions.h"
#include "app/UiSeams.h"
#include "gallery/GalleryTab.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "view/ViewTab.h"

#include <QMainWindow>
#include <QMessageBox>
#include <memory>

class QDateEdit;
class QTabWidget;
class DownloadEngine;
class GetTab;
class HarvestEngine;
class PodStatusBar;
class PodTray;
class UrlListExport;
class InstanceLock;

// The main window, a conductor: it runs start-up and shutdown, builds the tabs into pcMain, and
// wires the parts together. The Get tab drives the harvest engine; the download engine's values
// go to the status bar, the queue list and the tray; a day chosen in the Search tab is shown by
// the View tab. No part writes another part's controls.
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

    // ---- Get tab, harvest and downloads ----
    // The harvest (harvest/HarvestEngine.h) and the downloads (download/DownloadEngine.h).
    HarvestEngine& harvest() const { return *m_harvest; }
    DownloadEngine& downloads() const { return *m_downloads; }
    // The tray icon and its menu (app/PodTray.h).
    PodTray* tray() const { return m_tray; }
    // The close question for unfinished downloads: true when the close may go on.
    bool ConfirmUnfinishedDownloads();

    // ---- window and layout (app/TfmMainWindow.cpp) ----
    void CenterOnMonitor(QWidget* form);
    void FormKeyDown(QKeyEvent* event);
    bool FormCanResize(int newWidth, int newHeight) const;
    // Brings a picker's date into the archive; the picker's dateChanged is not emitted.
    void CheckPickerDate(QDateEdit* picker);

    // ---- controls; each objectName is its field name ----
    QTabWidget* pcMain = nullptr;
    GetTab* tsGet = nullptr;         // the Get tab and its controls (harvest/GetTab.h)
    ViewTab* tsView = nullptr;       // view/ViewTab.h
    GalleryTab* tsGallery = nullptr; // gallery/GalleryTab.h
    SearchTab* tsSearch = nullptr;   // search/SearchTab.h
    AboutTab* tsAbout = nullptr;     // app/AboutTab.h
    PodStatusBar* sbPod = nullptr;   // the status bar and its panels (app/PodStatusBar.h)

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void setupWindow();          // app/TfmMainWindow.cpp: layout rules, tab changes
    void setupGetAndDownloads(); // the Get tab, the engines, the tray and the status bar
    void DeleteRenderedPages();

    PodContext m_context;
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

    // ---- View, Search, About and export ----
    void buildOtherTabs(); // the View, Search and About tabs and the URL list export
    void wireOtherTabs();  // their signals, after the window's own set-up
    UrlListExport* m_urlListExport = nullptr;
};
