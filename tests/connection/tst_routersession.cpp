// The login and command exchange end to end, against the router simulator.
#include "connection/CTelnetSocket.h"
#include "connection/TelnetSession.h"
#include "tests/support/RouterSimProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs the telnet session against a router simulator started as a separate process, checking login
// results, command replies, what the simulator logs and commits, and how faults, a closed
// connection and dropped type-ahead fail or recover a command. Most tests build a LoggedIn, which
// starts the simulator with given arguments, connects to its local port and logs in. Timings are
// cut for the local simulator, then shortened or stretched per test so an expected failure comes
// quickly, or a wait that ought to be skipped makes the test time out.
class TestRouterSession : public QObject
{
    Q_OBJECT
private slots:
    void endsWithLoginPrompt_data();
    void endsWithLoginPrompt();
    void login_data();
    void login();
    void readCommands_data();
    void readCommands();
    void writeCommandsAreLoggedInOrder();
    void tableFromPolicyFile();
    void uncommittedChangesEndWithTheConnection();
    void faultsFailTheCommand_data();
    void faultsFailTheCommand();
    void closedConnectionFailsAtOnce();
    void passwordIsNeverLogged();
    void typeAhead_data();
    void typeAhead();
    void ignoredAndNormalisedWrites();
};

namespace {

// A connected socket, or a failed QVERIFY in the caller.
bool Connect(CTelnetSocket& socket, const RouterSimProcess& sim)
{
    // Create must succeed before ConnectTo is tried on the loopback address.
    return socket.Create() && socket.ConnectTo("127.0.0.1", sim.port());
}

// Connects and logs in with the simulator's default credentials.
bool LogIn(CTelnetSocket& socket, TelnetSession& session, const RouterSimProcess& sim)
{
    // Login takes the password first and the user name second, the order login() also uses, with
    // 2000 as its wait.
    return Connect(socket, sim) && session.Login("r5500", "korvex", 2000) == TelnetSession::LoginOk;
}

// The simulator needs no pause after the user name.
RouterTiming LocalTiming()
{
    RouterTiming timing;
    timing.afterUserNameMs = 0;
    return timing;
}

// A simulator started with `arguments` and one session logged in to it;
// `ready` is false when either failed.
struct LoggedIn
{
    // Members are built in declaration order, so the socket exists before the session that takes
    // it; ready stays false unless the body's checks pass.
    explicit LoggedIn(const QStringList& arguments = {}, const RouterTiming& timing = LocalTiming())
        : sim(arguments),
          session(socket, timing)
    {
        // Login is only tried once the simulator process runs.
        ready = sim.isRunning() && LogIn(socket, session, sim);
    }

    RouterSimProcess sim;
    CTelnetSocket socket;
    TelnetSession session;
    bool ready = false;
};

// Waits of a command shortened for a local simulator whose faults are
// expected to fail it: each fault costs a fraction of a second, not seconds.
RouterTiming ShortCommandWaits()
{
    RouterTiming timing = LocalTiming();
    // All four per-step waits of a command are cut to 300.
    timing.echoMs = timing.replyMs = timing.noReplyMs = timing.promptMs = 300;
    return timing;
}

// Waits that outlast the test's own time-out: a command that waited for any
// of them instead of failing at once fails the test.
RouterTiming EndlessWaits()
{
    RouterTiming timing = LocalTiming();
    timing.echoMs = timing.replyMs = timing.noReplyMs = timing.promptMs = 10 * 60 * 1000;
    // The whole-command wait is stretched further still, past each per-step wait.
    timing.commandMs = 20 * 60 * 1000;
    return timing;
}

} // namespace

void TestRouterSession::endsWithLoginPrompt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("login prompt after a refusal") << QByteArray("Login incorrect\r\n\r\nR5500 login: ") << true;
    QTest::newRow("no blank after the colon") << QByteArray("login:") << true;
    QTest::newRow("blanks and a tab after it") << QByteArray("login: \t ") << true;
    // Containing "login:" mid text is not enough: the text must end with it, blanks and tabs
    // aside.
    QTest::newRow("banner line") << QByteArray("Last login: Mon Jan  1 00:00:00\r\n") << false;
    QTest::newRow("refusal without the prompt yet") << QByteArray("Login incorrect\r\n") << false;
    // The match is case-sensitive.
    QTest::newRow("other case") << QByteArray("Login: ") << false;
}

void TestRouterSession::endsWithLoginPrompt()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, expected);
    QCOMPARE(TelnetSession::EndsWithLoginPrompt(text), expected);
}

