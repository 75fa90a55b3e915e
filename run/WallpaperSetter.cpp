/*
 * Sets a photo as the desktop wallpaper in two phases driven by the event loop. First the desktop
 * portal is asked over D-Bus and handed an open file descriptor; its Response signal or a time
 * limit ends that phase. When the bus cannot pass descriptors, the call fails or the portal
 * answers with an unexpected code, the desktop's own tool runs as a queue of steps, each its own
 * QProcess under its own time limit. One QTimer serves both phases, m_phase says which one is
 * under way, and Finish returns to Idle and emits Finished.
 */
#include "run/WallpaperSetter.h"

#include "base/MessageIds.h"
#include "base/PhotoUrls.h"
#include "base/PodContext.h"
#include "store/PhotoFileName.h"
#include "store/RecordStore.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString PortalService = u"org.freedesktop.portal.Desktop"_s;
const QString PortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString WallpaperInterface = u"org.freedesktop.portal.Wallpaper"_s;
const QString RequestInterface = u"org.freedesktop.portal.Request"_s;
// Long enough for a portal that asks the user before it answers the call itself.
constexpr int PortalCallTimeoutMs = 30000;

// A desktop's wallpaper tool and the Debian package that brings it.
struct DesktopTool
{
    QString program;
    QString package;
};

// Maps a desktop to its program and to the package the missing-tool message names; Unknown gives
// an empty program, which UseDesktopTool reports as having no tool.
DesktopTool toolOf(WallpaperDesktop desktop)
{
    switch (desktop) {
    case WallpaperDesktop::Gnome:
    case WallpaperDesktop::Cinnamon:
    case WallpaperDesktop::Mate:
        return {u"gsettings"_s, u"libglib2.0-bin"_s};
    case WallpaperDesktop::Plasma:
        return {u"plasma-apply-wallpaperimage"_s, u"plasma-workspace"_s};
    case WallpaperDesktop::Xfce:
        return {u"xfconf-query"_s, u"xfconf"_s};
    case WallpaperDesktop::Lxqt:
        return {u"pcmanfm-qt"_s, u"pcmanfm-qt"_s};
    case WallpaperDesktop::Sway:
        return {u"swaymsg"_s, u"sway"_s};
    case WallpaperDesktop::Unknown:
        break;
    }
    return {};
}

// The size of a file, 0 when it is missing or not a file.
qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

} // namespace

QString GVariantStringLiteral(const QString& text)
{
    QString literal = u"'"_s;
    for (const QChar ch : text) {
        if (ch == u'\'' || ch == u'\\') {
            literal += u'\\';
            literal += ch;
        } else if (ch.category() == QChar::Other_Control) {
            literal += u"\\u%1"_s.arg(ch.unicode(), 4, 16, QChar(u'0'));
        } else {
            literal += ch;
        }
    }
    return literal + u'\'';
}

