/*
 * Stands in for a router's telnet command line with no socket. Everything the router would send is
 * queued as entries that WaitForPacket hands out one per call. Everything the client sends is
 * recorded and, unless a fixed script is used, fed through a state machine of negotiation, login
 * and line editor. The default constructor serves the sample table and status replies; the
 * scripted one answers each send with the next list of packets. Connection() gives a job a
 * connection to own while the test keeps the object and inspects sends, lines, commands, waits and
 * pauses. No real time passes; waits and pauses add to clockMs.
 */
#include "tests/support/ScriptedCli.h"

#include "connection/TelnetPacket.h"
#include "model/TextConvert.h"
#include "tests/support/SampleRouter.h"

#include <cstring>

namespace {

// Queued one after another as the client answers each; the first starts every connection.
const QByteArray kNegotiation[] = {
    QByteArray::fromHex("fffd18fffd20fffd23fffd27"),
    QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21"),
    QByteArray::fromHex("fffb01"),
};
const QByteArray kLoginPrompt = "\r\nR5500 login: ";
const QByteArray kPasswordPrompt = "\r\nPassword: ";
const QByteArray kBanner = "\r\nWelcome to the R5500 command line.\r\n\r\n";
const QByteArray kRefusal = "\r\nLogin incorrect\r\n";
// Indexed by protocol number, so protocol 0 prints as TCP.
const char* const kProtocolWords[] = {"TCP", "UDP", "FTP", "TFTP", "HTTP", "SMTP", "POP3", "TCP/UDP", "ALL", "ICMP"};

constexpr char kCarriageReturn = 13;

QByteArray Dotted(uint32_t addr)
{
    return QByteArray::fromStdString(TextConvert::AddrToDotted(addr));
}

// "network policy -s <index>" as the router answers it.
QByteArray ShowPolicy(const PolicyRecord& p)
{
    // A negative number or one of 10 or more prints as "Unknown", e.g. protocol 12.
    const bool known = p.protocol >= 0 && p.protocol < int(std::size(kProtocolWords));
    return "Policy " + QByteArray::number(p.index) + "\r\n"
        + "Protocol: " + (known ? QByteArray(kProtocolWords[p.protocol]) : QByteArray("Unknown")) + "\r\n"
        + "Source IP: " + Dotted(p.srcAddr) + "\r\n" + "Source Subnet Mask: " + Dotted(p.srcMask) + "\r\n"
        + "Dest Port Start: " + QByteArray::number(p.portStart) + "\r\n" + "Dest Port End: "
        + QByteArray::number(p.portEnd) + "\r\n" + "Network Interface: WAN" + QByteArray::number(p.wan) + "\r\n"
        + "Dest IP: " + Dotted(p.dstAddr) + "\r\n" + "Dest Subnet Mask: " + Dotted(p.dstMask) + "\r\n";
}

// A connection owned by a job that talks to a router the test keeps.
class BorrowedConnection : public RouterConnection
{
public:
    explicit BorrowedConnection(ScriptedCli& cli)
        : cli(cli)
    {
    }
    // Ending the job's connection closes the line but leaves the object to the test.
    ~BorrowedConnection() override { cli.Close(); }

    bool Create() override { return cli.Create(); }
    bool ConnectTo(const QString& host, quint16 port, int timeoutMs) override
    {
        return cli.ConnectTo(host, port, timeoutMs);
    }
    void Close() override { cli.Close(); }
    qint64 Send(const char* data, int count) override { return cli.Send(data, count); }
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override
    {
        return cli.WaitForPacket(buffer, outLength, timeoutMs);
    }
    void PauseWithMessages(int ms) override { cli.PauseWithMessages(ms); }
    bool HasQueuedPacket() const override { return cli.HasQueuedPacket(); }
    bool ConnectionLost() const override { return cli.ConnectionLost(); }

private:
    ScriptedCli& cli;
};

} // namespace

const QByteArray ScriptedCli::kPrompt = "R5500> ";
const QByteArray ScriptedCli::kCommitRefusal = "Error: commit failed\r\n";
const QByteArray ScriptedCli::kSilentCommitFailure = "% Flash write failed\r\n";

