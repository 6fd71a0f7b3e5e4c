// The login and command exchange against a scripted router: every byte sent,
// every wait's time-out and every result, without a socket.
#include "connection/PacketChannel.h"
#include "connection/TelnetPacket.h"
#include "connection/TelnetSession.h"
#include "tests/support/ScriptedCli.h"

#include <QTest>

using Packets = ScriptedCli::Packets;

namespace {

// Initial packet of most login rows; the round-one row in negotiationAnswer_data gives the exact
// bytes the session is expected to send back for it.
const QByteArray kNegotiation1 = QByteArray::fromHex("fffd18fffd20fffd23fffd27");
const QByteArray kNegotiation2 = QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21");
const QByteArray kNegotiation3 = QByteArray::fromHex("fffb01");
// A packet counts as ending in the prompt when its last two bytes are "> " (see
// endsWithPrompt_data), so only the tail of this text matters to the session.
const QByteArray kPrompt = "R5500> ";

// Script entries answering the typing of `text`: one echo per character.
QList<Packets> Echoes(const QByteArray& text)
{
    // Each character becomes its own script entry holding one one-byte packet, so Echoes("ab") is
    // {"a"}, {"b"}, matching the separate sends "a" and "b" listed in loginSendsExactly.
    QList<Packets> echoes;
    for (const char c : text)
        echoes << Packets{QByteArray(1, c)};
    return echoes;
}

// A whole login of user "ab" with password "pw"; `afterPassword` is what the
// router sends after the password's carriage return.
QList<Packets> LoginScript(const Packets& afterPassword)
{
    // Nine entries, one per send in loginSendsExactly: the three negotiation answers get round
    // two, round three and the login prompt; "a" and "b" get their echoes; the first carriage
    // return gets "\r\n" and "Password: " as two packets; "p" and "w" get nothing; the last
    // carriage return gets `afterPassword`.
    return QList<Packets>{{kNegotiation2}, {kNegotiation3}, {"\r\nlogin: "}} + Echoes("ab")
        + QList<Packets>{{"\r\n", "Password: "}, {}, {}, afterPassword};
}

// The router's part of a command "ab": a fresh prompt, the echoes, then
// `reply` after the command's carriage return.
QList<Packets> CommandScript(const Packets& reply, const Packets& freshPrompt = {"\r\n", kPrompt})
{
    // Four entries for the four sends "\r", "a", "b", "\r" checked in commandTimeouts: the first
    // carriage return is answered by `freshPrompt`, and `reply` answers the command's own carriage
    // return.
    return QList<Packets>{freshPrompt} + Echoes("ab") + QList<Packets>{reply};
}

// A router that answers every send with `text`, one byte per second, on a
// clock of its own: each wait takes a second.
class TricklingRouter : public PacketChannel
{
public:
    // `text` is kept whole and queued again by every send, so the bytes waiting grow with each
    // send.
    explicit TricklingRouter(const QByteArray& text)
        : text(text)
    {
    }

    qint64 Send(const char*, int count) override
    {
        // Every send, whatever its content, appends the full answer; the count is returned as if
        // all bytes were written.
        pending += text;
        return count;
    }
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override
    {
        ++waits;
        outLength = 0;
        // With nothing pending, or with a time-out under one second, the wait fails and the clock
        // moves by the whole time-out. A 0 ms drain therefore costs no simulated time and never
        // gets a byte.
        if (pending.isEmpty() || timeoutMs < 1000) {
            clockMs += timeoutMs;
            return false;
        }
        // Otherwise exactly one byte arrives per wait and costs 1000 ms, so a pending "R5500> "
        // takes seven waits and 7000 ms to hand out.
        clockMs += 1000;
        buffer[0] = pending[0];
        pending.remove(0, 1);
        outLength = 1;
        return true;
    }
    // A pause only advances the simulated clock; nothing is delivered during it.
    void PauseWithMessages(int ms) override { clockMs += ms; }
    bool HasQueuedPacket() const override { return false; }
    bool ConnectionLost() const override { return false; }

    const QByteArray text;
    QByteArray pending;
    // Simulated milliseconds, read by the session through SetClock in trickleEndsAtTheDeadline.
    qint64 clockMs = 0;
    int waits = 0;
};

} // namespace