std::optional<QString> SwayQuotedPath(const QString& path)
{
    // Refuses rather than escapes: a single character from this set gives nothing, whatever the
    // rest of the path holds.
    for (const QChar ch : path) {
        if (ch == u'"' || ch == u'\'' || ch == u'\\' || ch == u'$' ||
            ch.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // Sway marks a second blank with a backslash before it expands the path.
    if (path.contains(u"  "_s))
        return std::nullopt;
    // For /home/a b/x.jpg the result is "'/home/a b/x.jpg'". The outer double quotes keep it one
    // sway argument, and the inner single quotes keep it one shell word.
    return u"\"'"_s + path + u"'\""_s;
}

WallpaperDesktop WallpaperDesktopOf(const QString& currentDesktop)
{
    static const struct
    {
        const char* name;
        WallpaperDesktop desktop;
    } names[] = {
        {"GNOME", WallpaperDesktop::Gnome},
        {"GNOME-Classic", WallpaperDesktop::Gnome},
        {"GNOME-Flashback", WallpaperDesktop::Gnome},
        {"Unity", WallpaperDesktop::Gnome},
        {"Budgie", WallpaperDesktop::Gnome},
        {"X-Cinnamon", WallpaperDesktop::Cinnamon},
        {"Cinnamon", WallpaperDesktop::Cinnamon},
        {"MATE", WallpaperDesktop::Mate},
        {"KDE", WallpaperDesktop::Plasma},
        {"XFCE", WallpaperDesktop::Xfce},
        {"LXQt", WallpaperDesktop::Lxqt},
        {"sway", WallpaperDesktop::Sway},
    };
    // Parts are tried in their order, so "ubuntu:GNOME" gives Gnome through its second part. A
    // value with no known part, or an empty value, gives Unknown.
    const QStringList parts = currentDesktop.split(u':', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        for (const auto& known : names) {
            if (part.trimmed().compare(QLatin1StringView(known.name), Qt::CaseInsensitive) == 0)
                return known.desktop;
        }
    }
    return WallpaperDesktop::Unknown;
}

QString DayWallpaperFile(const QDate& day, const WorkingPaths& paths)
{
    std::optional<DayTexts> row;
    // A store that cannot be read is treated like a day without a row: the result is empty, and no
    // exception leaves this function.
    try {
        row = ReadRecordedDay(day, paths.store());
    } catch (const std::exception&) {
        return QString();
    }
    if (!row || !IsPlainPhotoFileName(row->Photo))
        return QString();
    // The large wallpaper folder is tried first. A file of size 0 is passed over as if it were
    // absent.
    for (const QString& folder : {paths.largePhotos(), paths.normalPhotos()}) {
        const QString path = QFileInfo(folder + row->Photo).absoluteFilePath();
        if (fileSize(path) > 0)
            return path;
    }
    return QString();
}

WallpaperSetter::WallpaperSetter(const PodContext& context, const QDBusConnection& bus,
                                 QObject* parent)
    : QObject(parent), m_context(context), m_bus(bus)
{
    // Single shot: each phase starts it again with its own limit.
    m_timer.setSingleShot(true);
    // In the portal phase the limit ends the setting at once. In the tool phase only the process
    // is killed; StepEnded then finds the timer inactive and reports the tool as too slow.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Portal) {
            StopListening();
            Finish(false, Text(Msg::WallpaperPortalTooSlow));
        } else if (m_phase == Phase::Tool && m_process) {
            // The tool is ended; its end reports the time limit.
            m_process->kill();
        }
    });
}

WallpaperSetter::~WallpaperSetter()
{
    // The process is disconnected first, so the end forced by kill does not reach StepEnded while
    // the object is being destroyed; waitForFinished then waits at most one second for it.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString WallpaperSetter::Text(int number) const
{
    return m_context.MessageText(number);
}

bool WallpaperSetter::start(const QString& photoPath)
{
    // The work begins on the next pass of the event loop, so Finished is never emitted from inside
    // start, even when the photo cannot be opened.
    if (isBusy())
        return false;
    m_photo = photoPath;
    m_phase = Phase::Portal;
    QTimer::singleShot(0, this, &WallpaperSetter::AskPortal);
    return true;
}

void WallpaperSetter::AskPortal()
{
    // The photo is opened before anything is asked; if it cannot be read the setting fails at
    // once, and no tool is tried.
    QFile file(m_photo);
    if (!file.open(QIODevice::ReadOnly)) {
        Finish(false, Text(Msg::WallpaperPhotoUnreadable).arg(m_photo));
        return;
    }
    // Without a connected bus that can pass file descriptors, the portal cannot be given the file,
    // so the tool phase follows directly.
    if (!m_bus.isConnected() ||
        !m_bus.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing)) {
        UseDesktopTool();
        return;
    }
    // The portal names its request after the caller and the token; listening before the call
    // catches an answer that comes at once.
    const QString token = u"pod"_s + QString::number(QRandomGenerator::global()->generate());
    // The unique bus name, such as ":1.42", loses its leading colon and has its dots replaced,
    // giving "1_42" as the sender part of the request path.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    ListenForResponse(PortalPath + u"/request/"_s + sender + u'/' + token);

    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                       WallpaperInterface, u"SetWallpaperFile"_s);
    const QVariantMap options{
        {u"handle_token"_s, token}, {u"show-preview"_s, false}, {u"set-on"_s, u"background"_s}};
    // The descriptor is duplicated into the message; the file closes when this returns.
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())) << options;
    // m_call marks this setting's call, so a reply to the call of an earlier setting is ignored in
    // PortalCallDone.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, PortalCallTimeoutMs), this);
    m_call = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &WallpaperSetter::PortalCallDone);
}

