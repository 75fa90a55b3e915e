#pragma once

#include "about/AboutTab.h"
#include "base/PodOptions.h"
#include "base/SearchIndexBuilder.h"
#include "captions/CaptionTally.h"
#include "desktop/SettingsDialog.h"
#include "gallery/GalleryTab.h"
#include "overview/OverviewTab.h"
#include "search/SearchTab.h"
#include "store/RecordStore.h"
#include "view/ViewTab.h"
#include "widgets/UiContext.h"
#include "widgets/UiSeams.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <memory>

class CaptionRepair;
class CheckCollectionDialog;
class CollectionSession;
class QDateEdit;
class QTabWidget;
class DownloadEngine;
struct DownloadCounts;
class GetTab;
class HarvestEngine;
class PodStatusBar;
class PodTray;
class UrlListExport;
class InstanceServer;
class CatchUpNotice;
class DailyCollector;
class WallpaperSetter;

// The smallest size of a window whose frame takes `frame` from a screen whose available area is
// `available`: 800 x 600, less where the screen has no room for it.
QSize SmallestWindowSize(const QSize& available, const QMargins& frame);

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
    // The box of an error that ends the program, then its end with status 1.
    void ShowFatalError(const QString& caption, const QString& text);
    bool FormCloseQuery();
    void FormClose();
    QString MessageText(int number) const;
    // Shows a message box owned by the window through the seams; returns the button pressed.
    QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& caption,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    void WriteLog(const QString& dateText, const QString& detail, RecordOutcome outcome);

    // What the parts of the program share with the window (language, options, seams, boxes).
    UiContext& context() { return m_context; }
    const PodOptions& options() const { return m_context.options(); }

    // ---- Get tab, harvest and downloads ----
    // The collection session (run/CollectionSession.h) and its harvest
    // (harvest/HarvestEngine.h) and downloads (download/DownloadEngine.h).
    CollectionSession& session() const { return *m_session; }
    HarvestEngine& harvest() const { return *m_harvest; }
    DownloadEngine& downloads() const { return *m_downloads; }
    // The tray icon and its menu (desktop/PodTray.h).
    PodTray* tray() const { return m_tray; }
    // The close question for unfinished downloads: true when the close may go on.
    bool ConfirmUnfinishedDownloads();
    // Opens the Settings dialog (from the tray menu or the About tab), or brings it to the front.
    void ShowSettings();
    SettingsDialog* settingsDialog() const { return m_settingsDialog; }

    // ---- automatic collection and the wallpaper ----
    // Collects new days by itself while the setting is on (desktop/DailyCollector.h).
    DailyCollector& collector() const { return *m_collector; }
    // Follows the user's setting "Collect new days automatically": the tray's check mark and
    // the collector.
    void ApplyAutomaticCollection();
    // Takes the hosts saved in the settings for the next run: a host left empty there goes
    // back to the one the window started with.
    void ApplyHostSettings();
    // Sets a recorded day's photo as the desktop's wallpaper; the result is shown in a box.
    void SetWallpaper(const QDate& day);

    // ---- window and layout (app/TfmMainWindow.cpp) ----
    void CenterOnMonitor(QWidget* form);
    void FormKeyDown(QKeyEvent* event);
    bool FormCanResize(int newWidth, int newHeight) const;
    // The smallest window on this screen: the designed 800 x 600 where it fits, else what the
    // screen's available area leaves beside the window's frame.
    QSize smallestSize() const { return m_smallest; }
    // Takes the screen's available area (and the frame, once the window has one) again.
    void FitToScreen();
    // Brings a picker's date into the archive; the picker's dateChanged is not emitted.
    void CheckPickerDate(QDateEdit* picker);

    // ---- controls; each objectName is its field name ----
    QTabWidget* pcMain = nullptr;
    GetTab* tsGet = nullptr;         // the Get tab and its controls (get/GetTab.h)
    ViewTab* tsView = nullptr;       // view/ViewTab.h
    GalleryTab* tsGallery = nullptr; // gallery/GalleryTab.h
    OverviewTab* tsOverview = nullptr; // overview/OverviewTab.h
    SearchTab* tsSearch = nullptr;   // search/SearchTab.h
    AboutTab* tsAbout = nullptr;     // about/AboutTab.h
    PodStatusBar* sbPod = nullptr;   // the status bar and its panels (widgets/PodStatusBar.h)

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildControls();
    void setupWindow();          // app/TfmMainWindow.cpp: layout rules, tab changes
    void setupGetAndDownloads(); // the Get tab, the engines, the tray and the status bar

    UiContext m_context;
    // The hosts the window started with (command line, settings or built-in).
    QString m_startPublisherHost;
    QString m_startHomeHost;
    bool m_hostChangePending = false;
    bool m_started = false;
    bool m_shownOnce = false;
    bool m_closing = false;
    QSize m_smallest{800, 600};

    // ---- Get tab, harvest and downloads ----
    // The collection session: the engines, their start and end, the runs handed over.
    std::unique_ptr<CollectionSession> m_session;
    HarvestEngine* m_harvest = nullptr;
    DownloadEngine* m_downloads = nullptr;
    // Writes the missing or stale sidecars for the Repair action; made when first needed.
    std::unique_ptr<CaptionRepair> m_captionRepair;
    // "Check the collection...", made when first asked for.
    std::unique_ptr<CheckCollectionDialog> m_checkDialog;
    QString m_captionRepairPhotos; // what the repair's box says of the photos
    PodTray* m_tray = nullptr;
    // Shows the downloads' values in the status bar and the tray's tool-tip.
    void ShowDownloadStatus(const DownloadCounts& counts);
    // The harvest's progress in the status bar and the tray's tool-tip.
    void ShowHarvestProgress();
    // The ends of a run that are good news: nothing new yet, or the archive's last day read.
    void ShowUpToDate(const QDate& newest);
    // The end box waits for the run's photos, so that it can say what became of them.
    void ShowRunEnd();
    // The end's text in a box, or in a notice for a run handed over by a command.
    void ShowRunEndText(const QString& text);
    // The line the run's end adds when sidecars could not be written (with its line break).
    QString CaptionFailureText(const CaptionTally& tally) const;
    void ShowRunEndWhenFetched();
    bool m_runEndPending = false;
    // The queue list's and the tray's recovery actions.
    void RetryFailedDownloads();
    void RepairMissingPhotos();
    void CheckCollection();
    // Writes the sidecars that are missing or out of date in a thread of its own; a box then
    // says what came of it, after `photos` (what the repair of the photos said) when given.
    void WriteMissingCaptions(const QString& photos = QString());
    QString m_progressText;                   // the harvest's progress while it runs
    CatchUpNotice* m_catchUpNotice = nullptr; // tells a run's new days at its end
    // The queue count the status bar shows (the close question names the same).
    int m_shownToDo = 0;

    // ---- automatic collection and the wallpaper ----
    void setupCollectorAndWallpaper();
    DailyCollector* m_collector = nullptr;
    std::unique_ptr<WallpaperSetter> m_wallpaper; // made when first needed

    // ---- View, Search, About and export ----
    void buildOtherTabs(); // the View, Search and About tabs and the URL list export
    void wireOtherTabs();  // their signals, after the window's own set-up
    // Opens the View tab on a recorded day (a search result, the gallery, a clicked notice).
    void ShowDayInView(const QDate& day);
    // Fetches one day that is not recorded (chosen in the Overview tab), as the Get tab's Start
    // would from that day, stopping after it; refused with a box while a collection runs.
    void FetchDay(const QDate& day);
    UrlListExport* m_urlListExport = nullptr;
    QPointer<SettingsDialog> m_settingsDialog;
    // Reached by a second start for the same folder (after the engines: it goes first).
    std::unique_ptr<InstanceServer> m_instanceServer;
    // Brings the search index in step after the start, showing how far it has come.
    void startSearchIndex();
    std::unique_ptr<SearchIndexBuilder> m_indexBuilder;
};
