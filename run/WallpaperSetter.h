#pragma once

#include "base/WorkingPaths.h"

#include <QDBusConnection>
#include <QDate>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <optional>

class PodContext;
class QDBusPendingCallWatcher;

// The desktops whose own wallpaper tool the program knows.
enum class WallpaperDesktop { Unknown, Gnome, Cinnamon, Mate, Plasma, Xfce, Lxqt, Sway };

// The desktop an XDG_CURRENT_DESKTOP value names: the first known name in its colon-separated
// list, in any case (the GNOME family includes Unity and Budgie).
WallpaperDesktop WallpaperDesktopOf(const QString& currentDesktop);

// `text` as a string in the GVariant text form that gsettings reads its values in: single
// quotes, with backslash escapes for the quote, the backslash and control characters.
QString GVariantStringLiteral(const QString& text);

// `path` as one argument of a sway command (what swaymsg sends): in sway's double quotes, so
// that ";" and "," do not end the command and blanks do not split it, around shell single
// quotes, since sway expands a background's path as a shell word. Nothing when the path holds
// what either level would still read (quotes, "\", "$", control characters, two blanks in a
// row); such a path is refused, never half-quoted.
std::optional<QString> SwayQuotedPath(const QString& path);

// The file to show as a recorded day's wallpaper, as an absolute path: the large wallpaper when it
// is on disk, else the normal photo; empty when neither is (or the day has no row or its photo
// name could point outside the photo folders).
QString DayWallpaperFile(const QDate& day, const WorkingPaths& paths = WorkingPaths());

// Sets a photo file as the desktop's wallpaper. The desktop portal is asked first
// (org.freedesktop.portal.Wallpaper on the session bus, handed the open file); when no portal
// answers, the desktop's own tool named by XDG_CURRENT_DESKTOP is run, with an argument list and
// no shell; the photo's absolute path goes in as the tool reads it (a GVariant string for
// gsettings, a quoted sway argument for swaymsg, as it is for the others); without a tool, the
// message says what to install. Finished comes once per start, always
// from the event loop. It builds no widget.
class WallpaperSetter : public QObject
{
    Q_OBJECT
public:
    explicit WallpaperSetter(const PodContext& context,
                             const QDBusConnection& bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);
    ~WallpaperSetter() override;

    // Starts setting `photoPath`; refused (false) while a setting is going on.
    bool start(const QString& photoPath);
    bool isBusy() const { return m_phase != Phase::Idle; }

    // How long the portal may take to answer (it may ask the user), and each tool to finish.
    int portalTimeLimitMs = 5 * 60 * 1000;
    int toolTimeLimitMs = 30 * 1000;

signals:
    // The wallpaper is set (`ok`) or not; `message` says which, for the user.
    void Finished(bool ok, const QString& message);

private slots:
    // The portal request's Response signal (connected by name, as D-Bus signals are).
    void PortalResponse(uint response, const QVariantMap& results);

private:
    // One run of a desktop tool.
    struct ToolStep
    {
        QStringList arguments;
        bool optional = false;  // a failure does not count (a key older desktops lack)
        bool listsXfce = false; // lists the Xfce properties; the monitors' steps follow
    };

    void AskPortal();
    void PortalCallDone(QDBusPendingCallWatcher* watcher);
    void ListenForResponse(const QString& handle);
    void StopListening();
    void UseDesktopTool();
    void RunNextStep();
    void StepEnded();
    void Finish(bool ok, const QString& message);
    QString Text(int number) const;

    const PodContext& m_context;
    QDBusConnection m_bus;
    enum class Phase { Idle, Portal, Tool } m_phase = Phase::Idle;
    QString m_photo;
    QDBusPendingCallWatcher* m_call = nullptr; // the portal call of this setting
    QString m_handle;                          // the portal request being listened to
    QTimer m_timer;
    QString m_program; // the tool's full path
    QString m_toolName;
    QList<ToolStep> m_steps;
    std::unique_ptr<QProcess> m_process;
};
