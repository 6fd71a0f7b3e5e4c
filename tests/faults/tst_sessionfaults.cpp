// The login and command exchange against a router CLI that misbehaves in
// ways no time-out catches: an echo lost in the middle of a command, and a
// router that keeps sending without ever showing its prompt again.

#include "connection/PacketChannel.h"
#include "connection/TelnetPacket.h"
#include "connection/TelnetSession.h"

#include <QByteArray>
#include <QList>
#include <QTest>

#include <cstring>
#include <deque>

namespace {

// A router CLI that answers at once, through the interface the session talks
// to: the negotiation and login, then a line editor that echoes each typed
// character, erases one on backspace and runs the line on a carriage return.
// A wait with nothing queued is a wait that timed out. Two faults can be
// set: the echo of one typed character gets lost, and from some point on
// the router sends packets without end and never a prompt.
class ScriptedCli : public PacketChannel
{
public:
    static constexpr int kNever = -1;

    // lostEcho: 1-based count of the typed CLI character whose echo is lost.
    // streamAfterLines: lines run before the endless output starts (0: it
    // starts right after the password).
    ScriptedCli(int lostEcho, int streamAfterLines) : lostEcho(lostEcho), streamAfterLines(streamAfterLines)
    {
        output.push_back(QByteArray::fromHex("fffd18fffd20fffd23fffd27"));
    }

    qint64 Send(const char* data, int count) override
    {
        if (state < 3) {
            ++state;
            output.push_back(state < 3 ? QByteArray::fromHex("fffb01") : QByteArray("\r\nR5500 login: "));
            return count;
        }
        for (int i = 0; i < count; ++i)
            Receive(data[i]);
        return count;
    }
    bool WaitForPacket(char* buffer, int& outLength, int) override
    {
        outLength = 0;
        if (streaming) {
            std::memset(buffer, 'x', TelnetPacket::kMaxLength);
            outLength = TelnetPacket::kMaxLength;
            streamed += outLength;
            return true;
        }
        if (output.empty())
            return false;
        const QByteArray packet = output.front();
        output.pop_front();
        std::memcpy(buffer, packet.constData(), static_cast<size_t>(packet.size()));
        outLength = static_cast<int>(packet.size());
        return true;
    }
    void PauseWithMessages(int) override {}
    bool HasQueuedPacket() const override { return streaming || !output.empty(); }

    // Every CLI line the router ran, in order.
    QList<QByteArray> executed;
    // Bytes of the endless output handed out so far.
    qint64 streamed = 0;

private:
    enum { UserName = 3, Password = 4, Cli = 5 };

    void Receive(char byte)
    {
        if (state == UserName) {
            output.push_back(byte == '\r' ? QByteArray("\r\nPassword: ") : QByteArray(1, byte));
            state = byte == '\r' ? Password : UserName;
        } else if (state == Password) {
            if (byte == '\r') {
                state = Cli;
                output.push_back("\r\nWelcome\r\nR5500> ");
                streaming = streamAfterLines == 0;
            }
        } else {
            ReceiveCli(byte);
        }
    }

    void ReceiveCli(char byte)
    {
        if (byte == '\r') {
            executed << line;
            line.clear();
            output.push_back("\r\n");
            output.push_back("R5500> ");
            streaming = streaming || executed.size() == streamAfterLines;
        } else if (byte == '\b' || byte == 127) {
            if (!line.isEmpty()) {
                line.chop(1);
                output.push_back("\b \b");
            }
        } else {
            line += byte;
            if (++typed != lostEcho)
                output.push_back(QByteArray(1, byte));
        }
    }

    const int lostEcho;
    const int streamAfterLines;
    int state = 0;  // 0..2: negotiation rounds answered
    int typed = 0;
    bool streaming = false;
    QByteArray line;
    std::deque<QByteArray> output;
};

} // namespace

class TestSessionFaults : public QObject
{
    Q_OBJECT

private slots:
    void brokenTypingLeavesNothingToRun_data();
    void brokenTypingLeavesNothingToRun();
    void endlessOutputEndsTheWait_data();
    void endlessOutputEndsTheWait();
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

    ScriptedCli router(lostEcho, ScriptedCli::kNever);
    TelnetSession session(router);
    QCOMPARE(session.Login("r5500", "korvex", 2000), int(TelnetSession::LoginOk));

    QVERIFY(!session.RunCommandNoReply(command));
    QVERIFY(session.RunCommandNoReply("network policy -commit"));

    // The first two lines are the fresh prompts of the two commands.
    QCOMPARE(router.executed, (QList<QByteArray>{"", "", "network policy -commit"}));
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

    ScriptedCli router(ScriptedCli::kNever, streamAfterLines);
    TelnetSession session(router);
    const qint64 bound = 64LL * TelnetSession::kMaxReply;

    QCOMPARE(session.Login("r5500", "korvex", 2000), loginResult);
    QByteArray reply = "untouched";
    QVERIFY(!session.RunCommand(reply, "system status"));
    QVERIFY(!session.RunCommandNoReply("network policy -commit"));

    QCOMPARE(reply, QByteArray("untouched"));
    QVERIFY2(router.streamed <= bound, qPrintable(QString::number(router.streamed)));
}

QTEST_GUILESS_MAIN(TestSessionFaults)
#include "tst_sessionfaults.moc"
