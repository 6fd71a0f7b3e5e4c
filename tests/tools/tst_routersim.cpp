// The simulator's fault modes as a client sees them on the wire, and its
// service of the next client after one that gave up.
#include "tests/support/RouterSimProcess.h"

#include <QTcpSocket>
#include <QTest>

namespace {

const QByteArray kPrompt = "R5500> ";
constexpr int kWaitMs = 5000; // only ends a wait that would hang; never asserted

// A telnet client written out by hand: the negotiation answered, the login
// typed, each command sent as one line and its reply read up to the prompt.
class SimClient
{
public:
    // Connects to the simulator on localhost. A failed connect is not reported here; the first
    // read that follows then fails.
    explicit SimClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(kWaitMs);
    }

    // Reads the three negotiation packets by their fixed lengths (12, 15 and 3 bytes), so
    // `packets` below 3 leaves after that many. Each packet is echoed back with every DO (0xfd)
    // turned into WONT (0xfc) and every WILL (0xfb) into DONT (0xfe). Neither replacement produces
    // a byte the other one looks for, so the order of the two replaces does not matter. Bytes that
    // came after a packet stay in `received` for the next one.
    bool Negotiate(int packets = 3)
    {
        // The simulator takes each answer by its length: every DO refused, every WILL declined.
        const int lengths[] = {12, 15, 3};
        for (int i = 0; i < packets; ++i) {
            if (!ReadAtLeast(lengths[i]))
                return false;
            QByteArray answer = received.left(lengths[i]);
            received.remove(0, lengths[i]);
            answer.replace('\xfd', '\xfc').replace('\xfb', '\xfe');
            Send(answer);
        }
        return true;
    }

    // Goes through the negotiation and the user name, then stops once "Password: " has arrived, so
    // a test can leave at that prompt.
    bool ReachPassword()
    {
        if (!Negotiate() || !ReadUntil("login: "))
            return false;
        Send("korvex\r");
        return ReadUntil("Password: ");
    }

    // Adds the password and returns true only once the first prompt has come.
    bool Login()
    {
        if (!ReachPassword())
            return false;
        Send("r5500\r");
        return ReadUntil(kPrompt);
    }

    // The reply between the echoed line and the prompt; "<no prompt>" when none came.
    QByteArray Run(const QByteArray& command)
    {
        // The simulator echoes the carriage return as CR LF, so the reply starts after `command`
        // plus "\r\n" and ends before the prompt. For example, Run(kUsed) on the sample table
        // yields "Used Index:1,2,5\r\n".
        Send(command + '\r');
        const QByteArray echo = command + "\r\n";
        // A missing prompt or a wrong echo returns a marked dump of what arrived, so QCOMPARE
        // prints it instead of an empty reply.
        if (!ReadUntil(kPrompt) || !received.startsWith(echo))
            return "<no prompt>" + received;
        return received.mid(echo.size(), received.size() - echo.size() - kPrompt.size());
    }

    // Waits until the bytes are written, so each Send reaches the socket before the next read
    // starts.
    void Send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.waitForBytesWritten(kWaitMs);
    }

    // Everything that came in the first packet after sending `bytes`.
    QByteArray FirstRead(const QByteArray& bytes)
    {
        Send(bytes);
        return socket.waitForReadyRead(kWaitMs) ? socket.readAll() : QByteArray();
    }

    // abort drops the connection at once without a graceful close, as a client that gives up does.
    void Close() { socket.abort(); }

private:
    // Appends without clearing, so leftovers from an earlier packet count toward `count`.
    bool ReadAtLeast(qsizetype count)
    {
        while (received.size() < count) {
            if (!socket.waitForReadyRead(kWaitMs))
                return false;
            received += socket.readAll();
        }
        return true;
    }

    // Collects up to and including `marker`, which must end what was read.
    bool ReadUntil(const QByteArray& marker)
    {
        received.clear();
        while (!received.endsWith(marker)) {
            if (!socket.waitForReadyRead(kWaitMs))
                return false;
            received += socket.readAll();
        }
        return true;
    }

    QTcpSocket socket;
    QByteArray received;
};

