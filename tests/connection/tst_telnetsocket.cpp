// CTelnetSocket against a peer inside the test: the packet queue, the waits
// and the end of a connection.
#include "connection/CTelnetSocket.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Longer than ctest lets this test run: a wait that should end early and
// does not fails the test by its time-out, without a wall-clock assertion.
constexpr int kLongerThanTheTest = 10 * 60 * 1000;

// A listening peer on a free loopback port and a CTelnetSocket connected to it.
struct Connected
{
    QTcpServer server;
    CTelnetSocket client;
    QTcpSocket* peer = nullptr;

    bool Open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0) || !client.Create()
            || !client.ConnectTo("127.0.0.1", server.serverPort(), 5000)
            || (!server.hasPendingConnections() && !server.waitForNewConnection(5000)))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    void Write(const QByteArray& bytes)
    {
        peer->write(bytes);
        peer->flush();
    }
    QByteArray Take(int timeoutMs, bool* got = nullptr)
    {
        char buffer[TelnetPacket::kMaxLength];
        int length = -1;
        const bool ok = client.WaitForPacket(buffer, length, timeoutMs);
        if (got)
            *got = ok;
        return QByteArray(buffer, length);
    }
};

} // namespace

class TestTelnetSocket : public QObject
{
    Q_OBJECT
private slots:
    void packetsQueuedBetweenWaitsKeepTheirOrder();
    void largeReadBecomesSeveralPackets();
    void waitEndsOnData();
    void waitTimesOut();
    void pauseKeepsQueueing();
    void nestedWaitsEachTakeTheirPacket();
    void waitsEndAtTheirOwnDeadline();
    void floodIsAFailedRead();
    void peerCloseEndsEveryWait();
    void peerCloseDuringAWait();
    void ownCloseIsNoLoss();
    void connectTo_data();
    void connectTo();
    void telnetPort_data();
    void telnetPort();
};

void TestTelnetSocket::packetsQueuedBetweenWaitsKeepTheirOrder()
{
    Connected c;
    QVERIFY(c.Open());
    // Each packet is queued by the ordinary event loop, with no wait running.
    const QByteArrayList sent{"login: ", "a", "Password: "};
    for (qsizetype i = 0; i < sent.size(); ++i) {
        c.Write(sent[i]);
        QTRY_COMPARE(c.client.QueuedPacketCount(), int(i) + 1);
    }
    QCOMPARE(c.client.dataPending, 1);

    // A queued packet comes back at once, even with a time-out of 0.
    QCOMPARE(c.Take(0), sent[0]);
    QCOMPARE(c.client.dataPending, 1);
    QCOMPARE(c.Take(0), sent[1]);
    QCOMPARE(c.client.dataPending, 1);
    QCOMPARE(c.Take(0), sent[2]);
    QCOMPARE(c.client.dataPending, 0);
}

void TestTelnetSocket::largeReadBecomesSeveralPackets()
{
    Connected c;
    QVERIFY(c.Open());
    QByteArray sent;
    for (int i = 0; i < 25000; ++i)
        sent += char('a' + i % 26);
    c.Write(sent);

    QByteArray received;
    int packets = 0;
    while (received.size() < sent.size()) {
        bool got = false;
        const QByteArray packet = c.Take(5000, &got);
        QVERIFY(got);
        QVERIFY2(packet.size() <= TelnetPacket::kMaxLength, qPrintable(QString::number(packet.size())));
        received += packet;
        ++packets;
    }
    QCOMPARE(received, sent);
    QVERIFY(packets >= 7);
}

void TestTelnetSocket::waitEndsOnData()
{
    Connected c;
    QVERIFY(c.Open());
    // A wait that did not end on the data would outlast the test's own time-out.
    QTimer::singleShot(50, c.peer, [&c] { c.Write("R5500> "); });
    QCOMPARE(c.Take(kLongerThanTheTest), QByteArray("R5500> "));
}

void TestTelnetSocket::waitTimesOut()
{
    Connected c;
    QVERIFY(c.Open());
    bool got = true;
    QCOMPARE(c.Take(30, &got), QByteArray());
    QVERIFY(!got);
    QCOMPARE(c.client.dataPending, 0);
}

void TestTelnetSocket::pauseKeepsQueueing()
{
    Connected c;
    QVERIFY(c.Open());
    QTimer::singleShot(20, c.peer, [&c] { c.Write("Password: "); });
    c.client.PauseWithMessages(300);
    QCOMPARE(c.client.QueuedPacketCount(), 1);
    QCOMPARE(c.Take(0), QByteArray("Password: "));
}

void TestTelnetSocket::nestedWaitsEachTakeTheirPacket()
{
    Connected c;
    QVERIFY(c.Open());
    // An event handler that runs during a wait and waits itself: the inner
    // wait's packet must not end the outer wait empty-handed.
    QByteArray inner;
    QTimer::singleShot(20, &c.client, [&c, &inner] {
        c.Write("first");
        inner = c.Take(5000);
        QTimer::singleShot(20, c.peer, [&c] { c.Write("second"); });
    });
    QCOMPARE(c.Take(10000), QByteArray("second"));
    QCOMPARE(inner, QByteArray("first"));
}

