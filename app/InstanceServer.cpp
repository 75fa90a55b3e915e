/*
 * Listens on a local socket named for the working folder and answers later starts of the program,
 * one JSON line at a time. onConnection refuses other users' peers, bounds each peer's read buffer
 * and keeps each new connection in m_waiting, under a time limit, until its first line arrives.
 * onRequest handles those lines: a first "activate" raises the window, a first "collect" goes to
 * startCollect, and "interrupt" stops the run only when it comes from the socket that started it.
 * startCollect keeps at most one CollectRun; while it runs, the run's output and the window's
 * message boxes are written back to that socket, and a status line is the last thing sent.
 */
#include "app/InstanceServer.h"

#include "base/Language.h"
#include "base/MessageIds.h"
#include "base/ProcessLog.h"
#include "download/DownloadEngine.h"
#include "harvest/HarvestEngine.h"
#include "run/CollectRun.h"
#include "run/CollectionSession.h"
#include "run/InstanceChannel.h"
#include "run/LocalPeer.h"
#include "widgets/UiContext.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A second start sends its request at once; one that has not within this time is dropped.
constexpr int RequestTimeLimitMs = 10000;
// Connections that have not made their request yet; a new one past this drops the oldest.
constexpr int MaxWaitingConnections = 8;

} // namespace

InstanceServer::InstanceServer(UiContext& context, CollectionSession& session, QObject* parent)
    : QObject(parent), m_context(context), m_session(session), m_harvest(session.harvest()),
      m_downloads(session.downloads())
{
    m_server = new QLocalServer(this);
    // The socket file gets the user's access rights only; onConnection checks the peer's user
    // again.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
}

// The box callback captures this, so it is cleared before the run and the server go away.
InstanceServer::~InstanceServer()
{
    // A run still going ends with the window; its caller sees the connection close.
    hearBoxes(false);
    m_run.reset();
}

void InstanceServer::hearBoxes(bool on)
{
    if (!on) {
        m_context.boxHeard = nullptr;
        return;
    }
    // What informs goes to the command's standard output, like a standalone run's lines, the
    // rest to its standard error; a text of several lines as one line.
    m_context.boxHeard = [this](QMessageBox::Icon icon, const QString& caption,
                                const QString& text) {
        // m_runSocket is a QPointer and is null once the caller's socket has been deleted; the box
        // then goes nowhere.
        if (!m_runSocket)
            return;
        // Any icon other than Information, such as Warning or Critical, goes to "err".
        const QString key = icon == QMessageBox::Information ? u"out"_s : u"err"_s;
        // The text is copied because the parameter is const; only "\r\n" is joined, so
        // "Disk\r\nfull" under caption "Error" becomes "Error: Disk full", while a lone "\n"
        // stays.
        const QString line = caption + u": "_s + QString(text).replace(u"\r\n"_s, u" "_s);
        m_runSocket->write(ChannelLine(QJsonObject{{key, line}}));
        m_runSocket->flush();
    };
}

bool InstanceServer::listen(const QString& folder)
{
    QString problem;
    // An empty name means there is no usable place; problem then holds the reason.
    const QString name = InstanceServerName(folder, &problem);
    if (name.isEmpty()) {
        std::fprintf(stderr,
                     "pod: no safe place for the window's socket (%s); a second start "
                     "will not find this window\n",
                     qPrintable(problem));
        LogUnplacedSocket(problem);
        return false;
    }
    // The folder is this user's alone: what has the name is a socket of a copy that ended.
    QLocalServer::removeServer(name);
    if (m_server->listen(name)) {
        m_session.RecordSocket(m_server->fullServerName());
        return true;
    }
    std::fprintf(stderr,
                 "pod: the window's socket %s: %s; a second start will not find this "
                 "window\n",
                 qPrintable(name), qPrintable(m_server->errorString()));
    LogUnplacedSocket(name + u": "_s + m_server->errorString());
    return false;
}

void InstanceServer::LogUnplacedSocket(const QString& cause)
{
    // Appending to the log may throw; the exception is swallowed so that listen still just returns
    // false.
    try {
        AppendLogLine(m_context.LogPath,
                      m_context.MessageText(Msg::InstanceSocketUnplaced).arg(cause) + u"  "_s +
                          LogTimeStamp(QDateTime::currentDateTime()),
                      m_context.MessageText(Msg::LogNotCreated));
    } catch (const std::exception&) {
        // Standard error has it already.
    }
}

void InstanceServer::onConnection()
{
    // One newConnection signal can stand for several pending connections, so all of them are taken
    // here.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Deletion on disconnect also nulls the QPointer entries in m_waiting.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer of another user is aborted before readyRead is connected, so none of its lines is
        // ever read.
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            const std::optional<uint> peer = PeerUserId(socket->socketDescriptor());
            std::fprintf(stderr,
                         "pod: a connection from user %s to the window's socket was "
                         "refused\n",
                         peer ? qPrintable(QString::number(*peer)) : "(unknown)");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The bounded buffer keeps a line that never ends from growing memory; onRequest drops
        // such a peer.
        socket->setReadBufferSize(MaxChannelLineBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
        // Entries of sockets already deleted are dropped first so that they do not count toward
        // the limit.
        m_waiting.removeAll(nullptr);
        m_waiting.append(socket);
        // With 8 waiting, a ninth connection makes takeFirst remove the oldest, which is then
        // aborted.
        while (m_waiting.size() > MaxWaitingConnections) {
            if (QLocalSocket* oldest = m_waiting.takeFirst())
                oldest->abort();
        }
        // The socket is the timer's context, so the timer is dropped with it; removeAll is above
        // zero only if no line has come yet, so a connection that made its request is never
        // aborted here.
        QTimer::singleShot(RequestTimeLimitMs, socket, [this, socket] {
            if (m_waiting.removeAll(socket) > 0)
                socket->abort();
        });
    }
}