ScriptedCli::ScriptedCli()
{
    // Keys are commands as RunLine sees them after simplified().
    replies["system status"] = "System Status\r\nModel: R5500\r\nFirmware Version: 2.14.3\r\nIP Address: "
                               "192.168.1.1\r\nMAC Address: 00:1A:2B:3C:4D:5E\r\nUptime: 0 days 01:02:03\r\n";
    replies["network lan ip_nat -s"] =
        "LAN Settings\r\nIP Address: 192.168.1.1\r\nSubnet Address: 255.255.255.0\r\nNAT: Enabled\r\n";
    replies["network policy -commit"] = "Policy table committed.\r\n";
    ServeTable(SampleRouter::Table());
    Queue(kNegotiation[0]);
}

// Script state bypasses negotiation, login and the line editor.
ScriptedCli::ScriptedCli(const Packets& initial, const QList<Packets>& answers)
    : state(State::Script),
      answers(answers)
{
    for (const QByteArray& packet : initial)
        Queue(packet);
}

std::unique_ptr<RouterConnection> ScriptedCli::Connection()
{
    return std::make_unique<BorrowedConnection>(*this);
}

ScriptedCli::EchoPolicy ScriptedCli::LoseEchoOf(int typed)
{
    return [typed](const QByteArray& echo, int typedBefore) {
        QByteArray kept = echo;
        // typed is counted from the start of the test and the echo covers the characters after
        // typedBefore. With typed 5 and typedBefore 3, echo[1] is removed. An echo made only of
        // that character yields no packet.
        const int at = typed - 1 - typedBefore;
        if (at >= 0 && at < kept.size())
            kept.remove(at, 1);
        return kept.isEmpty() ? Packets{} : Packets{kept};
    };
}

namespace {

void ServeTableAs(QMap<QByteArray, QByteArray>& replies, const std::vector<PolicyRecord>& table)
{
    QByteArray used;
    for (const PolicyRecord& record : table) {
        // For the sample table this gives "Used Index:1,2,5".
        used += (used.isEmpty() ? "" : ",") + QByteArray::number(record.index);
        replies["network policy -s " + QByteArray::number(record.index)] = ShowPolicy(record);
    }
    replies["network policy -used"] = "Used Index:" + used + "\r\n";
}

} // namespace

void ScriptedCli::ServeTable(const std::vector<PolicyRecord>& table)
{
    ServeTableAs(replies, table);
}

void ScriptedCli::ServeTableAfterCommit(const std::vector<PolicyRecord>& table)
{
    // Kept apart until a commit that is not refused copies it into replies.
    ServeTableAs(repliesAfterCommit, table);
}

void ScriptedCli::RefuseCommit(const QByteArray& reply)
{
    replies["network policy -commit"] = reply;
    // Refused leaves the served table unchanged after the commit.
    commitFault = CommitFault::Refused;
}

void ScriptedCli::FailCommitSilently(const QByteArray& reply)
{
    replies["network policy -commit"] = reply;
    commitFault = CommitFault::Silent;
}

bool ScriptedCli::Create()
{
    return !createFails;
}

bool ScriptedCli::ConnectTo(const QString& toHost, quint16 toPort, int timeoutMs)
{
    // The misuse is recorded but the call carries on.
    if (timeoutMs < 0)
        misuses << QStringLiteral("a connection with a negative time-out");
    host = toHost;
    port = toPort;
    if (refuseConnection)
        return false;
    // The first connection uses what the constructor queued; each later one restarts the dialogue.
    if (connections++ > 0 && state != State::Script)
        StartOver();
    // The changes of a commit that failed silently ended with their connection.
    if (repliesForNextConnection) {
        replies = *repliesForNextConnection;
        repliesForNextConnection.reset();
    }
    return true;
}

// A new connection to the same router: the line editor starts empty and the
// negotiation and login come again. What was recorded, the typed-character
// count and the command count run on across connections.
void ScriptedCli::StartOver()
{
    state = State::Negotiation1;
    input.clear();
    typedUser.clear();
    typedPassword.clear();
    line.clear();
    echoed.clear();
    heldEcho.clear();
    // Echo offsets count from the first character typed on the new connection.
    typedBeforeEcho = typed;
    lastByte = 0;
    streaming = false;
    closed = false;
    Queue(kNegotiation[0]);
}

void ScriptedCli::Close()
{
    closed = true;
}

