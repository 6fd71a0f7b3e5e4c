// The real connection: a peer on a loopback socket sends the fuzzer's bytes
// in one go and closes, while the login and a command run through
// CTelnetSocket. Exercises the cutting of reads into packets, waits that end
// because the connection is gone, and the pauses. Each run is quick: once
// the peer has closed, every wait returns at once.

#include "connection/CTelnetSocket.h"
#include "connection/TelnetSession.h"
#include "tests/fuzz/FuzzInput.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray script(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTcpServer server;
    FuzzInput::Check(server.listen(QHostAddress::LocalHost), "cannot listen on the loopback interface");
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &script] {
        QTcpSocket* peer = server.nextPendingConnection();
        peer->write(script);
        peer->disconnectFromHost();
    });

    {
        CTelnetSocket socket;
        FuzzInput::Check(socket.Create(), "Create failed");
        FuzzInput::Check(socket.ConnectTo(QStringLiteral("127.0.0.1"), server.serverPort(), 5000),
                         "cannot connect on the loopback interface");
        TelnetSession session(socket);
        const int login = session.Login("r5500", "korvex", 2000);
        FuzzInput::Check(login == 0 || login == 1 || login == 2 || login == 4 || login == 5, "Login result");
        QByteArray reply;
        if (session.RunCommand(reply, "system status"))
            FuzzInput::Check(!reply.contains('\0'), "a reply holds a NUL byte");
        session.RunCommandNoReply("network policy -commit");
        FuzzInput::Check(socket.ConnectionLost() || socket.QueuedPacketCount() >= 0, "queue state");
    }
    // Let the sockets' deferred deletions run before the next input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