void WallpaperSetter::PortalCallDone(QDBusPendingCallWatcher* watcher)
{
    // The watcher is freed in every case, a stale reply included.
    watcher->deleteLater();
    if (watcher != m_call || m_phase != Phase::Portal)
        return; // answered already
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
        // No portal, or one without the wallpaper: the desktop's own tool.
        StopListening();
        UseDesktopTool();
        return;
    }
    // An older portal names its request in its own way.
    const QString handle = reply.value().path();
    // The listener moves only when the portal returns a handle other than the one predicted. The
    // time limit starts only now, so it covers the wait for Response rather than the call itself.
    if (handle != m_handle)
        ListenForResponse(handle);
    m_timer.start(portalTimeLimitMs);
}

void WallpaperSetter::ListenForResponse(const QString& handle)
{
    // At most one request handle is listened to at a time.
    StopListening();
    m_handle = handle;
    // Qt D-Bus connects signals of the bus by their names only.
    m_bus.connect(PortalService, m_handle, RequestInterface, u"Response"_s, this,
                  SLOT(PortalResponse(uint, QVariantMap)));
}

void WallpaperSetter::StopListening()
{
    // Nothing to undo when no handle is set, as after a Response has been taken or before any
    // call.
    if (m_handle.isEmpty())
        return;
    m_bus.disconnect(PortalService, m_handle, RequestInterface, u"Response"_s, this,
                     SLOT(PortalResponse(uint, QVariantMap)));
    m_handle.clear();
}

void WallpaperSetter::PortalResponse(uint response, const QVariantMap& results)
{
    Q_UNUSED(results);
    // A Response arriving after the time limit or after the move to the tool phase is ignored.
    if (m_phase != Phase::Portal)
        return;
    StopListening();
    m_timer.stop();
    // Code 0 means the wallpaper was set and 1 that the user cancelled; any other code hands the
    // work to the desktop's tool.
    switch (response) {
    case 0:
        Finish(true, Text(Msg::WallpaperSet));
        break;
    case 1:
        Finish(false, Text(Msg::WallpaperCancelled));
        break;
    default:
        // The portal could not do it: the desktop's own tool may.
        UseDesktopTool();
        break;
    }
}