// Qt Test runs each `_data` slot first and then its matching slot once per row added there.
class TestTelnetSession : public QObject
{
    Q_OBJECT
private slots:
    void endsWithPrompt_data();
    void endsWithPrompt();
    void negotiationAnswer_data();
    void negotiationAnswer();
    void packetContains_data();
    void packetContains();
    void login_data();
    void login();
    void loginSendsExactly();
    void loginTypesEmptyTexts();
    void runCommand_data();
    void runCommand();
    void promptAtAnySplit_data();
    void promptAtAnySplit();
    void commandTimeouts();
    void trickleEndsAtTheDeadline_data();
    void trickleEndsAtTheDeadline();
    void routerNotAnswering_data();
    void routerNotAnswering();
    void replyLimit_data();
    void replyLimit();
    void runCommandNoReply_data();
    void runCommandNoReply();
    void changeCommandSeesErrorReply_data();
    void changeCommandSeesErrorReply();
};

void TestTelnetSession::endsWithPrompt_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("expected");

    // The whole prompt may end a longer reply packet; what matters is that ">" and the blank are
    // the packet's last two bytes.
    QTest::newRow("router prompt") << QByteArray("R5500> ") << true;
    QTest::newRow("prompt alone, two bytes") << QByteArray("> ") << true;
    QTest::newRow("reply ending in the prompt") << QByteArray("Used Index:1\r\nR5500> ") << true;
    // A prompt split into "R5500>" and " " fails this single-packet check on both halves;
    // promptAtAnySplit and the split rows below expect the session to find it across packets
    // anyway.
    QTest::newRow("first half of a split prompt") << QByteArray("R5500>") << false;
    QTest::newRow("second half of a split prompt") << QByteArray(" ") << false;
    QTest::newRow("prompt followed by a line end") << QByteArray("R5500> \r\n") << false;
    QTest::newRow("blank before the angle") << QByteArray(" >") << false;
    // An empty packet is never a prompt, so the check does not read before the packet's start.
    QTest::newRow("empty packet") << QByteArray() << false;
}

void TestTelnetSession::endsWithPrompt()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, expected);
    QCOMPARE(TelnetSession::EndsWithPrompt(packet.constData(), static_cast<int>(packet.size())), expected);
}

void TestTelnetSession::negotiationAnswer_data()
{
    QTest::addColumn<int>("round");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("expected");

    // Round-one answers keep the packet's length; the short and longer rows show that only
    // positions present in the packet are rewritten and that trailing bytes are copied as they
    // are.
    QTest::newRow("first: four DOs refused") << 1 << kNegotiation1 << QByteArray::fromHex("fffc18fffc20fffc23fffc27");
    QTest::newRow("first, short: only existing positions")
        << 1 << QByteArray::fromHex("fffd18fffd") << QByteArray::fromHex("fffc18fffc");
    QTest::newRow("first, longer: bytes past 10 kept") << 1 << QByteArray::fromHex("fffd18fffd20fffd23fffd27fffd01")
                                                       << QByteArray::fromHex("fffc18fffc20fffc23fffc27fffd01");
    QTest::newRow("second: DO WILL WONT DONT WONT")
        << 2 << kNegotiation2 << QByteArray::fromHex("fffd03fffb01fffc1ffffe05fffc21");
    QTest::newRow("second, short") << 2 << QByteArray::fromHex("fffb03fffd01ff")
                                   << QByteArray::fromHex("fffd03fffb01ff");
    // Round three answers with at most the packet's first three bytes: a six-byte packet gives
    // three, and a one-byte packet is returned unchanged.
    QTest::newRow("third: first three bytes")
        << 3 << QByteArray::fromHex("fffb01fffb03") << QByteArray::fromHex("fffc01");
    QTest::newRow("third, two bytes") << 3 << QByteArray::fromHex("fffb") << QByteArray::fromHex("fffc");
    QTest::newRow("third, one byte") << 3 << QByteArray::fromHex("ff") << QByteArray::fromHex("ff");
}

void TestTelnetSession::negotiationAnswer()
{
    QFETCH(int, round);
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, expected);
    // Both sides are compared as hex so a failing row prints readable bytes.
    QCOMPARE(TelnetSession::NegotiationAnswer(round, packet).toHex(), expected.toHex());
}