// One command and the reply it must get; an empty command starts a new connection.
struct Exchange
{
    QByteArray command;
    QByteArray reply;
};
using Script = QList<Exchange>;

// Its empty command is what modes() takes as the signal to reconnect.
const Exchange kReconnect{};
const QByteArray kUsed = "network policy -used";
// A write of policy 3, which the rows below then see as the used list "1,2,3,5".
const QByteArray kWrite3 = "network policy -v 3 0 10.1.0.0 255.255.0.0 1 100 1 10.2.0.0 255.255.0.0";
const QByteArray kCommit = "network policy -commit";
const QByteArray kCommitted = "Policy table committed.\r\n";

// For example, UsedReply("1,2,5") gives "Used Index:1,2,5\r\n".
QByteArray UsedReply(const QByteArray& list)
{
    return "Used Index:" + list + "\r\n";
}

// The show reply for policy 2 on the sample table. Only the protocol line varies, so the rows can
// tell an unreadable policy from an overwritten one.
QByteArray PolicyTwo(const QByteArray& protocol)
{
    return "Policy 2\r\nProtocol: " + protocol
        + "\r\nSource IP: 192.168.1.0\r\nSource Subnet Mask: 255.255.255.0\r\nDest Port Start: 53\r\n"
          "Dest Port End: 53\r\nNetwork Interface: WAN2\r\nDest IP: 172.16.0.0\r\n"
          "Dest Subnet Mask: 255.240.0.0\r\n";
}

// The indices of the committed table file, "1,2,5".
QByteArray CommittedIndices(const QByteArray& table)
{
    // Keeps the text before the first comma of each non-empty line. A table of the lines "1,…",
    // "2,…" and "5,…" gives "1,2,5", and an empty table gives an empty result. A line with no
    // comma is kept whole, because left(-1) returns everything.
    QByteArrayList indices;
    for (const QByteArray& line : table.split('\n')) {
        if (!line.isEmpty())
            indices << line.left(line.indexOf(','));
    }
    return indices.join(',');
}

} // namespace

// Lets Script be a QTest data column.
Q_DECLARE_METATYPE(Script)

class TestRouterSim : public QObject
{
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void servesNextClientAfterOneGaveUp_data();
    void servesNextClientAfterOneGaveUp();
    void answersOnePacketInOneWrite_data();
    void answersOnePacketInOneWrite();
};