void TestRouterSession::login_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QByteArray>("userName");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("expected");

    // expected is Login's result as an int: 0 when logged in, 5 for a wrong or refused login, 1
    // when no login prompt comes.
    QTest::newRow("right credentials") << QStringList{} << QByteArray("korvex") << QByteArray("r5500") << 0;
    QTest::newRow("long user name typed whole")
        << QStringList{"--user", QString(150, 'u'), "--password", QString(120, 'p')} << QByteArray(150, 'u')
        << QByteArray(120, 'p') << 0;
    QTest::newRow("slow echoes and split replies")
        << QStringList{"--echo-delay-ms", "30", "--reply-delay-ms", "50", "--split", "3"} << QByteArray("korvex")
        << QByteArray("r5500") << 0;
    QTest::newRow("wrong password") << QStringList{} << QByteArray("korvex") << QByteArray("wrong") << 5;
    QTest::newRow("refused login") << QStringList{"--refuse-login"} << QByteArray("korvex") << QByteArray("r5500") << 5;
    QTest::newRow("no login prompt") << QStringList{"--no-login"} << QByteArray("korvex") << QByteArray("r5500") << 1;
}

void TestRouterSession::login()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, userName);
    QFETCH(QByteArray, password);
    QFETCH(int, expected);

    RouterSimProcess sim(simArguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    CTelnetSocket socket;
    QVERIFY(Connect(socket, sim));
    // This session keeps the default timing, not LocalTiming.
    TelnetSession session(socket);
    QCOMPARE(session.Login(password, userName, 2000), expected);
}

void TestRouterSession::readCommands_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expectedPart");

    QTest::newRow("system status") << QStringList{"--model", "R5510", "--mac", "AA:BB:CC:00:11:22"}
                                   << QByteArray("system status")
                                   << QByteArray("Model: R5510\r\nFirmware Version: 2.14.3\r\nIP Address: "
                                                 "192.168.1.1\r\nMAC Address: AA:BB:CC:00:11:22\r\n");
    QTest::newRow("lan settings") << QStringList{"--subnet", "255.255.0.0"} << QByteArray("network lan ip_nat -s")
                                  << QByteArray("Subnet Address: 255.255.0.0\r\n");
    // With no arguments the simulator's sample table uses indices 1, 2 and 5.
    QTest::newRow("used indices of the sample")
        << QStringList{} << QByteArray("network policy -used") << QByteArray("Used Index:1,2,5\r\n");
    // The override is answered as given, index 0 included.
    QTest::newRow("used reply override") << QStringList{"--used-reply", "1,0,4"} << QByteArray("network policy -used")
                                         << QByteArray("Used Index:1,0,4\r\n");
    QTest::newRow("empty table") << QStringList{"--empty"} << QByteArray("network policy -used")
                                 << QByteArray("Used Index:\r\n");
    QTest::newRow("one policy") << QStringList{} << QByteArray("network policy -s 2")
                                << QByteArray("Protocol: UDP\r\nSource IP: 192.168.1.0\r\nSource Subnet Mask: "
                                              "255.255.255.0\r\nDest Port Start: 53\r\nDest Port End: 53\r\n"
                                              "Network Interface: WAN2\r\nDest IP: 172.16.0.0\r\n"
                                              "Dest Subnet Mask: 255.240.0.0\r\n");
    QTest::newRow("reply in five packets")
        << QStringList{"--split", "5"} << QByteArray("network policy -s 5") << QByteArray("Protocol: TCP/UDP\r\n");
    // Telnet command bytes inside the reply are removed, so the text matches the plain case.
    QTest::newRow("telnet commands inside the reply")
        << QStringList{"--iac"} << QByteArray("network policy -used") << QByteArray("Used Index:1,2,5\r\n");
    QTest::newRow("unknown command") << QStringList{} << QByteArray("show run")
                                     << QByteArray("Error: unknown command\r\n");
    // RunCommand succeeds for every row, the unknown command and the refused write included: the
    // error is only text in the reply.
    QTest::newRow("rejected write") << QStringList{}
                                    << QByteArray("network policy -v 7 10 1.2.3.4 0.0.0.0 0 0 1 0.0.0.0 0.0.0.0")
                                    << QByteArray("Error: invalid parameter\r\n");
}

void TestRouterSession::readCommands()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expectedPart);

    LoggedIn r(simArguments);
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));

    QByteArray reply;
    QVERIFY(r.session.RunCommand(reply, command));
    QVERIFY2(reply.contains(expectedPart), reply.constData());
    // Each reply ends with the prompt followed by LF CR, in that order.
    QVERIFY2(reply.endsWith("R5500> \n\r"), reply.constData());
    // The simulator logs only commands, not the login.
    QCOMPARE(r.sim.logLines(), QStringList{QString::fromLatin1(command)});
}

