#include "desktop/PodTray.h"

#include "widgets/ControlMaking.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

// The images are compiled into the GUI library; a static library must register them itself.
static void initGuiAssets()
{
    Q_INIT_RESOURCE(guiassets);
}

namespace {

const char* const TrayImages[] = {"restore", "close", "get", "view", "search", "about"};

} // namespace

PodTray::PodTray(QMainWindow* window) : QObject(window), m_window(window)
{
    setObjectName(u"PodTray"_s);
    initGuiAssets();
    for (const char* name : TrayImages)
        ilTray.append(QIcon(u":/icons/"_s + QLatin1StringView(name) + u".png"_s));

    pmTray = named(new QMenu(window), "pmTray");
    miRestore = named(new QAction(this), "miRestore", 32301);
    miClose = named(new QAction(this), "miClose", 32302);
    miSettings = named(new QAction(this), "miSettings");
    miAutoCollect = named(new QAction(this), "miAutoCollect");
    miAutoCollect->setCheckable(true);
    miWallpaper = named(new QAction(this), "miWallpaper");
    miRetry = named(new QAction(this), "miRetry");
    pmTray->addAction(miRestore);
    pmTray->addSeparator();
    pmTray->addAction(miAutoCollect);
    pmTray->addAction(miWallpaper);
    pmTray->addAction(miRetry);
    pmTray->addAction(miSettings);
    pmTray->addSeparator();
    pmTray->addAction(miClose);
    tiPod = named(new QSystemTrayIcon(this), "tiPod");
    tiPod->setContextMenu(pmTray);

    miRestore->setIcon(ilTray.at(0));
    miClose->setIcon(ilTray.at(1));
    connect(miRestore, &QAction::triggered, this, &PodTray::miRestoreClick);
    connect(miClose, &QAction::triggered, this, &PodTray::miCloseClick);
    connect(tiPod, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    tiPodDblClick();
            });
    connect(tiPod, &QSystemTrayIcon::messageClicked, this, &PodTray::miRestoreClick);
    tiPod->setIcon(window->windowIcon());
    tiPod->hide();

    window->installEventFilter(this);
}

void PodTray::HideToTray()
{
    emit HidingToTray();
    tiPod->show();
    m_window->hide();
}

void PodTray::Notify(const QString& title, const QString& text)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // A balloon needs the icon; beside a shown window it stays only while the balloon does.
    tiPod->show();
    tiPod->showMessage(title, text, tiPod->icon());
    QTimer::singleShot(10000, this, [this] {
        if (m_window->isVisible())
            tiPod->hide();
    });
}

bool PodTray::IsHiddenInTray() const
{
    return !m_window->isVisible() && tiPod->isVisible();
}

void PodTray::miRestoreClick()
{
    // Back at the size it had (maximised stays maximised), in front, and the icon off.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    tiPod->hide();
}

void PodTray::miCloseClick()
{
    // Goes through the close question, also while the window is in the tray.
    m_window->close();
}

void PodTray::tiPodDblClick()
{
    miRestoreClick();
}

bool PodTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::WindowStateChange ||
        !m_window->isMinimized())
        return QObject::eventFilter(watched, event);
    // Minimised: into the tray, when the desktop has one. Without a tray the window only
    // minimises, so that it can always be found again.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden once the state change has been handled; a restore in between wins.
        QTimer::singleShot(0, this, [this] {
            if (m_window->isMinimized() && m_window->isVisible())
                HideToTray();
        });
    }
    return QObject::eventFilter(watched, event);
}