// Each row starts the simulator with `arguments`, runs `script` from a first login, and checks the
// indices in the commit file afterwards.
void TestRouterSim::modes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QByteArray>("committed"); // indices in the commit file; empty: never written

    // After the refused commit, the write of 3 and the delete of 1 are already gone on the same
    // connection, and nothing reaches the file.
    QTest::newRow("refused commit drops the changes at once")
        << QStringList{"--refuse-commit"} << Script{{kWrite3, ""},
                                                    {"network policy -d 1", ""},
                                                    {kCommit, "Error: commit failed\r\n"},
                                                    {kUsed, UsedReply("1,2,5")},
                                                    kReconnect,
                                                    {kUsed, UsedReply("1,2,5")}}
        << QByteArray();
    // The changes stay visible on this connection after the failed commit, and the next connection
    // finds the sample table again.
    QTest::newRow("silent commit failure shows the changes until the connection ends")
        << QStringList{"--commit-fails-silently"}
        << Script{{kWrite3, ""},
                  {kCommit, "% Flash write failed\r\n"},
                  {kUsed, UsedReply("1,2,3,5")},
                  kReconnect,
                  {kUsed, UsedReply("1,2,5")}}
        << QByteArray();
    // With an empty value after '=', the commit gets no text at all, only the prompt.
    QTest::newRow("silent commit failure with no text")
        << QStringList{"--commit-fails-silently="}
        << Script{{kWrite3, ""}, {kCommit, ""}, kReconnect, {kUsed, UsedReply("1,2,5")}} << QByteArray();
    QTest::newRow("silent commit failure with its own text")
        << QStringList{"--commit-fails-silently=% Write error"} << Script{{kWrite3, ""}, {kCommit, "% Write error\r\n"}}
        << QByteArray();
    // Uncommitted changes vanish at the reconnect, while the committed write survives the next one
    // and is the only thing written to the file.
    QTest::newRow("volatile: only a commit outlives the connection") << QStringList{"--volatile-uncommitted"}
                                                                     << Script{{kWrite3, ""},
                                                                               {"network policy -d 1", ""},
                                                                               {kUsed, UsedReply("2,3,5")},
                                                                               kReconnect,
                                                                               {kUsed, UsedReply("1,2,5")},
                                                                               {kWrite3, ""},
                                                                               {kCommit, kCommitted},
                                                                               kReconnect,
                                                                               {kUsed, UsedReply("1,2,3,5")}}
                                                                     << QByteArray("1,2,3,5");
    QTest::newRow("used list starting with -1")
        << QStringList{"--bad-used-list"} << Script{{kUsed, UsedReply("-1,1,2,5")}} << QByteArray();
    // Index 7 is listed but not in the table, and 2 is in the table but cannot be shown. Neither
    // error changes the used list.
    QTest::newRow("listed indices that cannot be shown, in the table or not")
        << QStringList{"--unshowable-index", "7,2"}
        << Script{{kUsed, UsedReply("1,2,5,7")},
                  {"network policy -s 7", "Error: policy 7 not found\r\n"},
                  {"network policy -s 2", "Error: policy 2 not found\r\n"},
                  {"network policy -d 7", "Error: policy 7 not found\r\n"},
                  {kUsed, UsedReply("1,2,5,7")}}
        << QByteArray();
    // Policy 2 shows GRE on each connection until a write replaces it, after which it shows UDP.
    // Index 9 is not in the table and never appears in the list.
    QTest::newRow("unreadable protocol until overwritten, on every connection")
        << QStringList{"--unreadable-policy", "2,9"}
        << Script{{"network policy -s 2", PolicyTwo("GRE")},
                  kReconnect,
                  {"network policy -s 2", PolicyTwo("GRE")},
                  {"network policy -v 2 1 192.168.1.0 255.255.255.0 53 53 2 172.16.0.0 255.240.0.0", ""},
                  {"network policy -s 2", PolicyTwo("UDP")},
                  {kUsed, UsedReply("1,2,5")}}
        << QByteArray();
    // IAC NOP, the telnet no-operation command.
    const QByteArray nop = QByteArray::fromHex("fff1");
    // The NOP is inserted after the first character of each value, including the first index of
    // the used list. The error and the LAN reply must come through unchanged.
    QTest::newRow("IAC NOP inside each value of the table's replies, errors untouched")
        << QStringList{"--iac-in-replies"}
        << Script{{"network policy -s 2",
                   "Policy 2\r\nProtocol: U" + nop + "DP\r\nSource IP: 1" + nop + "92.168.1.0\r\nSource Subnet Mask: 2"
                       + nop + "55.255.255.0\r\nDest Port Start: 5" + nop + "3\r\nDest Port End: 5" + nop
                       + "3\r\nNetwork Interface: W" + nop + "AN2\r\nDest IP: 1" + nop
                       + "72.16.0.0\r\nDest Subnet Mask: 2" + nop + "55.240.0.0\r\n"},
                  {kUsed, UsedReply("1" + nop + ",2,5")},
                  {"network policy -s 9", "Error: policy 9 not found\r\n"},
                  {"network lan ip_nat -s",
                   "LAN Settings\r\nIP Address: 192.168.1.1\r\nSubnet Address: 255.255.255.0\r\nNAT: Enabled\r\n"}}
        << QByteArray();
}

