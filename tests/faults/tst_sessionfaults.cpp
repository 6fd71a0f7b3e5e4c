// The login and command exchange against a router CLI that misbehaves in
// ways no time-out catches: an echo lost in the middle of a command, and a
// router that keeps sending without ever showing its prompt again.

#include "connection/CTelnetSocket.h"
#include "connection/TelnetSession.h"
#include "tests/support/ScriptedCli.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TestSessionFaults : public QObject
{
    Q_OBJECT

private slots:
    void brokenTypingLeavesNothingToRun_data();
    void brokenTypingLeavesNothingToRun();
    void endlessOutputEndsTheWait_data();
    void endlessOutputEndsTheWait();
    void floodOverTheSocketEnds();
};

void TestSessionFaults::brokenTypingLeavesNothingToRun_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("lostEcho");

    QTest::newRow("deletion cut after its first digit") << QByteArray("network policy -d 12") << 19;
    QTest::newRow("write cut inside its last mask")
        << QByteArray("network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0") << 70;
    QTest::newRow("first character lost") << QByteArray("network policy -commit") << 1;
}

// The next carriage return would run whatever the broken command left in the
// router's line: "network policy -d 12" cut after its "1" deletes policy 1.
void TestSessionFaults::brokenTypingLeavesNothingToRun()
{
    QFETCH(QByteArray, command);
    QFETCH(int, lostEcho);

    ScriptedCli router;
    router.echo = ScriptedCli::LoseEchoOf(lostEcho);
    TelnetSession session(router);
    QCOMPARE(session.Login("r5500", "korvex", 2000), int(TelnetSession::LoginOk));

    QVERIFY(!session.RunCommandNoReply(command));
    QVERIFY(session.RunCommandNoReply("network policy -commit"));

    // The first two lines are the fresh prompts of the two commands.
    QCOMPARE(router.lines, (QList<QByteArray>{"", "", "network policy -commit"}));
}

void TestSessionFaults::endlessOutputEndsTheWait_data()
{
    QTest::addColumn<int>("streamAfterLines");
    QTest::addColumn<int>("loginResult");

    QTest::newRow("after the password") << 0 << int(TelnetSession::LoginNoCliPrompt);
    QTest::newRow("at the fresh prompt") << 1 << int(TelnetSession::LoginOk);
    QTest::newRow("as the reply") << 2 << int(TelnetSession::LoginOk);
}

// Packets that keep coming are no prompt: each wait for the prompt must give
// up after a bounded amount of output, or the job never ends.
void TestSessionFaults::endlessOutputEndsTheWait()
{
    QFETCH(int, streamAfterLines);
    QFETCH(int, loginResult);

    ScriptedCli router;
    router.streamAfterLines = streamAfterLines;
    TelnetSession session(router);
    const qint64 bound = 64LL * TelnetSession::kMaxReply;

    QCOMPARE(session.Login("r5500", "korvex", 2000), loginResult);
    QByteArray reply = "untouched";
    QVERIFY(!session.RunCommand(reply, "system status"));
    QVERIFY(!session.RunCommandNoReply("network policy -commit"));

    QCOMPARE(reply, QByteArray("untouched"));
    QVERIFY2(router.streamed <= bound, qPrintable(QString::number(router.streamed)));
}

// A peer on a real socket that, once spoken to, sends as fast as it can and
// never a prompt: the command ends, and what waits unread stays bounded.
void TestSessionFaults::floodOverTheSocketEnds()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    CTelnetSocket socket;
    QVERIFY(socket.Create() && socket.ConnectTo("127.0.0.1", server.serverPort(), 5000));
    QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    QVERIFY(peer);
    const QByteArray chunk(1 << 16, 'x');
    const auto feed = [peer, &chunk] {
        while (peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() < 4 * chunk.size())
            peer->write(chunk);
    };
    QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, feed] {
        peer->readAll();
        feed();
    });
    QObject::connect(peer, &QTcpSocket::bytesWritten, peer, feed);

    TelnetSession session(socket);
    QByteArray reply = "untouched";
    QVERIFY(!session.RunCommand(reply, "system status"));
    QVERIFY(!session.RunCommandNoReply("network policy -commit"));
    QCOMPARE(reply, QByteArray("untouched"));
    QVERIFY2(socket.QueuedBytes() <= CTelnetSocket::kMaxQueuedBytes, qPrintable(QString::number(socket.QueuedBytes())));
    // The flood is no echo of the command: its line is never ended.
    QCOMPARE(session.LastResult(), TelnetSession::CommandResult::LineNotErased);
}

QTEST_GUILESS_MAIN(TestSessionFaults)
#include "tst_sessionfaults.moc"