void TestTelnetSession::packetContains_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("expected");

    // The match is case-sensitive, may sit anywhere in the packet, and must fit inside one packet
    // ("logi" alone fails).
    QTest::newRow("inside other text") << QByteArray("\r\nR5500 login: ") << true;
    QTest::newRow("other case") << QByteArray("Login: ") << false;
    // The explicit length 10 keeps the zero byte and "login: " after it in the array ("\r\n", the
    // zero, then seven characters); the search does not look past the zero.
    QTest::newRow("after a zero byte") << QByteArray("\r\n\0login: ", 10) << false;
    QTest::newRow("cut by the packet end") << QByteArray("logi") << false;
}

void TestTelnetSession::packetContains()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, expected);
    QCOMPARE(TelnetSession::PacketContains(packet, "login:"), expected);
}

void TestTelnetSession::login_data()
{
    // `expected` is Login's integer result. In these rows, 0 comes when the prompt arrives, and 1
    // when the login or password prompt text is missing. 2 comes when the router falls silent, 4
    // when an empty packet arrives before the prompt, and 5 on a refusal.
    QTest::addColumn<Packets>("initial");
    QTest::addColumn<QList<Packets>>("script");
    QTest::addColumn<int>("expected");

    const QList<Packets> negotiation{{kNegotiation2}, {kNegotiation3}};
    QTest::newRow("prompt after the banner")
        << Packets{kNegotiation1} << LoginScript({"\r\nWelcome\r\n", kPrompt}) << 0;
    QTest::newRow("prompt inside the first packet") << Packets{kNegotiation1} << LoginScript({"\r\nR5500> "}) << 0;
    // No initial packet and an empty script: the first wait already fails, giving the same 2 as a
    // negotiation that stops.
    QTest::newRow("router silent") << Packets{} << QList<Packets>{} << 2;
    QTest::newRow("negotiation stops after two packets")
        << Packets{kNegotiation1} << QList<Packets>{{kNegotiation2}} << 2;
    // A login prompt in place of the first negotiation packet is not accepted either; the result
    // is 2, not 1.
    QTest::newRow("login prompt without negotiation") << Packets{"login: "} << QList<Packets>{{"x"}, {"y"}} << 2;
    QTest::newRow("no login prompt") << Packets{kNegotiation1} << negotiation + QList<Packets>{{"\r\nHello "}} << 1;
    QTest::newRow("user name not echoed")
        << Packets{kNegotiation1} << negotiation + QList<Packets>{{"login: "}, {"a"}, {}} << 2;
    QTest::newRow("no password prompt") << Packets{kNegotiation1}
                                        << negotiation + QList<Packets>{{"login: "}} + Echoes("ab")
            + QList<Packets>{{"\r\n"}} << 1;
    // "Password: " must be the last packet of its entry; a trailing "\r\n" after it gives 1 as if
    // no password prompt came.
    QTest::newRow("password prompt not the last packet")
        << Packets{kNegotiation1}
        << negotiation + QList<Packets>{{"login: "}} + Echoes("ab") + QList<Packets>{{"Password: ", "\r\n"}} << 1;
    // Silence after the password gives 2, while text without a prompt that asks for the login
    // again gives 5.
    QTest::newRow("nothing after the password") << Packets{kNegotiation1} << LoginScript({}) << 2;
    QTest::newRow("refusal without prompt")
        << Packets{kNegotiation1} << LoginScript({"\r\nLogin incorrect\r\n", "login: "}) << 5;
    QTest::newRow("prompt split across two packets") << Packets{kNegotiation1} << LoginScript({"\r\nR5500>", " "}) << 0;
    // An empty packet ends the wait for the prompt with 4 even though the prompt follows in the
    // same entry.
    QTest::newRow("empty packet before the prompt")
        << Packets{kNegotiation1} << LoginScript({"\r\nWelcome\r\n", QByteArray(), kPrompt}) << 4;
}

void TestTelnetSession::login()
{
    QFETCH(Packets, initial);
    QFETCH(QList<Packets>, script);
    QFETCH(int, expected);

    // `initial` packets are present before any send; `script` answers the sends one entry at a
    // time.
    ScriptedCli router(initial, script);
    TelnetSession session(router);
    QCOMPARE(session.Login("pw", "ab", 2000), expected);
}