void TestRouterSession::writeCommandsAreLoggedInOrder()
{
    LoggedIn r;
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));

    const QByteArrayList commands{"network policy -d 2",
                                  "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0",
                                  "network policy -commit"};
    for (const QByteArray& command : commands)
        QVERIFY(r.session.RunCommandNoReply(command));

    // Join then split turns the byte list into a QStringList, one log line per command in sending
    // order.
    QCOMPARE(r.sim.logLines(), QString::fromLatin1(commands.join('\n')).split('\n'));
    // After the commit, 2 is gone and 7 sits after 1 and 5, the table ordered by index.
    QCOMPARE(r.sim.committedTable(),
             QByteArray("1,0,192.168.1.0,255.255.255.0,1,65535,1,10.0.0.0,255.0.0.0\n"
                        "5,7,192.168.1.10,255.255.255.255,80,8080,3,203.0.113.0,255.255.255.0\n"
                        "7,0,192.168.1.0,255.255.255.0,1,65535,2,10.0.0.0,255.0.0.0\n"));
}

namespace {

// The reply to `command`, or "" when the command failed.
QByteArray Ask(TelnetSession& session, const QByteArray& command)
{
    QByteArray reply;
    // An empty reply on failure makes each contains() check in the callers fail.
    return session.RunCommand(reply, command) ? reply : QByteArray();
}

} // namespace

void TestRouterSession::tableFromPolicyFile()
{
    QTemporaryDir dir;
    QFile csv(dir.filePath("table.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("0,192.168.1.0,255.255.255.0,1,65535,2,10.0.0.0,255.0.0.0\r\n"
              "9,192.168.2.0,255.255.255.0,0,0,4,10.1.0.0,255.255.0.0\r\n");
    csv.close();

    LoggedIn r({"--policies", csv.fileName(), "--indices", "3,12"});
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));

    QVERIFY(Ask(r.session, "network policy -used").contains("Used Index:3,12\r\n"));
    const QByteArray policy = Ask(r.session, "network policy -s 12");
    QVERIFY2(policy.contains("Protocol: ICMP\r\n") && policy.contains("Network Interface: WAN4\r\n")
                 && policy.contains("Dest Subnet Mask: 255.255.0.0\r\n"),
             policy.constData());
    // A missing index is answered with an error text, while RunCommand still succeeds.
    QVERIFY(Ask(r.session, "network policy -s 4").contains("Error: policy 4 not found"));
}

void TestRouterSession::uncommittedChangesEndWithTheConnection()
{
    RouterSimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    {
        CTelnetSocket socket;
        TelnetSession session(socket);
        QVERIFY(LogIn(socket, session, sim));
        QVERIFY(session.RunCommandNoReply("network policy -d 1"));
        QVERIFY(session.RunCommandNoReply("network policy -v 9 8 0.0.0.0 0.0.0.0 0 0 1 1.2.3.0 255.255.255.0"));
        // Changes show at once, before the commit.
        QVERIFY(Ask(session, "network policy -used").contains("Used Index:2,5,9\r\n"));
    }
    CTelnetSocket socket;
    TelnetSession session(socket);
    QVERIFY(LogIn(socket, session, sim));
    // The new connection sees the sample table again: the delete of 1 and the write of 9 were
    // never committed.
    QVERIFY(Ask(session, "network policy -used").contains("Used Index:1,2,5\r\n"));
}

void TestRouterSession::faultsFailTheCommand_data()
{
    QTest::addColumn<QStringList>("simArguments");

    QTest::newRow("missing echo") << QStringList{"--no-echo-after", "3"};
    QTest::newRow("no prompt after the reply") << QStringList{"--no-prompt-after", "0"};
    // One byte past the session's reply limit.
    QTest::newRow("reply over 1 MiB") << QStringList{"--oversized-reply",
                                                     QString::number(TelnetSession::kMaxReply + 1)};
}

void TestRouterSession::faultsFailTheCommand()
{
    QFETCH(QStringList, simArguments);

    LoggedIn r(simArguments, ShortCommandWaits());
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));

    QByteArray reply = "untouched";
    QVERIFY(!r.session.RunCommand(reply, "system status"));
    // A failed command leaves the caller's reply buffer as it was.
    QCOMPARE(reply, QByteArray("untouched"));
}

void TestRouterSession::closedConnectionFailsAtOnce()
{
    // The simulator closes after one command; with endless waits, any wait on the closed
    // connection would outlast the test.
    LoggedIn r({"--close-after", "1"}, EndlessWaits());
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));
    QByteArray reply;
    QVERIFY(r.session.RunCommand(reply, "network policy -used"));

    // QTRY_VERIFY polls until the socket reports the loss.
    QTRY_VERIFY(r.socket.ConnectionLost());
    QVERIFY(!r.session.RunCommand(reply, "network policy -s 1"));
    QVERIFY(!r.session.RunCommandNoReply("network policy -commit"));
    // A lost connection is not reported as a router that stopped answering.
    QVERIFY(!r.session.RouterNotAnswering());
}

