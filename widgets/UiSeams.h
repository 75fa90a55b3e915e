#pragma once

#include <QDate>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

class QWidget;

// The places where the program hands control to the desktop: message boxes, the folder
// dialog and the opening of files and web addresses. Each is a replaceable function, so that
// tests answer for the user and an unattended run can print instead of asking.
struct UiSeams
{
    // Words for a box's buttons that say what each answer does ("Keep running" rather than
    // "No"); a button not named keeps its standard text.
    using ButtonTexts = QList<std::pair<QMessageBox::StandardButton, QString>>;
    using MessageBoxFn = std::function<QMessageBox::StandardButton(
        QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons, const ButtonTexts& buttonTexts)>;
    using FolderFn =
        std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)>;
    // False when nothing could take the address (no opener such as xdg-open is installed).
    using OpenUrlFn = std::function<bool(const QUrl& url)>;
    using NotifyFn =
        std::function<void(const QString& title, const QString& text, const QDate& day)>;

    UiSeams();

    MessageBoxFn messageBox; // returns the button pressed
    FolderFn chooseFolder;   // returns the chosen folder's full path, "" when cancelled
    OpenUrlFn openUrl;       // the desktop's default handler (call UiContext::OpenUrl)
    // A passing notice about `day` (null when it is about no day); a click on it shows that
    // day. The window sets it to the desktop's notices unless a test has set it already. Empty
    // where nobody could see one (call UiContext::Notify).
    NotifyFn notify;
    // Whether the window is hidden in the tray, so that nobody would see a box on the desktop;
    // empty where there is no window.
    std::function<bool()> hiddenInTray;
    // Set when messageBox itself reports every box (an unattended run): the window then does
    // not also write the boxes that end the program to standard error.
    bool printsBoxes = false;
};