void TestTelnetSession::loginSendsExactly()
{
    // Queued packets are drained: the answer goes to the last one.
    ScriptedCli router({"\r\n", kNegotiation1}, LoginScript({"\r\nWelcome\r\n", kPrompt}));
    // Two packets are queued before anything is sent, so the first negotiation answer must follow
    // the second of them.
    TelnetSession session(router);
    QCOMPARE(session.Login("pw", "ab", 2000), 0);

    const QByteArrayList expectedSends{QByteArray::fromHex("fffc18fffc20fffc23fffc27"),
                                       QByteArray::fromHex("fffd03fffb01fffc1ffffe05fffc21"),
                                       QByteArray::fromHex("fffc01"),
                                       "a",
                                       "b",
                                       "\r",
                                       "p",
                                       "w",
                                       "\r"};
    // Password characters and both carriage returns are sent one per call, exactly as typed.
    QCOMPARE(router.sends, expectedSends);
    QCOMPARE(router.pauses, QList<int>{500});
    // Drains add a zero wait per queued packet; the others use the caller's
    // time-out, then 5000 ms per packet until the prompt.
    QCOMPARE(router.waits, (QList<int>{2000, 0, 2000, 2000, 2000, 2000, 2000, 2000, 0, 2000, 5000}));
}

void TestTelnetSession::loginTypesEmptyTexts()
{
    ScriptedCli router({kNegotiation1},
                       QList<Packets>{{kNegotiation2}, {kNegotiation3}, {"login: "}, {"\r\nPassword: "}, {kPrompt}});
    TelnetSession session(router);
    // Empty user and password still succeed, and the script holds no echo entries for them.
    QCOMPARE(session.Login("", "", 2000), 0);
    // After the three negotiation answers, only the two carriage returns are sent: empty texts
    // type no characters.
    QCOMPARE(router.sends.mid(3), (QByteArrayList{"\r", "\r"}));
}

void TestTelnetSession::runCommand_data()
{
    QTest::addColumn<QList<Packets>>("script");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("reply");

    // A successful reply drops the echo packet "\r\n" and gets "\n\r" appended after the prompt.
    QTest::newRow("echo, reply, prompt") << CommandScript({"\r\n", "Used Index:1\r\n", kPrompt}) << true
                                         << QByteArray("Used Index:1\r\nR5500> \n\r");
    QTest::newRow("packets concatenated in order")
        << CommandScript({"\r\n", "Model: R5500\r\n", "MAC Address: 00:", "11\r\nR5500> "}) << true
        << QByteArray("Model: R5500\r\nMAC Address: 00:11\r\nR5500> \n\r");
    // When the line-end echo shares a packet with the reply, it stays in the collected text.
    QTest::newRow("line end echo inside the reply packet")
        << CommandScript({"\r\nUsed Index:\r\nR5500> "}) << true << QByteArray("\r\nUsed Index:\r\nR5500> \n\r");
    QTest::newRow("packet after a short echo kept whatever its length")
        << CommandScript({"\r\n", "x", kPrompt}) << true << QByteArray("xR5500> \n\r");
    QTest::newRow("prompt split across two packets")
        << CommandScript({"\r\n", "Used Index:1\r\nR5500>", " "}) << true << QByteArray("Used Index:1\r\nR5500> \n\r");
    // The string is split before "1" because "\xf1" "1" written as one literal would read as a
    // single longer hex escape. The expected text shows two-byte and three-byte command sequences
    // removed even when cut between packets, and a doubled 0xff kept as one byte.
    QTest::newRow("telnet commands taken out, cut across packets")
        << CommandScript({"\r\n", "Source IP: 10.0.0.\xff",
                          "\xf1"
                          "1\r\nMask: \xff\xff\r\n\xff",
                          "\xfb\x01R5500> \xff\xf1"})
        << true << QByteArray("Source IP: 10.0.0.1\r\nMask: \xff\r\nR5500> \n\r");
    // Each failing row expects `collected` left empty, with no partial reply.
    QTest::newRow("reply without prompt") << CommandScript({"\r\n", "Used Index:1\r\n"}) << false << QByteArray();
    QTest::newRow("empty packet ends the collection")
        << CommandScript({"\r\n", "Used Index:1\r\n", QByteArray(), kPrompt}) << false << QByteArray();
    QTest::newRow("nothing after the carriage return") << CommandScript({}) << false << QByteArray();
    QTest::newRow("only the echo after the carriage return") << CommandScript({"\r\n"}) << false << QByteArray();
    // The fresh prompt's answer ("busy") is not checked; the command is typed and its reply
    // collected all the same.
    QTest::newRow("no fresh prompt: typed anyway")
        << CommandScript({"\r\n", "ok\r\n", kPrompt}, {"\r\n", "busy"}) << true << QByteArray("ok\r\nR5500> \n\r");
    QTest::newRow("no answer to the fresh carriage return")
        << CommandScript({"\r\n", kPrompt}, {}) << false << QByteArray();
    // The "b" echo never comes, so the command fails before its carriage return is answered.
    QTest::newRow("missing echo") << QList<Packets>{{"\r\n", kPrompt}, {"a"}, {}} << false << QByteArray();
    // A zero byte cuts the reply short yet counts as success, and no "\n\r" is appended in this
    // case.
    QTest::newRow("zero byte cuts the reply")
        << CommandScript({"\r\n", QByteArray("ab\0cd", 5), kPrompt}) << true << QByteArray("ab");
}