void InstanceServer::answerAndClose(QLocalSocket* socket, const QList<QJsonObject>& lines)
{
    for (const QJsonObject& line : lines)
        socket->write(ChannelLine(line));
    // What was written still goes out before the connection closes.
    socket->disconnectFromServer();
}

void InstanceServer::onRequest(QLocalSocket* socket)
{
    // Emitting a signal or answering can end the socket, and the guard then stops the loop.
    const QPointer<QLocalSocket> guard(socket);
    while (guard && socket->state() == QLocalSocket::ConnectedState && socket->canReadLine()) {
        // Only the first line of a connection may activate or collect; a later "collect" on the
        // same socket gets no answer at all.
        const bool first = m_waiting.removeAll(socket) > 0;
        // Malformed JSON gives an empty object and an empty request, which a first line answers
        // with status 2.
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
        const QString what = request.value(u"request"_s).toString();
        if (first && what == u"activate"_s) {
            emit activateRequested();
            answerAndClose(socket, {{{u"status"_s, 0}}});
        } else if (first && what == u"collect"_s) {
            startCollect(socket, request);
        } else if (what == u"interrupt"_s && m_run && socket == m_runSocket) {
            m_run->interrupt();
        } else if (first) {
            // Unknown first requests get status 2; unknown later lines are ignored.
            answerAndClose(socket, {{{u"status"_s, 2}}});
        }
    }
    // A line longer than any request fills the buffer without ending: the peer is not one of
    // ours.
    if (guard && socket->bytesAvailable() >= MaxChannelLineBytes && !socket->canReadLine()) {
        m_waiting.removeAll(socket);
        socket->abort();
    }
}

QString InstanceServer::RefusedOption(const CollectOptions& options) const
{
    // The checks run in a fixed order and the first mismatch wins; an empty host or a zero number
    // means the option was not given. With --pages 4 against a harvest using 8, the text names
    // "--pages 4" and 8.
    const PodOptions& own = m_context.options();
    if (!options.publisherHost.isEmpty() && options.publisherHost != own.publisherHost)
        return ShippedMessageText(Msg::WindowUsesOther)
            .arg(u"--publisher-host "_s + options.publisherHost, own.publisherHost);
    if (!options.homeHost.isEmpty() && options.homeHost != own.homeHost)
        return ShippedMessageText(Msg::WindowUsesOther)
            .arg(u"--home-host "_s + options.homeHost, own.homeHost);
    if (options.pagesInFlight > 0 && options.pagesInFlight != m_harvest.options().pagesInFlight)
        return ShippedMessageText(Msg::WindowUsesOther)
            .arg(u"--pages "_s + QString::number(options.pagesInFlight),
                 QString::number(m_harvest.options().pagesInFlight));
    // These two return only the option's name, and --set-wallpaper is refused whenever it is
    // given.
    if (options.maxPhotoBytes > 0 &&
        options.maxPhotoBytes != m_downloads.downloadLimits.maxPhotoBytes)
        return u"--max-photo-size"_s;
    if (options.setWallpaper)
        return u"--set-wallpaper"_s;
    return QString();
}

void InstanceServer::startCollect(QLocalSocket* socket, const QJsonObject& request)
{
    // A run started by the window itself blocks a handed-over one just like another command's run.
    if (m_run || m_harvest.isHarvesting()) {
        answerAndClose(
            socket,
            {{{u"err"_s, QString(u"pod: "_s + ShippedMessageText(Msg::WindowCollectingAlready))}},
             {{u"status"_s, 2}}});
        return;
    }
    const CollectOptions options = CollectOptionsFromRequest(request);
    if (const QString refused = RefusedOption(options); !refused.isEmpty()) {
        answerAndClose(
            socket, {{{u"err"_s, QString(u"pod: "_s +
                                         ShippedMessageText(Msg::WindowOwnSettings).arg(refused))}},
                     {{u"status"_s, 2}}});
        return;
    }
    // Set before the run exists so that the sink and the box callback find the caller.
    m_runSocket = socket;
    auto sink = [this](bool error, const QString& text) {
        if (m_runSocket) {
            m_runSocket->write(ChannelLine({{error ? u"err"_s : u"out"_s, text}}));
            m_runSocket->flush();
        }
    };
    m_run = std::make_unique<CollectRun>(m_session, options, sink);
    // The window's boxes during the run are the command's lines, until its summary.
    connect(m_run.get(), &CollectRun::Ending, this, [this] { hearBoxes(false); });
    // The status line is written but the connection is not closed here; the caller ends it after
    // reading.
    connect(m_run.get(), &CollectRun::Finished, this, [this](int status) {
        if (m_runSocket) {
            m_runSocket->write(ChannelLine({{u"status"_s, status}}));
            m_runSocket->flush();
        }
        // The run is still on the stack of its own signal.
        QTimer::singleShot(0, this, [this] {
            hearBoxes(false);
            m_run.reset();
        });
    });
    // A caller that goes away (killed, say) ends its run.
    connect(socket, &QLocalSocket::disconnected, m_run.get(), &CollectRun::interrupt);
    // Starting is deferred until onRequest has returned; with m_run as context, the call is
    // dropped if the run is destroyed first.
    QTimer::singleShot(0, m_run.get(), [this] {
        hearBoxes(true);
        m_run->start();
    });
}