void WallpaperSetter::UseDesktopTool()
{
    // From here on, the timer's handler and PortalResponse treat the setting as a tool run.
    m_phase = Phase::Tool;
    const QString currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const WallpaperDesktop desktop = WallpaperDesktopOf(currentDesktop);
    const DesktopTool tool = toolOf(desktop);
    if (tool.program.isEmpty()) {
        Finish(false, Text(Msg::NoWallpaperTool).arg(u"XDG_CURRENT_DESKTOP="_s + currentDesktop));
        return;
    }
    m_toolName = tool.program;
    // findExecutable searches PATH; the full path found is used for every step.
    m_program = QStandardPaths::findExecutable(tool.program);
    if (m_program.isEmpty()) {
        Finish(false, Text(Msg::WallpaperToolMissing).arg(tool.program, tool.package));
        return;
    }
    // The desktop's settings outlive this working folder: they get the full path, as it is.
    const QString path = QFileInfo(m_photo).absoluteFilePath();
    // gsettings reads a value as GVariant text.
    const QString uri =
        GVariantStringLiteral(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    // Each step is an argument list. For GNOME the second step, picture-uri-dark, is optional, so
    // its failure does not fail the setting; Mate takes a quoted plain path rather than a file
    // URI.
    m_steps.clear();
    switch (desktop) {
    case WallpaperDesktop::Gnome: {
        const QString schema = u"org.gnome.desktop.background"_s;
        m_steps = {{{u"set"_s, schema, u"picture-uri"_s, uri}},
                   {{u"set"_s, schema, u"picture-uri-dark"_s, uri}, true}};
        break;
    }
    case WallpaperDesktop::Cinnamon:
        m_steps = {{{u"set"_s, u"org.cinnamon.desktop.background"_s, u"picture-uri"_s, uri}}};
        break;
    case WallpaperDesktop::Mate:
        m_steps = {{{u"set"_s, u"org.mate.background"_s, u"picture-filename"_s,
                     GVariantStringLiteral(path)}}};
        break;
    case WallpaperDesktop::Plasma:
        m_steps = {{{path}}};
        break;
    case WallpaperDesktop::Xfce:
        // Xfce begins with a listing step only; StepEnded adds one step for each property the
        // listing prints.
        m_steps = {{{u"-c"_s, u"xfce4-desktop"_s, u"-l"_s}, false, true}};
        break;
    case WallpaperDesktop::Lxqt:
        m_steps = {{{u"--set-wallpaper"_s, path}}};
        break;
    case WallpaperDesktop::Sway: {
        // swaymsg joins its arguments into one command of sway's language.
        const std::optional<QString> quoted = SwayQuotedPath(path);
        if (!quoted) {
            Finish(false, Text(Msg::WallpaperNameUnsafe).arg(tool.program, path));
            return;
        }
        m_steps = {{{u"output"_s, u"*"_s, u"bg"_s, *quoted, u"fill"_s}}};
        break;
    }
    case WallpaperDesktop::Unknown:
        break;
    }
    RunNextStep();
}

void WallpaperSetter::RunNextStep()
{
    // An empty queue means every step succeeded or was optional.
    if (m_steps.isEmpty()) {
        Finish(true, Text(Msg::WallpaperSet));
        return;
    }
    // A new QProcess is made for each step; the one before it was released in StepEnded.
    m_process = std::make_unique<QProcess>();
    connect(m_process.get(), &QProcess::finished, this, &WallpaperSetter::StepEnded);
    connect(m_process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failure to start is handled here. A crash, including the kill at the time limit,
        // still ends through finished and StepEnded.
        if (error != QProcess::FailedToStart)
            return;
        m_timer.stop();
        const QString why = m_process->errorString();
        Finish(false, Text(Msg::WallpaperToolNotStarted).arg(m_toolName, why));
    });
    // The limit covers each step on its own, not the whole queue.
    m_timer.start(toolTimeLimitMs);
    m_process->start(m_program, m_steps.constFirst().arguments, QIODevice::ReadOnly);
}

void WallpaperSetter::StepEnded()
{
    // The timer is inactive here only when its limit passed and the tool was killed.
    const bool inTime = m_timer.isActive();
    m_timer.stop();
    const ToolStep step = m_steps.takeFirst();
    const QByteArray output = m_process->readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
    const bool ok = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    const int exitCode = m_process->exitCode();
    // Released and deleted later, because this slot runs from the process's own finished signal.
    m_process.release()->deleteLater();
    if (!inTime) {
        Finish(false, Text(Msg::WallpaperToolTooSlow).arg(m_toolName));
        return;
    }
    // A failing optional step is passed over. A required one reports its standard error, or its
    // exit status when it wrote nothing there.
    if (!ok && !step.optional) {
        const QString why =
            !errors.isEmpty() ? errors : u"exit status "_s + QString::number(exitCode);
        Finish(false, Text(Msg::WallpaperToolFailed).arg(m_toolName, why));
        return;
    }
    if (step.listsXfce) {
        // Every monitor and workspace keeps its own picture.
        const QString path = QFileInfo(m_photo).absoluteFilePath();
        // Each listed property ending in /last-image gets a step that sets it to the photo's
        // absolute path; a listing with no such property counts as no monitor found.
        const QStringList properties = QString::fromLocal8Bit(output).split(u'\n');
        for (const QString& property : properties) {
            if (property.trimmed().endsWith(u"/last-image"_s))
                m_steps.append(
                    {{u"-c"_s, u"xfce4-desktop"_s, u"-p"_s, property.trimmed(), u"-s"_s, path}});
        }
        if (m_steps.isEmpty()) {
            Finish(false, Text(Msg::NoXfceMonitor));
            return;
        }
    }
    RunNextStep();
}

void WallpaperSetter::Finish(bool ok, const QString& message)
{
    // The phase is reset before emitting, so a slot connected to Finished may call start again.
    m_phase = Phase::Idle;
    m_call = nullptr;
    m_steps.clear();
    emit Finished(ok, message);
}