void TestTelnetSession::runCommand()
{
    QFETCH(QList<Packets>, script);
    QFETCH(bool, expected);
    QFETCH(QByteArray, reply);

    ScriptedCli router({}, script);
    TelnetSession session(router);
    QByteArray collected;
    QCOMPARE(session.RunCommand(collected, "ab"), expected);
    QCOMPARE(collected, reply);
}

void TestTelnetSession::promptAtAnySplit_data()
{
    QTest::addColumn<Packets>("reply");
    QTest::addColumn<QByteArray>("expected");

    // Two packets, cut at every position, with and without the echo of the
    // carriage return in front.
    const QByteArray text = "Error: busy\r\nR5500> ";
    // Cuts run from 1 to size minus one, so neither half is empty: 19 cuts for this 20-byte text,
    // each added plain and after an echo.
    for (qsizetype cut = 1; cut < text.size(); ++cut) {
        const Packets halves{text.left(cut), text.mid(cut)};
        QTest::addRow("cut at %d", int(cut)) << halves << text;
        QTest::addRow("echoed, cut at %d", int(cut)) << Packets{"\r\n"} + halves << text;
    }
    // Full reads of 4000 bytes with the prompt across the first or second
    // read boundary; the reply's length counts from its first byte.
    for (const int boundary : {TelnetPacket::kMaxLength, 2 * TelnetPacket::kMaxLength}) {
        // `over` runs from -1 to the prompt's length plus one, and `full` ends up boundary minus
        // `over` bytes long. With the first boundary and `over` = -1 that is one byte past a full
        // read, so the prompt's blank arrives alone in a second read.
        for (int over = -1; over <= int(kPrompt.size()) + 1; ++over) {
            QByteArray body = "Error: x\r\n";
            // The padding makes body plus prompt come out at the intended total; the ten bytes of
            // "Error: x\r\n" are subtracted with the prompt's seven.
            body += QByteArray(boundary - over - kPrompt.size() - body.size(), 'y');
            const QByteArray full = body + kPrompt;
            Packets reads;
            for (qsizetype at = 0; at < full.size(); at += TelnetPacket::kMaxLength)
                reads << full.mid(at, TelnetPacket::kMaxLength);
            // Row names are the total sizes, which differ for every `over` and boundary.
            QTest::addRow("%d bytes", int(full.size())) << reads << full;
        }
    }
}

// Whatever the packets' sizes and splits, the prompt ends the reply, the
// reply comes whole, and the error text in it is seen.
void TestTelnetSession::promptAtAnySplit()
{
    QFETCH(Packets, reply);
    QFETCH(QByteArray, expected);

    ScriptedCli reading({}, CommandScript(reply));
    QByteArray collected;
    QVERIFY(TelnetSession(reading).RunCommand(collected, "ab"));
    // The collected reply is the whole text, prompt included, plus the appended "\n\r".
    QCOMPARE(collected, expected + "\n\r");

    ScriptedCli changing({}, CommandScript(reply));
    bool refused = false;
    // The same packets, fed to a fresh router, must make the change command report a refusal from
    // the "Error:" text.
    QVERIFY(TelnetSession(changing).RunChangeCommand("ab", refused));
    QVERIFY(refused);
}