void TestTelnetSocket::waitsEndAtTheirOwnDeadline()
{
    Connected c;
    QVERIFY(c.Open());
    QElapsedTimer clock;

    // A long wait that data ended early leaves its timer behind; the short
    // wait after it must still end at its own deadline, not the long one's.
    // Only lower bounds are read from the clock: a wait that kept the long
    // deadline would outlast the test's own time-out.
    c.Write("echo");
    QCOMPARE(c.Take(kLongerThanTheTest), QByteArray("echo"));
    clock.start();
    bool got = true;
    c.Take(60, &got);
    QVERIFY(!got);
    QVERIFY2(clock.elapsed() >= 59, qPrintable(QString::number(clock.elapsed())));
    clock.start();
    c.client.PauseWithMessages(80);
    QVERIFY2(clock.elapsed() >= 79, qPrintable(QString::number(clock.elapsed())));

    // A wait nested in a shorter one runs to its own end; the outer one,
    // overdue by then, ends as soon as the inner one returns. A short inner
    // wait does not cut a longer outer wait short.
    qint64 innerMs = -1;
    QTimer::singleShot(10, &c.client, [&c, &innerMs] {
        QElapsedTimer inner;
        inner.start();
        c.Take(300);
        innerMs = inner.elapsed();
    });
    c.Take(50, &got);
    QVERIFY(!got);
    QVERIFY2(innerMs >= 299, qPrintable(QString::number(innerMs)));

    QTimer::singleShot(10, &c.client, [&c] {
        c.Take(30);
        QTimer::singleShot(150, c.peer, [&c] { c.Write("late"); });
    });
    QCOMPARE(c.Take(kLongerThanTheTest), QByteArray("late"));
}

// A peer that sends faster than anything is read: the queue stops at its
// bound, and the wait fails as a failed read does, on a lost connection.
void TestTelnetSocket::floodIsAFailedRead()
{
    Connected c;
    QVERIFY(c.Open());
    QSignalSpy lost(&c.client, &CTelnetSocket::connectionLost);
    const QByteArray chunk(1 << 16, 'x');
    for (qint64 sent = 0; sent <= 2 * CTelnetSocket::kMaxQueuedBytes; sent += chunk.size())
        c.peer->write(chunk);
    QTRY_VERIFY_WITH_TIMEOUT(c.client.Overflowed(), kLongerThanTheTest);
    QCOMPARE(lost.count(), 1);
    QVERIFY(c.client.ConnectionLost());
    QCOMPARE(c.client.QueuedBytes(), qint64(0));
    bool got = true;
    c.Take(kLongerThanTheTest, &got);
    QVERIFY(!got);
}

void TestTelnetSocket::peerCloseEndsEveryWait()
{
    Connected c;
    QVERIFY(c.Open());
    QSignalSpy lost(&c.client, &CTelnetSocket::connectionLost);
    c.Write("bye\r\n");
    c.peer->disconnectFromHost();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(c.client.ConnectionLost());

    // What came before the close is still handed out; after it, nothing, at once.
    // Waiting out these time-outs would outlast the test's own.
    QCOMPARE(c.Take(0), QByteArray("bye\r\n"));
    bool got = true;
    c.Take(kLongerThanTheTest, &got);
    QVERIFY(!got);
    c.client.PauseWithMessages(kLongerThanTheTest);
    QCOMPARE(c.client.Send("x", 1), qint64(-1));
    QCOMPARE(lost.count(), 1);
}

void TestTelnetSocket::peerCloseDuringAWait()
{
    Connected c;
    QVERIFY(c.Open());
    QSignalSpy lost(&c.client, &CTelnetSocket::connectionLost);
    QTimer::singleShot(50, c.peer, [&c] { c.peer->abort(); });
    bool got = true;
    c.Take(kLongerThanTheTest, &got);
    QVERIFY(!got);
    QCOMPARE(lost.count(), 1);
}

void TestTelnetSocket::ownCloseIsNoLoss()
{
    Connected c;
    QVERIFY(c.Open());
    QSignalSpy lost(&c.client, &CTelnetSocket::connectionLost);
    c.client.Close();
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 0);
    QVERIFY(!c.client.ConnectionLost());
}

void TestTelnetSocket::connectTo_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("expected");

    QTest::newRow("dotted address") << "127.0.0.1" << true << true;
    QTest::newRow("host name") << "localhost" << true << true;
    QTest::newRow("nobody listening") << "127.0.0.1" << false << false;
    QTest::newRow("unknown host name") << "no-such-router.invalid" << true << false;
    QTest::newRow("empty host") << "" << true << false;
}

void TestTelnetSocket::connectTo()
{
    QFETCH(QString, host);
    QFETCH(bool, listening);
    QFETCH(bool, expected);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    if (!listening)
        server.close();
    CTelnetSocket socket;
    QVERIFY(socket.Create());
    QCOMPARE(socket.ConnectTo(host, port, 10000), expected);
    QVERIFY(!socket.ConnectionLost());
}

void TestTelnetSocket::telnetPort_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("unset") << QByteArray() << 23;
    QTest::newRow("valid port") << QByteArray("2323") << 2323;
    QTest::newRow("zero") << QByteArray("0") << 23;
    QTest::newRow("above 65535") << QByteArray("70000") << 23;
    QTest::newRow("not a number") << QByteArray("telnet") << 23;
}

void TestTelnetSocket::telnetPort()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);

    if (value.isNull())
        qunsetenv("BRISEL_TELNET_PORT");
    else
        qputenv("BRISEL_TELNET_PORT", value);
    QCOMPARE(int(CTelnetSocket::TelnetPort()), expected);
    qunsetenv("BRISEL_TELNET_PORT");
}

QTEST_GUILESS_MAIN(TestTelnetSocket)
#include "tst_telnetsocket.moc"
