#include "app/InstanceServer.h"

#include "app/CollectRun.h"
#include "app/InstanceChannel.h"
#include "app/PodContext.h"
#include "download/DownloadEngine.h"
#include "harvest/HarvestEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

InstanceServer::InstanceServer(PodContext& context, HarvestEngine& harvest,
                               DownloadEngine& downloads, QObject* parent)
    : QObject(parent), m_context(context), m_harvest(harvest), m_downloads(downloads)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
}

InstanceServer::~InstanceServer()
{
    // A run still going ends with the window; its caller sees the connection close.
    m_run.reset();
}

bool InstanceServer::listen(const QString& folder)
{
    const QString name = InstanceServerName(folder);
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void InstanceServer::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
    }
}

void InstanceServer::onRequest(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
        const QString what = request.value(u"request"_s).toString();
        if (what == u"activate"_s) {
            emit activateRequested();
            socket->write(ChannelLine({{u"status"_s, 0}}));
            socket->flush();
        } else if (what == u"collect"_s) {
            startCollect(socket, request);
        } else if (what == u"interrupt"_s && m_run && socket == m_runSocket) {
            m_run->interrupt();
        }
    }
}

QString InstanceServer::RefusedOption(const CollectOptions& options) const
{
    const PodOptions& own = m_context.options();
    if (!options.publisherHost.isEmpty() && options.publisherHost != own.publisherHost)
        return u"--publisher-host %1 (the window uses %2)"_s.arg(options.publisherHost,
                                                                 own.publisherHost);
    if (!options.homeHost.isEmpty() && options.homeHost != own.homeHost)
        return u"--home-host %1 (the window uses %2)"_s.arg(options.homeHost, own.homeHost);
    if (options.pagesInFlight > 0 && options.pagesInFlight != m_harvest.pagesInFlight)
        return u"--pages %1 (the window uses %2)"_s.arg(options.pagesInFlight)
            .arg(m_harvest.pagesInFlight);
    if (options.maxPhotoBytes > 0 &&
        options.maxPhotoBytes != m_downloads.downloadLimits.maxPhotoBytes)
        return u"--max-photo-size"_s;
    if (options.setWallpaper)
        return u"--set-wallpaper"_s;
    return QString();
}

void InstanceServer::startCollect(QLocalSocket* socket, const QJsonObject& request)
{
    if (m_run || m_harvest.Harvesting) {
        socket->write(ChannelLine(
            {{u"err"_s, u"pod: the window is collecting already; this run was not started"_s}}));
        socket->write(ChannelLine({{u"status"_s, 1}}));
        socket->flush();
        return;
    }
    const CollectOptions options = CollectOptionsFromRequest(request);
    if (const QString refused = RefusedOption(options); !refused.isEmpty()) {
        socket->write(ChannelLine(
            {{u"err"_s, u"pod: the window that holds this folder collects with its own settings "
                        "and cannot honour %1; leave it out, or run it while the window is "
                        "closed"_s.arg(refused)}}));
        socket->write(ChannelLine({{u"status"_s, 2}}));
        socket->flush();
        return;
    }
    m_runSocket = socket;
    auto sink = [this](bool error, const QString& text) {
        if (m_runSocket) {
            m_runSocket->write(ChannelLine({{error ? u"err"_s : u"out"_s, text}}));
            m_runSocket->flush();
        }
    };
    m_run = std::make_unique<CollectRun>(m_context, m_harvest, m_downloads, options, sink);
    connect(m_run.get(), &CollectRun::Finished, this, [this](int status) {
        if (m_runSocket) {
            m_runSocket->write(ChannelLine({{u"status"_s, status}}));
            m_runSocket->flush();
        }
        // The run is still on the stack of its own signal.
        QTimer::singleShot(0, this, [this] { m_run.reset(); });
    });
    // A caller that goes away (killed, say) ends its run.
    connect(socket, &QLocalSocket::disconnected, m_run.get(), &CollectRun::interrupt);
    QTimer::singleShot(0, m_run.get(), &CollectRun::start);
}