void TestTelnetSession::commandTimeouts()
{
    // Typing "ab" is two one-byte sends, each waiting for its echo, between
    // the two carriage returns.
    const QList<Packets> script = CommandScript({"\r\n", "reply\r\n", kPrompt});
    ScriptedCli withReply({}, script);
    QByteArray reply;
    QVERIFY(TelnetSession(withReply).RunCommand(reply, "ab"));
    QCOMPARE(withReply.sends, (QByteArrayList{"\r", "a", "b", "\r"}));
    // Waits: 5000 twice for the fresh prompt's "\r\n" and prompt, 2000 for each echo, then 3000
    // for each of the reply's three packets.
    QCOMPARE(withReply.waits, (QList<int>{5000, 5000, 2000, 2000, 3000, 3000, 3000}));

    ScriptedCli noReply({}, script);
    QVERIFY(TelnetSession(noReply).RunCommandNoReply("ab"));
    QCOMPARE(noReply.sends, (QByteArrayList{"\r", "a", "b", "\r"}));
    // Same sends, but the packets after the command's carriage return are each waited for with
    // 5000 instead of 3000.
    QCOMPARE(noReply.waits, (QList<int>{5000, 5000, 2000, 2000, 5000, 5000, 5000}));
}

void TestTelnetSession::trickleEndsAtTheDeadline_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("expected");

    // Every send brings the answer again, one byte a second: the fresh
    // prompt's line, each character's echo, the reply.
    QTest::newRow("endless, never a prompt") << QByteArray(100000, 'x') << false;
    // Seven bytes per send arrive within the deadline, so the empty command succeeds.
    QTest::newRow("short answers within the deadline") << QByteArray("R5500> ") << true;
}

// One byte a second restarts every wait for the next packet; the command's
// overall deadline ends it all the same, and the router counts as no longer
// answering.
void TestTelnetSession::trickleEndsAtTheDeadline()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, expected);

    TricklingRouter router(answer);
    RouterTiming timing;
    timing.commandMs = 120000;
    TelnetSession session(router, timing);
    // The session reads the router's simulated clock, so the deadline runs in simulated time and
    // the test does not sleep.
    session.SetClock([&router] { return router.clockMs; });
    QByteArray reply;
    QCOMPARE(session.RunCommand(reply, ""), expected);
    QCOMPARE(session.RouterNotAnswering(), !expected);
    // The deadline may be passed by at most one one-second wait that began before it.
    QVERIFY2(router.clockMs <= timing.commandMs + 1000, qPrintable(QString::number(router.clockMs)));
}

void TestTelnetSession::routerNotAnswering_data()
{
    QTest::addColumn<QList<Packets>>("script");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("notAnswering");

    QTest::newRow("answered") << CommandScript({"\r\n", kPrompt}) << true << false;
    QTest::newRow("silent after the command") << CommandScript({}) << false << true;
    QTest::newRow("silent from the start") << QList<Packets>{} << false << true;
    QTest::newRow("reply, then silence") << CommandScript({"\r\n", "Used Index:1\r\n"}) << false << true;
    // An empty packet is still an answer: the command fails, but the router is not marked as no
    // longer answering.
    QTest::newRow("no prompt, then an empty packet")
        << CommandScript({"\r\n", "Used Index:1\r\n", QByteArray()}) << false << false;
}

// A command that failed because nothing came marks the router as no longer
// answering: a job ends there instead of waiting once per command left.
void TestTelnetSession::routerNotAnswering()
{
    QFETCH(QList<Packets>, script);
    QFETCH(bool, expected);
    QFETCH(bool, notAnswering);

    ScriptedCli router({}, script);
    TelnetSession session(router);
    QCOMPARE(session.RunCommandNoReply("ab"), expected);
    QCOMPARE(session.RouterNotAnswering(), notAnswering);
}

void TestTelnetSession::replyLimit_data()
{
    QTest::addColumn<int>("replyBytes");
    QTest::addColumn<bool>("expected");

    // A reply exactly `kMaxReply` long, prompt included, is still accepted; one byte more fails.
    QTest::newRow("exactly the limit") << TelnetSession::kMaxReply << true;
    QTest::newRow("one byte over") << TelnetSession::kMaxReply + 1 << false;
    QTest::newRow("far over") << 3 * TelnetSession::kMaxReply << false;
}