void TestRouterSession::passwordIsNeverLogged()
{
    RouterSimProcess sim({"--password", "s3cret-pw"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    CTelnetSocket socket;
    QVERIFY(Connect(socket, sim));
    TelnetSession session(socket);
    QCOMPARE(session.Login("s3cret-pw", "korvex", 2000), 0);
    QVERIFY(session.RunCommandNoReply("network policy -commit"));

    // Only the command shows in the log, not the password or the user name.
    QCOMPARE(sim.logLines(), QStringList{"network policy -commit"});
}

void TestRouterSession::typeAhead_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("echoChecked");

    QTest::newRow("plain echo") << QStringList{} << true;
    QTest::newRow("echo wrapped at 80 columns") << QStringList{"--wrap-echo"} << true;
    QTest::newRow("round trip of 1 ms per packet") << QStringList{"--rtt-us", "1000"} << true;
    QTest::newRow("echo in pieces, split reply") << QStringList{"--echo-delay-ms", "5", "--split", "3"} << true;
    // When the simulator drops typed-ahead text the echo check fails.
    QTest::newRow("type-ahead dropped") << QStringList{"--drop-type-ahead"} << false;
    QTest::newRow("type-ahead dropped, 1 ms round trip")
        << QStringList{"--drop-type-ahead", "--rtt-us", "1000"} << false;
}

// A write typed ahead runs once, whole; where the echo check fails, the line
// is erased and the same connection runs it typed per character.
void TestRouterSession::typeAhead()
{
    QFETCH(QStringList, simArguments);
    QFETCH(bool, echoChecked);

    // Where the echo check is to fail, its wait is shortened: the silent
    // backspace that shows the line empty waits it out too.
    RouterTiming timing = LocalTiming();
    if (!echoChecked)
        timing.echoMs = 300;
    LoggedIn r(simArguments, timing);
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));
    r.session.SetTyping(TelnetSession::Typing::TypeAhead);

    const QByteArray write = "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0";
    const bool typedAhead = r.session.RunCommandNoReply(write);
    // On failure the session reports the erased line and has switched itself to per-character
    // typing, so the same write on the same connection then succeeds.
    QCOMPARE(typedAhead, echoChecked);
    if (!typedAhead) {
        QCOMPARE(r.session.LastResult(), TelnetSession::CommandResult::EchoFailedLineErased);
        QCOMPARE(r.session.CurrentTyping(), TelnetSession::Typing::PerCharacter);
        QVERIFY(r.session.RunCommandNoReply(write));
    }
    // Either way the simulator logs the write exactly once.
    QCOMPARE(r.sim.logLines(), QStringList{QString::fromLatin1(write)});
    QVERIFY(Ask(r.session, "network policy -s 7").contains("Dest Subnet Mask: 255.0.0.0\r\n"));
}

void TestRouterSession::ignoredAndNormalisedWrites()
{
    // Writes to 3 and 7 are answered but not stored; normalising masks the addresses and clears
    // the ports of protocol 8.
    LoggedIn r({"--empty", "--ignore-writes", "3,7", "--normalise"});
    QVERIFY2(r.ready, qPrintable(r.sim.errorString()));

    // An ignored write is answered like any other: no error, the prompt.
    const QByteArray ignored = Ask(r.session,
                                   "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0");
    QVERIFY2(ignored.endsWith("R5500> \n\r") && !ignored.contains("Error"), ignored.constData());
    const QByteArray addresses = " 192.168.1.77 255.255.255.0 5 9 1 10.1.2.3 255.255.0.0";
    QVERIFY(r.session.RunCommandNoReply("network policy -v 8 8" + addresses)); // ALL
    QVERIFY(r.session.RunCommandNoReply("network policy -v 9 0" + addresses)); // TCP

    // 7 is absent from the used list: its write was ignored.
    QVERIFY(Ask(r.session, "network policy -used").contains("Used Index:8,9\r\n"));
    const QByteArray all = Ask(r.session, "network policy -s 8");
    QVERIFY2(all.contains("Source IP: 192.168.1.0\r\n") && all.contains("Dest IP: 10.1.0.0\r\n")
                 && all.contains("Dest Port Start: 0\r\nDest Port End: 0\r\n"),
             all.constData());
    // Ports of a protocol that has them stay as written.
    QVERIFY(Ask(r.session, "network policy -s 9").contains("Dest Port Start: 5\r\nDest Port End: 9\r\n"));
}

QTEST_GUILESS_MAIN(TestRouterSession)
#include "tst_routersession.moc"