// Fails with the process's error text if the simulator did not start.
void TestRouterSim::modes()
{
    QFETCH(QStringList, arguments);
    QFETCH(Script, script);
    QFETCH(QByteArray, committed);
    RouterSimProcess sim(arguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));

    auto client = std::make_unique<SimClient>(sim.port());
    QVERIFY(client->Login());
    for (const Exchange& step : script) {
        if (step.command.isEmpty()) {
            client.reset(); // the simulator serves the next one once this one is gone
            client = std::make_unique<SimClient>(sim.port());
            QVERIFY(client->Login());
            continue;
        }
        QCOMPARE(client->Run(step.command), step.reply);
    }
    // The last client is closed, as at each reconnect, before the commit file is compared.
    client.reset();
    QCOMPARE(CommittedIndices(sim.committedTable()), committed);
}

void TestRouterSim::servesNextClientAfterOneGaveUp_data()
{
    // How far the client that gives up got: 0 it waited while another was served.
    QTest::addColumn<int>("stage");
    QTest::newRow("while waiting for another client") << 0;
    QTest::newRow("during the negotiation") << 1;
    QTest::newRow("at the password prompt") << 2;
    QTest::newRow("in the middle of a line") << 3;
    QTest::newRow("before its reply was sent") << 4;
}

void TestRouterSim::servesNextClientAfterOneGaveUp()
{
    QFETCH(int, stage);
    RouterSimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));

    // The waiting client connects while another is logged in and leaves without ever being served.
    // Runs on the served client before and after its abort show that the served client is
    // unaffected.
    if (stage == 0) {
        SimClient served(sim.port());
        QVERIFY(served.Login());
        {
            SimClient waiting(sim.port());
            // Each round trip lets the simulator take in what the waiting client did.
            QCOMPARE(served.Run(kUsed), UsedReply("1,2,5"));
            waiting.Close();
            QCOMPARE(served.Run(kUsed), UsedReply("1,2,5"));
        }
        QCOMPARE(served.Run(kUsed), UsedReply("1,2,5"));
    } else {
        SimClient leaving(sim.port());
        // Stage 1 leaves after answering one negotiation packet, and stage 2 leaves at the
        // password prompt. Stages 3 and 4 log in fully first.
        if (stage == 1)
            QVERIFY(leaving.Negotiate(1));
        else if (stage == 2)
            QVERIFY(leaving.ReachPassword());
        else
            QVERIFY(leaving.Login());
        // Part of a line with no carriage return, left sitting in the line editor.
        if (stage == 3)
            leaving.Send("network pol");
        // A whole command, with the client gone before its reply is sent. The reply itself is
        // never read.
        if (stage == 4)
            leaving.Send("system status\r");
        leaving.Close();
    }

    // Whatever stage the previous client reached, a new client must log in and see the sample
    // table.
    SimClient next(sim.port());
    QVERIFY(next.Login());
    QCOMPARE(next.Run(kUsed), UsedReply("1,2,5"));
}

void TestRouterSim::answersOnePacketInOneWrite_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("oneWrite");
    // The row's flag picks between an exact single-read comparison and a check of the reply alone.
    QTest::newRow("default: the echo, the reply and the prompt together") << QStringList() << true;
    QTest::newRow("--echo-per-byte: the same bytes, each echo apart") << QStringList{"--echo-per-byte"} << false;
}

// A line typed ahead in one packet is answered in one write by default, as a
// router answers what it read at once; the bytes are the same either way.
void TestRouterSim::answersOnePacketInOneWrite()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, oneWrite);
    RouterSimProcess sim(arguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SimClient client(sim.port());
    QVERIFY(client.Login());
    // The echo, the reply and the prompt must all arrive in the first read, byte for byte.
    if (oneWrite)
        QCOMPARE(client.FirstRead(kUsed + '\r'), kUsed + "\r\n" + UsedReply("1,2,5") + kPrompt);
    else
        QCOMPARE(client.Run(kUsed), UsedReply("1,2,5"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRouterSim)
#include "tst_routersim.moc"
