#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

// The tray icon of the main window (tiPod) with its menu (pmTray: Restore, the automatic
// collection, Set as wallpaper, Settings, Close) and the images of ilTray. A minimised window goes
// into the tray when the desktop has one.
class PodTray : public QObject
{
    Q_OBJECT
public:
    explicit PodTray(QMainWindow* window);

    void miRestoreClick();
    // Shows the icon and hides the window.
    void HideToTray();
    // Shows a balloon from the tray icon (the icon shows for it when the window is not hidden).
    // Clicking the balloon restores the window.
    void Notify(const QString& title, const QString& text);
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void miCloseClick();
    void tiPodDblClick();
    QMainWindow* m_window;
};
