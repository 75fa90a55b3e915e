#pragma once

#include "store/RecordStore.h"

#include <QWidget>

class UiContext;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWebEngineView;
class TViewPage;

// The View tab (tsView): a recorded day's page, rendered from the store into the working
// folder and shown offline in the tab's own browser, with a day picker and the choice to keep
// the rendered pages when the program ends.
class ViewTab : public QWidget
{
    Q_OBJECT
public:
    explicit ViewTab(UiContext& context, QWidget* parent = nullptr);

    // Shows the newest recorded day, or disables the picker when nothing is recorded.
    void tsViewShow();
    // Sends the browser to the day's page; the page is rendered on the way in.
    void ShowLocalPage(const QDate& day);
    // Asked before every main-frame navigation: false refuses it.
    bool wbViewBeforeNavigate2(const QUrl& url);
    // Shows a day chosen elsewhere (a search result, the gallery): the picker follows it at
    // once, and the keyboard goes to the tab, where Left and Right lead to the neighbours.
    void showDay(const QDate& day);

    // The connection the pages are read through.
    StoreConnection ReadConnection;

    // ---- controls; each objectName is its field name ----
    QFrame* plViewTop = nullptr;
    QToolButton* btnBack = nullptr;
    QToolButton* btnImageViewer = nullptr;
    QLineEdit* edFile = nullptr;
    QDateEdit* dtpView = nullptr;
    QLabel* stView = nullptr;
    QFrame* plViewBw = nullptr;
    QWebEngineView* wbView = nullptr;
    QFrame* plViewBottom = nullptr;
    QCheckBox* cbKeep = nullptr;
    // Asks for the shown day's photo as the desktop's wallpaper.
    QPushButton* btnWallpaper = nullptr;

signals:
    // The user asks for this day's photo as the wallpaper.
    void wallpaperRequested(const QDate& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void dtpViewChange();
    void dtpViewCloseUp();
    void RenderPhotoPage(const QDate& day);
    // Shows the recorded day before (step < 0) or after (step > 0) the picker's day, across
    // any gap; nothing happens at either end of the collection.
    void showRecordedDayBeside(int step);
    // Shows a day; the picker follows it at once.
    void goToDay(const QDate& day);
    // Back to the day's page from a photo or a web page opened from it (the picker's day).
    void btnBackClick();
    bool CanGoBackToDay() const;
    // Hands the photo on show, or the shown day's largest photo, to the desktop's viewer.
    void btnImageViewerClick();
    // The photo file the viewer button would open; empty when there is none.
    QString PhotoToOpen() const;
    void plViewTopResize();
    void plViewBottomResize();
    void buildControls();
    // With nothing recorded: a short page that says so and where days are collected.
    void showEmptyCollection();
    void markRecordedDays();
    void updateTopButtons();
    // The back button's arrow, drawn in the palette's colours for each state.
    void paintBackIcon();

    UiContext& m_context;
    TViewPage* m_viewPage = nullptr;
    // Set while the empty-collection page is being loaded, the one page not from a file.
    bool m_loadingNotice = false;
};