qint64 ScriptedCli::Send(const char* data, int count)
{
    if (data == nullptr || count < 0) {
        misuses << QStringLiteral("a send with no data or a negative count");
        return -1;
    }
    // After Close, or once a Close entry is at the front, sends fail with -1.
    if (closed || ConnectionLost())
        return -1;
    QByteArray bytes(data, count);
    sends << bytes;
    sent += bytes;
    // An echo held back as late is released by the next send, ahead of that send's answer.
    if (!heldEcho.isEmpty()) {
        Queue(heldEcho);
        heldEcho.clear();
    }
    // sends still records the whole send; only the first byte reaches the line editor.
    if (dropTypeAhead && state == State::Cli && bytes.size() > 1)
        bytes.truncate(1);
    // Sends beyond the scripted answers get nothing back.
    if (state == State::Script) {
        if (!answers.isEmpty()) {
            for (const QByteArray& packet : answers.takeFirst())
                Queue(packet);
        }
    } else {
        ReceiveAsRouter(bytes);
    }
    return count;
}

bool ScriptedCli::WaitForPacket(char* buffer, int& outLength, int timeoutMs)
{
    if (timeoutMs < 0)
        misuses << QStringLiteral("a wait with a negative time-out");
    waits << timeoutMs;
    outLength = 0;
    // Streaming output never ends; each wait returns a full packet of 'x' and adds to streamed.
    if (streaming) {
        std::memset(buffer, 'x', TelnetPacket::kMaxLength);
        outLength = TelnetPacket::kMaxLength;
        streamed += outLength;
        return true;
    }
    // Gaps only separate packets; they are dropped here, after HasQueuedPacket has seen them.
    while (!input.empty() && input.front().kind == Entry::Gap)
        input.pop_front();
    if (ConnectionLost())
        return false;
    // An empty queue or a Timeout entry costs the whole time-out on the simulated clock. Only a
    // Timeout entry is used up.
    if (input.empty() || input.front().kind == Entry::Timeout) {
        if (!input.empty())
            input.pop_front();
        clockMs += timeoutMs;
        return false;
    }
    const QByteArray packet = input.front().bytes;
    input.pop_front();
    outLength = static_cast<int>(packet.size());
    // Queue cut every packet to kMaxLength, which is the buffer size this relies on.
    std::memcpy(buffer, packet.constData(), static_cast<size_t>(packet.size()));
    return true;
}

void ScriptedCli::PauseWithMessages(int ms)
{
    // Pauses after the line is lost are not recorded and take no time.
    if (ConnectionLost())
        return;
    pauses << ms;
    clockMs += ms;
}

bool ScriptedCli::HasQueuedPacket() const
{
    // A Gap at the front hides the packets behind it, although the next wait still returns them.
    return streaming || (!input.empty() && input.front().kind == Entry::Packet);
}

bool ScriptedCli::ConnectionLost() const
{
    // A Close entry is never removed, so the loss lasts until StartOver clears the queue.
    return !input.empty() && input.front().kind == Entry::Close;
}

void ScriptedCli::Queue(const QByteArray& packet)
{
    // A longer read of the socket comes out as several packets.
    qsizetype at = 0;
    // The do-while queues even an empty packet. A packet of 2.5 × kMaxLength bytes becomes three
    // entries.
    do {
        input.push_back({Entry::Packet, packet.mid(at, TelnetPacket::kMaxLength)});
        at += TelnetPacket::kMaxLength;
    } while (at < packet.size());
}

void ScriptedCli::QueueGap()
{
    input.push_back({Entry::Gap, {}});
}

void ScriptedCli::QueueTimeout()
{
    input.push_back({Entry::Timeout, {}});
}

void ScriptedCli::QueueClose()
{
    input.push_back({Entry::Close, {}});
}

// Each send during the negotiation is the answer to one packet; after it,
// every byte goes to the login or the line editor. The echo of one send
// comes back before anything its carriage return brings.
void ScriptedCli::ReceiveAsRouter(const QByteArray& data)
{
    switch (state) {
    case State::Negotiation1:
    case State::Negotiation2:
        // The state's number indexes kNegotiation, so Negotiation1 to 3 must be numbered 0 to 2 in
        // order.
        state = static_cast<State>(static_cast<int>(state) + 1);
        Queue(kNegotiation[static_cast<int>(state)]);
        return;
    case State::Negotiation3:
        state = State::UserName;
        Queue(kLoginPrompt);
        return;
    default: break;
    }
    for (const char byte : data) {
        // CR LF and CR NUL end one line. lastByte lasts across sends, so the pair may be split
        // between two.
        if (lastByte == kCarriageReturn && (byte == '\n' || byte == '\0')) {
            lastByte = byte;
            continue;
        }
        lastByte = byte;
        // Password bytes are collected without echo.
        if (state == State::Password) {
            if (byte == kCarriageReturn)
                CheckLogin();
            else
                typedPassword += byte;
        } else if (byte == kCarriageReturn) {
            // The echo of typed characters is queued before the line end and the reply.
            FlushEcho();
            if (state == State::UserName) {
                state = State::Password;
                Queue(kPasswordPrompt);
            } else {
                Queue("\r\n");
                RunLine();
            }
        } else {
            ReceiveLineByte(byte);
        }
    }
    FlushEcho();
}

