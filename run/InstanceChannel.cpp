/*
 * Connects a second start to the window that holds a working folder over a local socket. The
 * socket's path comes from a hash of the folder's path and sits in a per-user private folder.
 * exchange is the only path through the socket: it connects, refuses a peer running as another
 * user, writes one JSON request line, then hands answer lines to a callback until one carries a
 * status. CollectRequest and CollectOptionsFromRequest turn collection options into that request
 * and back, and ActivateRunningWindow and RelayCollectToWindow both call exchange.
 */
#include "run/InstanceChannel.h"

#include "base/InstanceLock.h"
#include "run/LocalPeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a window may take to accept; after that, no window is taken to be listening.
constexpr int ConnectTimeoutMs = 2000;
// The longest path a local socket can have: sockaddr_un's sun_path less its closing zero.
constexpr qsizetype MaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 1;

// Counts bytes in the file system's encoding, not characters, because sun_path holds bytes and
// non-ASCII letters take several each.
bool FitsSocketPath(const QString& path)
{
    return QFile::encodeName(path).size() <= MaxSocketPathBytes;
}
// The longest single wait for data, so a termination request is noticed and relayed within about
// this time.
constexpr int PollMs = 200;
// The window's answers are report lines; anything longer is not one.
constexpr qint64 MaxAnswerBytes = 1024 * 1024;

void print(FILE* stream, const QString& text);

// Sends `request` to the window that holds `folder` and hands each answer line to `onLine`
// until it gives a status. Nothing when no window listens.
template <typename OnLine>
std::optional<int> exchange(const QString& folder, const QJsonObject& request, OnLine onLine,
                            bool relaySignals)
{
    QString problem;
    const QString name = InstanceServerName(folder, &problem);
    // With no socket path no window can be reached, and the caller goes on as though none
    // listened.
    if (name.isEmpty()) {
        print(stderr, u"pod: no safe place for the window's socket (%1); going on without an "
                      u"open window"_s.arg(problem));
        return std::nullopt;
    }
    QLocalSocket socket;
    // Caps what the socket buffers, so a window that never ends a line cannot grow it past
    // MaxAnswerBytes; the check below then ends the exchange.
    socket.setReadBufferSize(MaxAnswerBytes);
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return std::nullopt;
    // A socket that someone else answers is not this user's window: nothing goes to it and
    // nothing it says is taken.
    if (const std::optional<uint> peer = PeerUserId(socket.socketDescriptor());
        !peer || *peer != uint(::geteuid())) {
        print(stderr, u"pod: %1 is held by %2, not by you; it is ignored"_s.arg(
                          name, peer ? u"user %1"_s.arg(*peer) : u"an unknown user"_s));
        socket.abort();
        return std::nullopt;
    }
    socket.write(ChannelLine(request));
    socket.flush();
    bool interruptSent = false;
    for (;;) {
        while (socket.canReadLine()) {
            // A line that is not a JSON object reads as an empty object and still goes to onLine.
            const QJsonObject answer = QJsonDocument::fromJson(socket.readLine()).object();
            // The first line with a status ends the exchange; a status that is not a number gives
            // 1.
            if (answer.contains(u"status"_s))
                return answer.value(u"status"_s).toInt(1);
            onLine(answer);
        }
        // A full buffer with no whole line means a line of at least MaxAnswerBytes.
        if (socket.bytesAvailable() >= MaxAnswerBytes) {
            onLine({{u"err"_s, u"pod: the window sent a line too long to be a report"_s}});
            return 1;
        }
        // A closed connection counts only once nothing is left to read, so lines sent just before
        // closing still arrive.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) {
            onLine({{u"err"_s, u"pod: the window closed before the run ended"_s}});
            return 1;
        }
        // Sent at most once and only when relaying a collection; the loop keeps reading, so the
        // window's report and status still come through.
        if (relaySignals && !interruptSent && CollectRun::TerminationRequested()) {
            socket.write(ChannelLine({{u"request"_s, u"interrupt"_s}}));
            socket.flush();
            interruptSent = true;
        }
        socket.waitForReadyRead(PollMs);
    }
}

