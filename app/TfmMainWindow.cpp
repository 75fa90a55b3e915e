#include "app/TfmMain.h"

#include "about/AboutTab.h"
#include "desktop/PodTray.h"
#include "gallery/GalleryTab.h"
#include "get/GetTab.h"
#include "overview/OverviewTab.h"
#include "search/SearchTab.h"
#include "view/ViewTab.h"
#include "widgets/Resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

// The images are compiled into the GUI library; a static library must register them itself.
static void initGuiAssets()
{
    Q_INIT_RESOURCE(guiassets);
}

namespace {

// Hands every key meant for one of the window's controls to the window first, as the window's
// keyboard preview; a key that the window accepts goes no further.
class KeyPreview : public QObject
{
public:
    explicit KeyPreview(TfmMain* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool wasAccepted = key->isAccepted();
        m_form->FormKeyDown(key);
        if (key->isAccepted())
            return true;
        key->setAccepted(wasAccepted);
        return false;
    }

private:
    TfmMain* m_form;
};

} // namespace

void TfmMain::setupWindow()
{
    initGuiAssets();

    // Images: the application's icon.
    QIcon appIcon;
    for (int size : {16, 32, 48, 256})
        appIcon.addFile(u":/icons/pod-%1.png"_s.arg(size), QSize(size, size));
    setWindowIcon(appIcon);
    QGuiApplication::setWindowIcon(appIcon);

    // The tab control: flat tabs with their images, the Get tab first.
    pcMain->setDocumentMode(true);
    pcMain->setIconSize(QSize(16, 16));
    const QWidget* pages[] = {tsGet, tsView, tsSearch, tsAbout};
    for (int i = 0; i < 4; ++i)
        pcMain->setTabIcon(pcMain->indexOf(pages[i]), m_tray->ilTray.at(2 + i));
    pcMain->setTabIcon(pcMain->indexOf(tsGallery), m_tray->ilTray.at(3));
    pcMain->setTabIcon(pcMain->indexOf(tsOverview), OverviewTab::TabIcon());
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        const QWidget* page = pcMain->widget(index);
        // A link that had the pointer when its tab went away must not keep the mouse.
        if (page != tsAbout)
            tsAbout->resetLinks();
        if (page == tsGet) {
            tsGet->tsGetShow();
        } else if (page == tsView) {
            tsView->tsViewShow();
            m_tray->tiPod->setToolTip(ApplicationTitle());
        } else if (page == tsGallery) {
            tsGallery->tsGalleryShow();
        } else if (page == tsOverview) {
            tsOverview->tsOverviewShow();
        } else if (page == tsSearch) {
            tsSearch->tsSearchShow();
        } else if (page == tsAbout) {
            tsAbout->tsAboutShow();
        }
    });

    // ---- Get tab, harvest and downloads ----
    // The tray shows the application's icon; a link that had the pointer when the window went
    // into the tray must not keep the mouse.
    m_tray->tiPod->setIcon(appIcon);
    connect(m_tray, &PodTray::HidingToTray, tsAbout, &AboutTab::resetLinks);
    // ---- end of Get tab, harvest and downloads ----

    // The window sees every key first, whichever of its controls has the focus.
    qApp->installEventFilter(new KeyPreview(this));

    FitToScreen();
    // A screen that changes its size or its panels changes what fits.
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &TfmMain::FitToScreen);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        connect(primary, &QScreen::availableGeometryChanged, this, &TfmMain::FitToScreen);
}

QSize SmallestWindowSize(const QSize& available, const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return QSize(800, 600).boundedTo(room).expandedTo(QSize(1, 1));
}

void TfmMain::FitToScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    // The frame is known once the window is on the screen; before that only its contents count.
    const QWindow* handle = windowHandle();
    const QMargins frame = handle && isVisible() ? handle->frameMargins() : QMargins();
    const QSize smallest = SmallestWindowSize(screen->availableGeometry().size(), frame);
    if (smallest != m_smallest) {
        m_smallest = smallest;
        setMinimumSize(smallest);
    }
    if (minimumSize() != m_smallest)
        setMinimumSize(m_smallest);
    // A window larger than the screen's room (the designed size on a small or scaled screen)
    // is brought back within it, so that the status bar and every button can be seen.
    const QSize room = screen->availableGeometry().size().shrunkBy(frame);
    if (!isMaximized() && !isFullScreen() && (width() > room.width() || height() > room.height()))
        resize(size().boundedTo(room).expandedTo(m_smallest));
}

void TfmMain::CenterOnMonitor(QWidget* form)
{
    // Only the first monitor's size counts, not its place among several monitors.
    centerOnPrimaryScreen(form);
}

void TfmMain::FormKeyDown(QKeyEvent* event)
{
    // F1 with any modifiers opens the help page of the user's language when there is one.
    // The key is accepted when it was F1; every other key is left ignored to pass on.
    if (event->key() != Qt::Key_F1) {
        event->ignore();
        return;
    }
    event->accept();
    const QFileInfo help(m_context.LanguageCode + u"help.html"_s);
    if (help.isFile())
        m_context.OpenUrl(QUrl::fromLocalFile(help.absoluteFilePath()));
}

bool TfmMain::FormCanResize(int newWidth, int newHeight) const
{
    return newWidth >= m_smallest.width() && newHeight >= m_smallest.height();
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
    if (!event->isAccepted())
        QMainWindow::keyPressEvent(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The minimum size keeps the window at its smallest size or more; a size set past it some
    // other way is taken back to the smallest allowed one.
    if (!FormCanResize(width(), height()))
        resize(size().expandedTo(m_smallest));
}

void TfmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager gives the window its frame (and so its place) after it is shown.
    if (isVisible())
        FitToScreen();
}
