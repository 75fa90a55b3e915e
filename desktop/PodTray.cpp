#include "desktop/PodTray.h"

#include "desktop/DesktopNotifier.h"
#include "widgets/ControlMaking.h"
#include "widgets/Resource.h"

#include <QAction>
#include <QDBusConnection>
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
            [this](QSystemTrayIcon::ActivationReason reason) { tiPodActivated(reason); });
    connect(tiPod, &QSystemTrayIcon::messageClicked, this, [this] { NoticeChosen(m_balloonDay); });
    tiPod->setIcon(window->windowIcon());
    tiPod->hide();
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    UseNotificationBus(QDBusConnection::sessionBus());

    window->installEventFilter(this);
}

void PodTray::HideToTray()
{
    emit HidingToTray();
    tiPod->show();
    m_window->hide();
}

void PodTray::ShowIcon()
{
    if (trayAvailable())
        tiPod->show();
}

void PodTray::UseNotificationBus(const QDBusConnection& bus)
{
    delete m_notifier;
    // The icon installed with the program; the notices name its menu entry (see DesktopNotifier).
    m_notifier = new DesktopNotifier(bus, u"pod"_s, this);
    connect(m_notifier, &DesktopNotifier::Activated, this, &PodTray::NoticeChosen);
    connect(m_notifier, &DesktopNotifier::Unanswered, this, &PodTray::ShowBalloon);
}

void PodTray::Notify(const QString& title, const QString& text, const QDate& day)
{
    m_notifier->setAppName(ApplicationTitle());
    m_notifier->setIcon(m_window->windowIcon().pixmap(48).toImage());
    m_notifier->setActionLabel(noticeActionText);
    m_notifier->Notify(title, text, day);
}

void PodTray::ShowBalloon(const QString& title, const QString& text, const QDate& day)
{
    if (!trayAvailable())
        return;
    // A balloon needs the icon; without a notification service it is the only way to tell.
    m_balloonDay = day;
    tiPod->show();
    tiPod->showMessage(title, text, tiPod->icon());
}

void PodTray::NoticeChosen(const QDate& day)
{
    miRestoreClick();
    emit NoticeClicked(day);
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
    // The icon stays in a tray, for its menu; without one it only stood for the hidden window.
    if (!trayAvailable())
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

void PodTray::tiPodActivated(int reason)
{
    // A click is what StatusNotifierItem hosts send ("activate"); they never send a
    // double-click. The context menu's own request opens the menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        tiPodDblClick();
}

bool PodTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::WindowStateChange ||
        !m_window->isMinimized())
        return QObject::eventFilter(watched, event);
    // Minimised: into the tray, when the desktop has one. Without a tray the window only
    // minimises, so that it can always be found again.
    if (trayAvailable()) {
        // Hidden once the state change has been handled; a restore in between wins.
        QTimer::singleShot(0, this, [this] {
            if (m_window->isMinimized() && m_window->isVisible())
                HideToTray();
        });
    }
    return QObject::eventFilter(watched, event);
}
