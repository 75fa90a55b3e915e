#pragma once

#include <QWidget>

class CollectionSession;
class HarvestEngine;
class UiContext;
class QAbstractItemModel;
class QAction;
class QCheckBox;
class QDate;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QWebEnginePage;
class QWebEngineView;

// The Get tab (tsGet): the day to start from, the harvest's browser page, the download queue
// list and Start/Stop. It drives the harvest engine and shows what the engine reports.
class GetTab : public QWidget
{
    Q_OBJECT
public:
    // Starts and stops the harvest itself.
    GetTab(UiContext& context, HarvestEngine& harvest, QWidget* parent = nullptr);
    // Starts and stops the session's harvest through the session (the window).
    GetTab(UiContext& context, CollectionSession& session, QWidget* parent = nullptr);

    // Shows a list (the download queue) under the browser.
    void ShowQueue(QAbstractItemModel* queue);

    void tsGetShow();
    void dtpGetChange();
    void dtpGetCloseUp();
    void btnGetClick();
    void plGetTopResize();
    void plGetBottomResize();

    // ---- controls; each objectName is its field name ----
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
    // The queue list's menu: put the failed downloads back to waiting, and queue the photos
    // of recorded days whose files are missing. The window carries them out.
    QAction* miRetryFailed = nullptr;
    QAction* miRepairPhotos = nullptr;
    // The queue's actions as buttons beside the queue list.
    QToolButton* btnRepair = nullptr;
    QToolButton* btnRetry = nullptr;
    QToolButton* btnCheck = nullptr;
    // Opens the Settings dialog (the window carries it out).
    QPushButton* btnSettings = nullptr;
    // "Check the collection...": the window opens the check's dialog.
    QAction* miCheckCollection = nullptr;

signals:
    // The Settings button was pressed.
    void settingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    // Shows a page of the harvest in the tab's browser.
    void showPage(QWebEnginePage* page);
    // The browser's background while it has no page follows the palette.
    void paintEmptyPage();
    // The harvest has moved on to `day`: the picker and the address follow it.
    void ShowNextDay(const QDate& day);
    // A run has started (here or elsewhere): btnGet says Stop, for it stops any run.
    void ShowRunGoing();
    // The run has ended: btnGet says Start again.
    void ShowRunEnded();
    // The picker and the address go to the day after the newest recorded one.
    void ProposeDayAfterNewest();
    // Hands the boxes' choices to the run this tab started, for its next days.
    void PassDayActionsOn();
    // Captions the window the tab is in (Start or Stop on btnGet).
    void ApplyCaptions();

    UiContext& m_context;
    HarvestEngine& m_harvest;
    CollectionSession* m_session = nullptr;
    // The run going on was started by btnGet (not by the automatic collection or a command).
    bool m_runStartedHere = false;
    // That run was ended by a Stop pressed here.
    bool m_stoppedHere = false;
};
