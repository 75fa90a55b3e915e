#pragma once

#include <QDate>
#include <QIcon>
#include <QList>
#include <QObject>
#include <functional>

class DesktopNotifier;
class QAction;
class QDBusConnection;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

// The tray icon of the main window (tiPod) with its menu (pmTray: Restore, the automatic
// collection, Set as wallpaper, Settings, Close) and the images of ilTray. A minimised window goes
// into the tray when the desktop has one; the icon stays in the tray while the window is open,
// so that its menu can always be reached. A click or a double-click on it restores the window.
class PodTray : public QObject
{
    Q_OBJECT
public:
    explicit PodTray(QMainWindow* window);

    void miRestoreClick();
    // Shows the icon and hides the window.
    void HideToTray();
    // Puts the icon in the tray beside the open window, when the desktop has a tray.
    void ShowIcon();
    // Shows a notice through the desktop's notification service, or as a balloon from the tray
    // icon when no service answers. Clicking it restores the window and emits NoticeClicked
    // with `day` (null for a notice about no day).
    void Notify(const QString& title, const QString& text, const QDate& day = QDate());
    // The bus whose notification service gets the notices (the session bus by default).
    void UseNotificationBus(const QDBusConnection& bus);
    // The caption of a notice's action (the window sets it in the user's language).
    QString noticeActionText;
    // Whether the desktop shows tray icons; replaceable for tests.
    std::function<bool()> trayAvailable;
    // The window is hidden with its icon in the tray: a box now would stand alone on the desktop.
    bool IsHiddenInTray() const;

    QSystemTrayIcon* tiPod = nullptr;
    QMenu* pmTray = nullptr;
    QAction* miRestore = nullptr;
    QAction* miSettings = nullptr; // opens the Settings dialog (the window connects it)
    QAction* miClose = nullptr;
    // Checkable: collect new days by themselves while the program runs.
    QAction* miAutoCollect = nullptr;
    // The newest recorded day's photo as the desktop's wallpaper.
    QAction* miWallpaper = nullptr;
    // Puts the failed downloads back to waiting (its caption is set with the language).
    QAction* miRetry = nullptr;
    // The images in their fixed order: 0 Restore, 1 Close, 2 Get, 3 View, 4 Search, 5 About.
    QList<QIcon> ilTray;

signals:
    // The window is about to go into the tray.
    void HidingToTray();
    // A notice was clicked and the window restored; `day` is the day it was about, or null.
    void NoticeClicked(const QDate& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void miCloseClick();
    void tiPodDblClick();
    void tiPodActivated(int reason);
    void ShowBalloon(const QString& title, const QString& text, const QDate& day);
    void NoticeChosen(const QDate& day);
    QMainWindow* m_window;
    DesktopNotifier* m_notifier = nullptr;
    QDate m_balloonDay; // the day of the balloon shown last
};
