#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class CollectRun;
struct CollectOptions;
class DownloadEngine;
class HarvestEngine;
class PodContext;
class QJsonObject;
class QLocalServer;
class QLocalSocket;

// The window's end of the instance channel (app/InstanceChannel.h): a second start for the
// same working folder asks the window to come to the front, and `pod --collect` hands its run
// over, which the window runs with its own harvest and downloads while the report goes back.
// One handed-over run at a time, and none while the window harvests already.
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    InstanceServer(PodContext& context, HarvestEngine& harvest, DownloadEngine& downloads,
                   QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens for the working folder `folder`; only the same user can connect. The caller
    // holds the folder's lock, so a socket left by a copy that ended is taken over.
    bool listen(const QString& folder);

signals:
    // A second start wants the window in front.
    void activateRequested();

private:
    void onConnection();
    void onRequest(QLocalSocket* socket);
    void startCollect(QLocalSocket* socket, const QJsonObject& request);
    // The first option of a handed-over run that the window cannot honour, as the command
    // line gave it; "" when there is none.
    QString RefusedOption(const CollectOptions& options) const;

    PodContext& m_context;
    HarvestEngine& m_harvest;
    DownloadEngine& m_downloads;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<CollectRun> m_run;
    QPointer<QLocalSocket> m_runSocket;
};
