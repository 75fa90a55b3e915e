#include "app/TfmMain.h"

#include "app/AboutTab.h"
#include "app/Resource.h"
#include "search/SearchTab.h"
#include "view/ViewTab.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

// The images are compiled into the GUI library; a static library must register them itself.
static void initGuiAssets()
{
    Q_INIT_RESOURCE(guiassets);
}

namespace {

// The images of ilTray in their fixed order: 0 Restore, 1 Close, 2 Get, 3 View, 4 Search,
// 5 About.
const char* const TrayImages[] = {"restore", "close", "get", "view", "search", "about"};

// Qt refuses negative sizes; a rule's result below zero only happens under the smallest size.
int notNegative(int length)
{
    return length < 0 ? 0 : length;
}

void moveLeftTo(QWidget* widget, int left)
{
    widget->move(left, widget->y());
}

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

    // Images: the application's icon and the six images of ilTray.
    QIcon appIcon;
    for (int size : {16, 32, 48, 256})
        appIcon.addFile(u":/icons/pod-%1.png"_s.arg(size), QSize(size, size));
    setWindowIcon(appIcon);
    QGuiApplication::setWindowIcon(appIcon);
    ilTray.clear();
    for (const char* name : TrayImages)
        ilTray.append(QIcon(u":/icons/"_s + QLatin1StringView(name) + u".png"_s));

    // The tab control: flat tabs with their images, the Get tab first.
    pcMain->setDocumentMode(true);
    pcMain->setIconSize(QSize(16, 16));
    const QWidget* pages[] = {tsGet, tsView, tsSearch, tsAbout};
    for (int i = 0; i < 4; ++i)
        pcMain->setTabIcon(pcMain->indexOf(pages[i]), ilTray.at(2 + i));
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        const QWidget* page = pcMain->widget(index);
        // A link that had the pointer when its tab went away must not keep the mouse.
        if (page != tsAbout)
            tsAbout->resetLinks();
        if (page == tsGet) {
            tsGetShow();
        } else if (page == tsView) {
            tsView->tsViewShow();
            tiPod->setToolTip(ApplicationTitle());
        } else if (page == tsSearch) {
            tsSearch->tsSearchShow();
        } else if (page == tsAbout) {
            tsAbout->tsAboutShow();
        }
    });

    // The tray icon and its menu.
    miRestore->setIcon(ilTray.at(0));
    miClose->setIcon(ilTray.at(1));
    connect(miRestore, &QAction::triggered, this, &TfmMain::miRestoreClick);
    connect(miClose, &QAction::triggered, this, &TfmMain::miCloseClick);
    connect(tiPod, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    tiPodDblClick();
            });
    tiPod->setIcon(appIcon);
    tiPod->hide();

    // The status bar: panels 250, 20, stretching, 50 wide. Panel 2 takes its width from
    // sbPodResize as a maximum, so that the window can still be made smaller.
    for (QLabel* label : sbPanel) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(2);
    }
    sbPod->removeWidget(sbPanel[2]);
    sbPod->removeWidget(sbPanel[3]);
    sbPanel[2]->setMinimumWidth(0);
    sbPanel[2]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sbPod->addWidget(sbPanel[2], 1);
    // The queue count keeps its designed width but is not cut off in a wider font.
    sbPanel[3]->setMinimumWidth(50);
    sbPanel[3]->setMaximumWidth(QWIDGETSIZE_MAX);
    sbPanel[3]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    sbPod->addWidget(sbPanel[3]);
    sbPanel[2]->show();
    sbPanel[3]->show();

    // The layout rules run from the resize events of these controls.
    for (QWidget* watched : {static_cast<QWidget*>(plGetTop), static_cast<QWidget*>(plGetBottom),
                             static_cast<QWidget*>(sbPod)})
        watched->installEventFilter(this);

    // The window sees every key first, whichever of its controls has the focus.
    qApp->installEventFilter(new KeyPreview(this));

    setMinimumSize(800, 600);
}

void TfmMain::CenterOnMonitor(QWidget* form)
{
    // Only the first monitor's size counts, not its place among several monitors.
    centerOnPrimaryScreen(form);
}

void TfmMain::HideToTray()
{
    tsAbout->resetLinks();
    tiPod->show();
    hide();
}

void TfmMain::miRestoreClick()
{
    // Back at the size it had (maximised stays maximised), in front, and the icon off.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    tiPod->hide();
}

void TfmMain::miCloseClick()
{
    // Goes through the close question, also while the window is in the tray.
    close();
}

void TfmMain::tiPodDblClick()
{
    miRestoreClick();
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
    const QFileInfo help(LanguageCode + u"help.html"_s);
    if (help.isFile())
        seams.openUrl(QUrl::fromLocalFile(help.absoluteFilePath()));
}

bool TfmMain::FormCanResize(int newWidth, int newHeight) const
{
    return newWidth >= 800 && newHeight >= 600;
}

void TfmMain::plGetTopResize()
{
    const int w = plGetTop->width();
    moveLeftTo(dtpGet, w - ScaleByDpi(80));
    moveLeftTo(stSF, w - ScaleByDpi(144));
    edURL->resize(notNegative(w - ScaleByDpi(151)), edURL->height());
}

void TfmMain::plGetBottomResize()
{
    const int w = plGetBottom->width();
    moveLeftTo(btnGet, w - ScaleByDpi(80));
    moveLeftTo(plCB, w - ScaleByDpi(480));
}

void TfmMain::sbPodResize()
{
    sbPanel[2]->setMaximumWidth(notNegative(sbPod->width() - ScaleByDpi(442)));
}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Minimised: into the tray, when the desktop has one. Without a tray the window only
    // minimises, so that it can always be found again.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hidden once the state change has been handled; a restore in between wins.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized() && isVisible())
            HideToTray();
    });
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
    // The minimum size keeps the window at 800 x 600 or more; a size set past it some other
    // way is taken back to the smallest allowed one.
    if (!FormCanResize(width(), height()))
        resize(qMax(width(), 800), qMax(height(), 600));
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == plGetTop)
            plGetTopResize();
        else if (watched == plGetBottom)
            plGetBottomResize();
        else if (watched == sbPod)
            sbPodResize();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
