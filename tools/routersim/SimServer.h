#pragma once

#include "tools/routersim/SimOptions.h"
#include "tools/routersim/SimPolicyTable.h"

#include <QFile>
#include <QObject>
#include <QTcpServer>

class SimSession;

// Listens on 127.0.0.1 and serves one connection at a time; further clients
// wait in the listen queue until the current one ends. The policy table
// outlives the connections.
class SimServer : public QObject
{
    Q_OBJECT
public:
    SimServer(const SimOptions& options, SimPolicyTable& table, QObject* parent = nullptr);

    // Opens the log and starts listening; false with `error` set on failure.
    bool Start(QString& error);
    quint16 Port() const { return server.serverPort(); }

signals:
    // Emitted when the first connection ended and --once was given.
    void done();

private:
    void ServeNext();
    void OnSessionFinished();

    const SimOptions& options;
    SimPolicyTable& table;
    QTcpServer server;
    QFile log;
    SimSession* session = nullptr;
};