void ScriptedCli::ReceiveLineByte(char byte)
{
    // User-name bytes are echoed at once and are not counted in typed.
    if (state == State::UserName) {
        typedUser += byte;
        Queue(QByteArray(1, byte));
        return;
    }
    // Backspace or DEL removes one character and echoes "\b \b". It does nothing on an empty line
    // or when ignoreBackspace is set, and it is never counted.
    if (byte == '\b' || byte == 127) {
        if (!ignoreBackspace && !line.isEmpty()) {
            line.chop(1);
            echoed += "\b \b";
        }
        return;
    }
    line += byte;
    // On reaching closeAfterTyped, the characters before this one are echoed, then the line
    // closes.
    if (++typed == closeAfterTyped) {
        FlushEcho();
        QueueClose();
        return;
    }
    echoed += byte;
}

void ScriptedCli::FlushEcho()
{
    // Typed characters from the late one on wait for the next send.
    const int lateAt = echoLateFrom == kNever ? -1 : echoLateFrom - 1 - typedBeforeEcho;
    // With echoLateFrom 4, typedBeforeEcho 2 and echoed "abc", lateAt is 1: "a" goes out now and
    // "bc" waits. The split applies only when echoed holds exactly this batch's typed characters,
    // with no backspace echo mixed in.
    if (lateAt >= 0 && lateAt < echoed.size() && typed - typedBeforeEcho == echoed.size()) {
        heldEcho += echoed.mid(lateAt);
        echoed.truncate(lateAt);
    }
    if (!echoed.isEmpty()) {
        // The echo policy may drop, split or change the echo before it is queued.
        const Packets packets = echo ? echo(echoed, typedBeforeEcho) : Packets{echoed};
        for (const QByteArray& packet : packets)
            Queue(packet);
        echoed.clear();
    }
    typedBeforeEcho = typed;
}

// The password is checked, never echoed.
void ScriptedCli::CheckLogin()
{
    // A refusal clears both entries and asks for the login again in one packet.
    const bool accepted = !refuseLogin && typedUser == user && typedPassword == password;
    typedUser.clear();
    typedPassword.clear();
    if (!accepted) {
        state = State::UserName;
        Queue(kRefusal + kLoginPrompt);
        return;
    }
    state = State::Cli;
    Queue(kBanner);
    Queue(kPrompt);
    // A setting of 0 for either counter acts right after the first prompt.
    streaming = streamAfterLines == 0;
    if (closeAfterCommands == 0)
        QueueClose();
}

void ScriptedCli::RunLine()
{
    lines << line;
    const QByteArray command = line.simplified();
    line.clear();
    // Streaming starts with the line whose count equals streamAfterLines; that line's reply is
    // still queued before it.
    streaming = streaming || lines.size() == streamAfterLines;
    // An empty line gets a prompt only and does not count as a command.
    if (command.isEmpty()) {
        Queue(kPrompt);
        return;
    }
    commands << QString::fromLatin1(command);
    ++commandCount;
    // Commands after the noPromptAfterCommands-th get their reply with no prompt.
    const bool prompt = noPromptAfterCommands == kNever || commandCount <= noPromptAfterCommands;
    // An unknown command has an empty reply, so only the prompt follows.
    const QByteArray reply = replies.value(command) + (prompt ? kPrompt : QByteArray());
    if (!reply.isEmpty())
        Queue(reply);
    // A silent failure first saves the current replies, so the next connection serves the table as
    // it was. Within this connection, the after-commit table still takes over.
    if (command == "network policy -commit" && commitFault != CommitFault::Refused) {
        if (commitFault == CommitFault::Silent && !repliesForNextConnection)
            repliesForNextConnection = replies;
        for (auto it = repliesAfterCommit.cbegin(); it != repliesAfterCommit.cend(); ++it)
            replies[it.key()] = it.value();
    }
    // The Close entry is queued after this command's reply, so the reply is still delivered.
    if (closeAfterCommands != kNever && commandCount >= closeAfterCommands)
        QueueClose();
}