void TestTelnetSession::replyLimit()
{
    QFETCH(int, replyBytes);
    QFETCH(bool, expected);

    // The reply in full packets, the prompt at the end of the last one.
    QByteArray text(replyBytes - kPrompt.size(), 'x');
    text += kPrompt;
    // The echo of the carriage return comes first as its own packet, then the reply in full-size
    // reads.
    Packets reply{"\r\n"};
    for (qsizetype at = 0; at < text.size(); at += TelnetPacket::kMaxLength)
        reply << text.mid(at, TelnetPacket::kMaxLength);

    ScriptedCli router({}, CommandScript(reply));
    TelnetSession session(router);
    QByteArray collected;
    QCOMPARE(session.RunCommand(collected, "ab"), expected);
    // Success returns the reply plus the two bytes of the appended "\n\r"; an over-long reply
    // returns nothing.
    QCOMPARE(collected.size(), expected ? replyBytes + 2 : 0);
    // Read up to the prompt even when too long: the next command starts clean.
    QVERIFY(router.AllRead());
}

void TestTelnetSession::runCommandNoReply_data()
{
    QTest::addColumn<QList<Packets>>("script");
    QTest::addColumn<bool>("expected");

    QTest::newRow("prompt after the reply") << CommandScript({"\r\n", "done\r\n", kPrompt}) << true;
    // A prompt straight after the echo, with no reply text, counts as done.
    QTest::newRow("prompt right after the echo") << CommandScript({"\r\n", kPrompt}) << true;
    QTest::newRow("no prompt") << CommandScript({"\r\n", "Error\r\n"}) << false;
    QTest::newRow("prompt split across two packets") << CommandScript({"\r\n", "R5500>", " "}) << true;
    // With the "b" echo missing, the command fails before its carriage return.
    QTest::newRow("missing echo") << QList<Packets>{{"\r\n", kPrompt}, {}} << false;
}

void TestTelnetSession::runCommandNoReply()
{
    QFETCH(QList<Packets>, script);
    QFETCH(bool, expected);

    ScriptedCli router({}, script);
    TelnetSession session(router);
    QCOMPARE(session.RunCommandNoReply("ab"), expected);
}

void TestTelnetSession::changeCommandSeesErrorReply_data()
{
    QTest::addColumn<Packets>("reply");
    QTest::addColumn<bool>("refused");

    QTest::newRow("plain prompt") << Packets{"\r\n", kPrompt} << false;
    QTest::newRow("reply without error") << Packets{"\r\n", "Policy table committed.\r\n", kPrompt} << false;
    QTest::newRow("error with its prompt") << Packets{"\r\n", "Error: invalid parameter\r\n" + kPrompt} << true;
    QTest::newRow("error text split across packets")
        << Packets{"\r\nErr", "or: invalid parameter\r\n", kPrompt} << true;
    QTest::newRow("error text in the first packet") << Packets{"\r\nError: x\r\n", kPrompt} << true;
    // "Errors: 0" does not trigger a refusal; a word that merely starts with "Error" is not taken
    // as the error text.
    QTest::newRow("another word") << Packets{"\r\n", "Errors: 0\r\n", kPrompt} << false;
    // No echo of the carriage return: the first packet is the reply's start.
    QTest::newRow("two bytes of the error first") << Packets{"Er", "ror: x\r\n", kPrompt} << true;
    QTest::newRow("one byte of the error first") << Packets{"E", "rror: x\r\nR5500> "} << true;
    // A telnet command split between packets inside "Error:" is removed before matching, so the
    // text is still seen.
    QTest::newRow("telnet command inside the error text") << Packets{"\r\nErr\xff", "\xf1or: x\r\n", kPrompt} << true;
}

// A change answered with the router's error text is not confirmed, even
// though its prompt came.
void TestTelnetSession::changeCommandSeesErrorReply()
{
    QFETCH(Packets, reply);
    QFETCH(bool, refused);

    ScriptedCli router({}, CommandScript(reply));
    TelnetSession session(router);
    // `sawError` starts as the opposite of the expected value, so each row proves that
    // RunChangeCommand sets it in both directions.
    bool sawError = !refused;
    QVERIFY(session.RunChangeCommand("ab", sawError));
    QCOMPARE(sawError, refused);
}

// No GUI is needed, so the runner uses a core application event loop.
QTEST_GUILESS_MAIN(TestTelnetSession)
#include "tst_telnetsession.moc"
