/*
 * Accepts TCP connections on the loopback address and hands them, one at a time, to a SimSession
 * that shares the options, the policy table and the optional command log. Further connections stay
 * pending in the server until OnSessionFinished reverts the table and asks for the next one.
 */
#include "tools/routersim/SimServer.h"

#include "tools/routersim/SimSession.h"

#include <QTcpSocket>

SimServer::SimServer(const SimOptions& options, SimPolicyTable& table, QObject* parent)
    : QObject(parent),
      options(options),
      table(table)
{
    connect(&server, &QTcpServer::newConnection, this, &SimServer::ServeNext);
}

bool SimServer::Start(QString& error)
{
    if (!options.logFile.isEmpty()) {
        log.setFileName(options.logFile);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = QStringLiteral("cannot open log %1").arg(options.logFile);
            return false;
        }
    }
    if (!server.listen(QHostAddress::LocalHost, options.port)) {
        error = server.errorString();
        return false;
    }
    return true;
}

void SimServer::ServeNext()
{
    // A connection that arrives while a session runs stays pending; OnSessionFinished calls back
    // here for it.
    if (session)
        return;
    // Clients that gave up while they waited are gone already; their sockets
    // never signal again, so they are dropped here, not served.
    QTcpSocket* socket = nullptr;
    while (!socket && server.hasPendingConnections()) {
        socket = server.nextPendingConnection();
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            socket = nullptr;
        }
    }
    if (!socket)
        return;
    session = new SimSession(socket, options, table, log.isOpen() ? &log : nullptr, this);
    connect(session, &SimSession::finished, this, &SimServer::OnSessionFinished);
    session->Start();
}

void SimServer::OnSessionFinished()
{
    session->deleteLater();
    session = nullptr;
    // Runs before the next session starts, so that session never sees another client's uncommitted
    // changes.
    table.RevertUncommitted();
    if (options.once) {
        emit done();
        return;
    }
    ServeNext();
}
