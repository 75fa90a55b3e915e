/*
 * A local-socket channel between a command-line run and the window that already holds the same
 * working folder. The socket name comes from the user id and a hash of the folder's path, so each
 * user and folder gets its own. Each message is one compact JSON object on its own line. exchange
 * sends one request and handles answer lines until one carries a "status". CollectRequest and
 * CollectOptionsFromRequest are the two ends of the collect request, and RelayCollectToWindow
 * prints the window's "out" and "err" lines on the given streams.
 */
#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int ConnectTimeoutMs = 2000;
constexpr int PollMs = 200;

// Sends `request` to the window that holds `folder` and hands each answer line to `onLine`
// until it gives a status. Nothing when no window listens.
template <typename OnLine>
std::optional<int> exchange(const QString& folder, const QJsonObject& request, OnLine onLine,
                            bool relaySignals)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName(folder));
    // No answer within 2 seconds is taken to mean that no window holds the folder.
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return std::nullopt;
    socket.write(ChannelLine(request));
    socket.flush();
    bool interruptSent = false;
    for (;;) {
        while (socket.canReadLine()) {
            const QJsonObject answer = QJsonDocument::fromJson(socket.readLine()).object();
            // A status that is not a number reads as 1, a failure.
            if (answer.contains(u"status"_s))
                return answer.value(u"status"_s).toInt(1);
            onLine(answer);
        }
        // Lines still buffered after the window disconnects are read first; only an empty buffer
        // on a closed socket ends the exchange with status 1.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) {
            onLine({{u"err"_s, u"pod: the window closed before the run ended"_s}});
            return 1;
        }
        // The interrupt is sent at most once; afterwards the window's own status line still ends
        // the exchange.
        if (relaySignals && !interruptSent && CollectRun::TerminationRequested()) {
            socket.write(ChannelLine({{u"request"_s, u"interrupt"_s}}));
            socket.flush();
            interruptSent = true;
        }
        // Waits at most 200 ms, so a termination request is noticed within about that time even
        // when the window is silent.
        socket.waitForReadyRead(PollMs);
    }
}

void print(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

QString InstanceServerName(const QString& folder)
{
    const QFileInfo info(folder);
    // The canonical path resolves symbolic links, so two paths to one existing folder give the
    // same name; a folder that does not exist falls back to its absolute path.
    const QString path =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return u"pod-%1-"_s.arg(::getuid()) + QString::fromLatin1(hash);
}

QByteArray ChannelLine(const QJsonObject& message)
{
    // Compact JSON contains no newline, so the added '\n' makes each message exactly one line for
    // readLine.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject CollectRequest(const CollectOptions& options)
{
    // Unset fields are left out; on the receiving end a missing field reads as an invalid date, an
    // empty string, 0 or false, which matches the unset values.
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
    // JSON numbers are doubles; byte limits up to 2^40 fit in one exactly.
    if (options.maxPhotoBytes > 0)
        request.insert(u"maxPhotoBytes"_s, double(options.maxPhotoBytes));
    if (options.setWallpaper)
        request.insert(u"setWallpaper"_s, true);
    return request;
}

CollectOptions CollectOptionsFromRequest(const QJsonObject& request)
{
    CollectOptions options;
    options.collect = request.value(u"collect"_s).toBool();
    options.repair = request.value(u"repair"_s).toBool();
    options.from = QDate::fromString(request.value(u"from"_s).toString(), Qt::ISODate);
    options.to = QDate::fromString(request.value(u"to"_s).toString(), Qt::ISODate);
    options.publisherHost = request.value(u"publisherHost"_s).toString();
    options.homeHost = request.value(u"homeHost"_s).toString();
    options.pagesInFlight = request.value(u"pages"_s).toInt();
    options.maxPhotoBytes = qint64(request.value(u"maxPhotoBytes"_s).toDouble());
    options.setWallpaper = request.value(u"setWallpaper"_s).toBool();
    return options;
}

bool ActivateRunningWindow(const QString& folder)
{
    // True whenever a window accepted the connection, even one that closed with no status.
    return exchange(
               folder, {{u"request"_s, u"activate"_s}}, [](const QJsonObject&) {}, false)
        .has_value();
}

std::optional<int> RelayCollectToWindow(const QString& folder, const CollectOptions& options,
                                        FILE* out, FILE* err)
{
    // Nothing when no window listens; otherwise the window's status, or 1 if it closed first.
    const std::optional<int> status = exchange(
        folder, CollectRequest(options),
        [out, err](const QJsonObject& answer) {
            if (answer.contains(u"out"_s))
                print(out, answer.value(u"out"_s).toString());
            else if (answer.contains(u"err"_s))
                print(err, answer.value(u"err"_s).toString());
        },
        true);
    return status;
}
