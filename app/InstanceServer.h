#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class CollectRun;
class CollectionSession;
struct CollectOptions;
class DownloadEngine;
class HarvestEngine;
class UiContext;
class QJsonObject;
class QLocalServer;
class QLocalSocket;

// The window's end of the instance channel (run/InstanceChannel.h): a second start for the
// same working folder asks the window to come to the front, and `pod --collect` hands its run
// over, which the window runs with its own harvest and downloads while the report goes back.
// One handed-over run at a time, and none while the window harvests already. Only the same
// user's processes are heard; a peer gets a bounded line, a bounded time for its request, and a
// bounded number of connections that have not yet made one (the oldest goes first).
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    InstanceServer(UiContext& context, CollectionSession& session, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens for the working folder `folder`; only the same user can connect. The caller
    // holds the folder's lock, so a socket left by a copy that ended is taken over. False (with
    // a line on standard error) when there is no safe place for the socket.
    bool listen(const QString& folder);
    // A run handed over by a command is going on (until its status has gone back).
    bool runGoing() const { return m_run != nullptr; }

signals:
    // A second start wants the window in front.
    void activateRequested();

private:
    // Tells in the log that a second start will not find this window, and why.
    void LogUnplacedSocket(const QString& cause);
    void onConnection();
    void onRequest(QLocalSocket* socket);
    // Answers a request that does not start a run, then closes the connection.
    void answerAndClose(QLocalSocket* socket, const QList<QJsonObject>& lines);
    void startCollect(QLocalSocket* socket, const QJsonObject& request);
    // The first option of a handed-over run that the window cannot honour, as the command
    // line gave it; "" when there is none.
    QString RefusedOption(const CollectOptions& options) const;

    // The command hears of every box the window shows during its run (as a line).
    void hearBoxes(bool on);

    UiContext& m_context;
    CollectionSession& m_session;
    HarvestEngine& m_harvest;
    DownloadEngine& m_downloads;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<CollectRun> m_run;
    QPointer<QLocalSocket> m_runSocket;
    // Connections that have not sent a whole request yet, oldest first.
    QList<QPointer<QLocalSocket>> m_waiting;
};
