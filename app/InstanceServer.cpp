#include "app/InstanceServer.h"

#include "app/CollectRun.h"
#include "app/InstanceChannel.h"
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

void InstanceServer::startCollect(QLocalSocket* socket, const QJsonObject& request)
{
    if (m_run || m_harvest.Harvesting) {
        socket->write(ChannelLine(
            {{u"err"_s, u"pod: the window is collecting already; this run was not started"_s}}));
        socket->write(ChannelLine({{u"status"_s, 1}}));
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
    m_run = std::make_unique<CollectRun>(m_context, m_harvest, m_downloads,
                                         CollectOptionsFromRequest(request), sink);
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