void print(FILE* stream, const QString& text)
{
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    for (const QString& line : lines.split(u'\n'))
        std::fprintf(stream, "%s\n", TerminalSafeLine(line).toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

QString InstanceServerName(const QString& folder, QString* problem)
{
    const QString place = PrivateSocketFolder(problem);
    if (place.isEmpty())
        return QString();
    const QFileInfo info(folder);
    // The canonical path resolves links, so two spellings of one folder share a socket; it is
    // empty for a missing folder, which then uses its absolute path.
    const QString path =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    // 24 hex digits of the path's SHA-256, so the name is 29 characters whatever the folder's
    // length.
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = u"/pod-"_s + QString::fromLatin1(hash);
    // A long XDG_RUNTIME_DIR or TMPDIR leaves no room for the name in a socket's path: then
    // the program's own folder in the temporary folder, or in /tmp, in that order (both ends
    // of the channel go the same way).
    const QString first = place + name;
    if (FitsSocketPath(first))
        return first;
    // Tried in turn; the first private folder with room for the name wins.
    for (const QString& parent : {QDir::tempPath(), u"/tmp"_s}) {
        const QString other = PrivateFolderIn(parent);
        if (!other.isEmpty() && FitsSocketPath(other + name))
            return other + name;
    }
    if (problem)
        *problem = u"its path %1 is %2 bytes long, more than the %3 a local socket's path may "
                   "have; a shorter XDG_RUNTIME_DIR or TMPDIR gives it a place"_s.arg(first)
                       .arg(QFile::encodeName(first).size())
                       .arg(MaxSocketPathBytes);
    return QString();
}

QByteArray ChannelLine(const QJsonObject& message)
{
    // Compact JSON escapes newlines inside strings, so the closing '\n' alone ends the line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject CollectRequest(const CollectOptions& options)
{
    // collect and repair are always sent; any other key is sent only when set, so an invalid date,
    // an empty host or a zero limit leaves it out.
    QJsonObject request{{u"request"_s, u"collect"_s},
                        {u"collect"_s, options.collect},
                        {u"repair"_s, options.repair}};
    if (options.from.isValid())
        request.insert(u"from"_s, options.from.toString(Qt::ISODate));
    if (options.to.isValid())
        request.insert(u"to"_s, options.to.toString(Qt::ISODate));
    if (!options.publisherHost.isEmpty())
        request.insert(u"publisherHost"_s, options.publisherHost);
    if (!options.homeHost.isEmpty())
        request.insert(u"homeHost"_s, options.homeHost);
    if (options.pagesInFlight > 0)
        request.insert(u"pages"_s, options.pagesInFlight);
    // JSON numbers are doubles, exact up to 2^53, far above the 1024 * 1024 megabytes
    // ReadCollectOptions allows.
    if (options.maxPhotoBytes > 0)
        request.insert(u"maxPhotoBytes"_s, double(options.maxPhotoBytes));
    if (options.setWallpaper)
        request.insert(u"setWallpaper"_s, true);
    if (options.repairChanged)
        request.insert(u"changed"_s, true);
    return request;
}

CollectOptions CollectOptionsFromRequest(const QJsonObject& request)
{
    CollectOptions options;
    // A missing key reads as false, empty, an invalid date or 0, the values CollectRequest leaves
    // out.
    options.collect = request.value(u"collect"_s).toBool();
    options.repair = request.value(u"repair"_s).toBool();
    options.from = QDate::fromString(request.value(u"from"_s).toString(), Qt::ISODate);
    options.to = QDate::fromString(request.value(u"to"_s).toString(), Qt::ISODate);
    options.publisherHost = request.value(u"publisherHost"_s).toString();
    options.homeHost = request.value(u"homeHost"_s).toString();
    options.pagesInFlight = request.value(u"pages"_s).toInt();
    options.maxPhotoBytes = qint64(request.value(u"maxPhotoBytes"_s).toDouble());
    options.setWallpaper = request.value(u"setWallpaper"_s).toBool();
    options.repairChanged = request.value(u"changed"_s).toBool();
    return options;
}

bool ActivateRunningWindow(const QString& folder)
{
    // Answer lines are ignored; any status, whatever its value, means a window answered.
    return exchange(
               folder, {{u"request"_s, u"activate"_s}}, [](const QJsonObject&) {}, false)
        .has_value();
}

std::optional<int> RelayCollectToWindow(const QString& folder, const CollectOptions& options,
                                        FILE* out, FILE* err)
{
    QString problem;
    if (InstanceServerName(folder, &problem).isEmpty()) {
        // With no place for the window's socket, a window that holds the folder cannot be
        // reached: that is what to tell, not merely that another copy uses the folder.
        InstanceLock lock(QDir(folder).filePath(u"pod.lock"_s));
        // Only a lock held by another copy is an error here; otherwise exchange runs, finds no
        // socket path, says so and returns nothing.
        if (lock.tryLock() == InstanceLock::Result::HeldByOther) {
            print(err, u"pod: another copy of the program is using this working folder, and if "
                       "it is a window, this run cannot reach it: the window's socket has no "
                       "place (%1)"_s.arg(problem));
            return 2;
        }
    }
    const std::optional<int> status = exchange(
        folder, CollectRequest(options),
        [out, err](const QJsonObject& answer) {
            // A line with neither key prints nothing.
            if (answer.contains(u"out"_s))
                print(out, answer.value(u"out"_s).toString());
            else if (answer.contains(u"err"_s))
                print(err, answer.value(u"err"_s).toString());
        },
        true);
    return status;
}
