/*
 * Plays a simulated router to one telnet client. Received bytes reach HandlePacket, after an
 * optional delay line. HandlePacket feeds a state machine that runs through three negotiation
 * rounds, then user name, password and command line. Output is never written directly: it is
 * queued with a delay in an outbox. Output caused by one packet is held until that packet is
 * handled, then sent by SendNext, which merges entries without delay into one write. Commands
 * starting with "network policy" go to the shared SimPolicyTable, and when the socket closes,
 * finished is emitted once.
 */
#include "tools/routersim/SimSession.h"

#include "tools/routersim/SimDelayLine.h"
#include "tools/routersim/SimPolicyTable.h"

#include <QFile>
#include <QSaveFile>
#include <QTcpSocket>

#include <algorithm>

namespace {

const QByteArray kPrompt = "R5500> ";
const QByteArray kLoginPrompt = "\r\nR5500 login: ";
const QByteArray kPasswordPrompt = "\r\nPassword: ";
const QByteArray kBanner = "\r\nWelcome to the R5500 command line.\r\n\r\n";
const QByteArray kRefusal = "\r\nLogin incorrect\r\n";
const QByteArray kUnknownCommand = "Error: unknown command\r\n";

// The router's three negotiation packets: four, five and one option commands.
const QByteArray kNegotiation[] = {
    QByteArray::fromHex("fffd18fffd20fffd23fffd27"),
    QByteArray::fromHex("fffb03fffd01fffd1ffffb05fffd21"),
    QByteArray::fromHex("fffb01"),
};
// Bytes of the client's answer to each packet: it echoes each one back changed.
const int kAnswerLength[] = {12, 15, 3};

// The pause between the pieces of a split reply; the first piece waits for the reply delay
// instead.
constexpr int kSplitPauseMs = 15;
constexpr char kCarriageReturn = 13;
constexpr int kTerminalColumns = 80;

} // namespace

SimSession::SimSession(QTcpSocket* socket, const SimOptions& options, SimPolicyTable& table, QFile* log,
                       QObject* parent)
    : QObject(parent),
      socket(socket),
      options(options),
      table(table),
      log(log)
{
    // Reparenting makes the socket get deleted together with the session.
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    sendTimer.setSingleShot(true);
    sendTimer.setTimerType(Qt::PreciseTimer);
    connect(&sendTimer, &QTimer::timeout, this, &SimSession::SendNext);
    connect(socket, &QTcpSocket::readyRead, this, &SimSession::OnReadyRead);
    // With a round trip set, packets reach HandlePacket through the delay line's delivered signal
    // instead of directly.
    if (options.rttUs > 0) {
        delayLine = new SimDelayLine(std::chrono::microseconds(options.rttUs), this);
        connect(delayLine, &SimDelayLine::delivered, this, &SimSession::HandlePacket);
    }
    connect(socket, &QTcpSocket::disconnected, this, &SimSession::Finish);
    // Both disconnected and an error on an unconnected socket end the session, and Finish ignores
    // the second call.
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (this->socket->state() == QAbstractSocket::UnconnectedState)
            Finish();
    });
}

void SimSession::Start()
{
    // A client that gave up while it waited has closed before it is served:
    // its socket says so once, before anyone listens.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // Queued so that finished reaches OnSessionFinished after ServeNext has returned, not
        // while it is still running.
        QMetaObject::invokeMethod(this, &SimSession::Finish, Qt::QueuedConnection);
        return;
    }
    if (options.noLogin) {
        state = State::Cli;
        // Skips negotiation and login; nothing is held yet, so the prompt goes out at once.
        Queue(0, kPrompt);
        return;
    }
    // HandleNegotiation queues each later round's packet once the client's answer has arrived.
    Queue(0, kNegotiation[0]);
}

void SimSession::OnReadyRead()
{
    const QByteArray packet = socket->readAll();
    if (delayLine)
        delayLine->Push(packet);
    else
        HandlePacket(packet);
}

void SimSession::HandlePacket(QByteArray packet)
{
    // A CLI that loses type-ahead keeps what a person types: one key per packet.
    if (options.dropTypeAhead && state == State::Cli && packet.size() > 1)
        packet.truncate(1);
    // Bytes left over from earlier packets, such as part of a negotiation answer, stay in input
    // ahead of the new ones.
    input += packet;
    // While this is set, Queue only collects output, so everything this packet causes leaves in as
    // few writes as SendNext allows.
    holdingOutput = true;
    HandleInput();
    holdingOutput = false;
    StartSending();
}

void SimSession::HandleInput()
{
    // Negotiation consumes whole answers first; any bytes after the last answer in the same packet
    // are then read by the loop below as user-name characters.
    if (state == State::Negotiation1 || state == State::Negotiation2 || state == State::Negotiation3)
        HandleNegotiation();
    qsizetype used = 0;
    while (used < input.size()
           && !(state == State::Negotiation1 || state == State::Negotiation2 || state == State::Negotiation3)) {
        const char byte = input[used++];
        switch (state) {
        case State::UserName: HandleUserName(byte); break;
        case State::Password: HandlePassword(byte); break;
        case State::Cli: HandleCli(byte); break;
        default: break;
        }
        // Remembered so the CLI can treat an LF or NUL after a CR as part of one line end.
        lastByte = byte;
    }
    input.remove(0, used);
}

// Each answer is taken by its length; the next packet follows it.
void SimSession::HandleNegotiation()
{
    while (state != State::UserName) {
        // The state's numeric value is the round number that indexes both tables, and only the
        // answer's length is checked, not its bytes. Example: with 20 bytes in round 0, 12 are
        // dropped and the next packet is queued; the 8 left are fewer than 15, so the loop waits
        // for more.
        const int round = static_cast<int>(state);
        if (input.size() < kAnswerLength[round])
            return;
        input.remove(0, kAnswerLength[round]);
        if (round < 2) {
            state = static_cast<State>(round + 1);
            Queue(0, kNegotiation[round + 1]);
        } else {
            state = State::UserName;
            Queue(0, kLoginPrompt);
        }
    }
}

void SimSession::HandleUserName(char byte)
{
    // A CR ends the name. LF and NUL are never stored or echoed here.
    if (byte == kCarriageReturn) {
        state = State::Password;
        password.clear();
        Queue(options.echoDelayMs, kPasswordPrompt);
    } else if (byte == '\n' || byte == '\0') {
        // The second byte of a CR LF or CR NUL line end.
    } else {
        userName += byte;
        Queue(options.echoDelayMs, QByteArray(1, byte));
    }
}

// The password is never echoed, logged or kept beyond the check.
void SimSession::HandlePassword(char byte)
{
    if (byte == '\n' || byte == '\0')
        return;
    if (byte != kCarriageReturn) {
        password += byte;
        return;
    }
    // The user name is cleared on both outcomes, and a refusal returns to the user-name state, so
    // a client can retry on the same connection.
    const bool accepted = !options.refuseLogin && userName == options.user && password == options.password;
    // Overwritten before it is cleared.
    password.fill('\0');
    password.clear();
    userName.clear();
    if (!accepted) {
        state = State::UserName;
        Queue(options.replyDelayMs, kRefusal + kLoginPrompt);
        return;
    }
    FinishLogin();
}

void SimSession::FinishLogin()
{
    state = State::Cli;
    Queue(options.replyDelayMs, kBanner + kPrompt);
    // closeAfter 0 closes once the banner and prompt have been sent, before any command.
    if (options.closeAfter == 0)
        CloseWhenSent();
}

void SimSession::HandleCli(char byte)
{
    // CR LF and CR NUL end one line, and a bare LF or a bare CR also ends a line on its own.
    if ((byte == '\n' || byte == '\0') && lastByte == kCarriageReturn)
        return;
    if (byte == kCarriageReturn || byte == '\n') {
        Queue(options.echoDelayMs, "\r\n");
        AnswerLine(line);
        line.clear();
        return;
    }
    if (byte == '\b' || byte == 127) {
        // A backspace on an empty line echoes nothing; with ignoreBackspace it neither erases nor
        // echoes.
        if (!options.ignoreBackspace && !line.isEmpty()) {
            line.chop(1);
            Queue(options.echoDelayMs, "\b \b");
        }
        return;
    }
    line += byte;
    // typedCount runs over the whole session and is never reset per line. So noEchoAfter 3 echoes
    // only the first three characters of the connection; later ones are still stored in the line.
    ++typedCount;
    if (options.noEchoAfter >= 0 && typedCount > options.noEchoAfter)
        return;
    QByteArray echo(1, byte);
    // The terminal's cursor wraps after the last column; the prompt counts.
    if (options.wrapEcho && (kPrompt.size() + line.size()) % kTerminalColumns == 0)
        echo += "\r\n";
    Queue(options.echoDelayMs, echo);
}

void SimSession::AnswerLine(const QByteArray& text)
{
    // simplified() trims and collapses whitespace, so commands compare as single-spaced words; the
    // log still gets the raw text.
    const QByteArray command = text.simplified();
    // An empty line is neither logged nor counted, and it always gets the prompt, even past
    // noPromptAfter.
    if (command.isEmpty()) {
        Queue(options.replyDelayMs, kPrompt);
        return;
    }
    LogCommand(text);
    ++commandCount;
    QueueReply(WithIac(Respond(command)));
    // commandCount has just been incremented, so closeAfter 2 closes once the second command's
    // reply has been sent.
    if (options.closeAfter >= 0 && commandCount >= options.closeAfter)
        CloseWhenSent();
}

QByteArray SimSession::Respond(const QByteArray& command)
{
    if (command == "system status")
        return SystemStatus();
    if (command == "network lan ip_nat -s") {
        return "LAN Settings\r\nIP Address: " + options.lanIp + "\r\nSubnet Address: " + options.subnet
            + "\r\nNAT: Enabled\r\n";
    }
    if (command.startsWith("network policy ")) {
        // The command is single-spaced, so the split yields no empty words, and the first two
        // words are removed. "network policy" with nothing after it has lost its trailing space
        // and is answered as an unknown command.
        QList<QByteArray> args = command.split(' ');
        args.remove(0, 2);
        const int commitsBefore = table.CommitCount();
        const QByteArray reply = table.Execute(args);
        // Only a commit that kept the table advances the count, so a failed commit does not
        // rewrite the commit file.
        if (table.CommitCount() != commitsBefore)
            SaveCommitted();
        const bool tableRead = !args.isEmpty() && (args[0] == "-s" || args[0] == "-used");
        // Only the -s and -used replies get the nop bytes.
        return tableRead ? WithNopInValues(reply) : reply;
    }
    return kUnknownCommand;
}

QByteArray SimSession::SystemStatus() const
{
    QByteArray status = "System Status\r\nModel: " + options.model + "\r\nFirmware Version: " + options.firmware
        + "\r\nIP Address: " + options.lanIp + "\r\nMAC Address: " + options.mac + "\r\nUptime: 0 days 01:02:03\r\n";
    if (options.oversizedReply < 0)
        return status;
    // Padded (or cut) to exactly the ordered size, in lines of 80 bytes.
    const QByteArray filler = QByteArray(78, 'x') + "\r\n";
    // Filler lines of 80 bytes are added, then the result is cut to the exact size, possibly
    // mid-line or inside the status text itself. oversizedReply 10 keeps only the first 10 bytes,
    // and 0 leaves no text before the prompt.
    while (status.size() < options.oversizedReply)
        status += filler;
    status.truncate(options.oversizedReply);
    return status;
}

// Telnet option commands inside the text, as some routers send mid-reply.
QByteArray SimSession::WithIac(QByteArray body) const
{
    if (!options.iac)
        return body;
    const qsizetype firstLineEnd = body.indexOf("\r\n");
    // The inserted bytes follow the first line's CR LF and are left out when the reply has no line
    // end; three more bytes always go in front.
    if (firstLineEnd >= 0)
        body.insert(firstLineEnd + 2, QByteArray::fromHex("fffd03"));
    return QByteArray::fromHex("fffb01") + body;
}

// IAC NOP after the first character of each "Name: value" line's value, as a
// router whose telnet layer interleaves commands with the text.
QByteArray SimSession::WithNopInValues(QByteArray body) const
{
    // Error replies are returned untouched.
    if (!options.iacInReplies || body.startsWith("Error:"))
        return body;
    static const QByteArray nop = QByteArray::fromHex("fff1");
    qsizetype lineStart = 0;
    while (lineStart < body.size()) {
        qsizetype lineEnd = body.indexOf("\r\n", lineStart);
        if (lineEnd < 0)
            lineEnd = body.size();
        // A colon found past this line's end belongs to a later line, so it is ignored.
        qsizetype value = body.indexOf(':', lineStart);
        if (value >= 0 && value < lineEnd) {
            ++value;
            while (value < lineEnd && body[value] == ' ')
                ++value;
            // The nop goes after the value's first character, and only when the value has at least
            // two characters. "Protocol: TCP" becomes "Protocol: T", nop, "CP"; "Used Index:1,2"
            // gets it after the "1"; a one-character value is left alone.
            if (value + 1 < lineEnd) {
                body.insert(value + 1, nop);
                // Keeps lineEnd on this line's CR LF after the insertion.
                lineEnd += nop.size();
            }
        }
        lineStart = lineEnd + 2;
    }
    return body;
}

// The reply in `options.split` packets, the prompt at the end of the last.
void SimSession::QueueReply(const QByteArray& text)
{
    // noPromptAfter 2 gives a prompt after the replies of commands 1 and 2, and none from command
    // 3 on.
    const bool prompt = options.noPromptAfter < 0 || commandCount <= options.noPromptAfter;
    const QByteArray whole = prompt ? text + kPrompt : text;
    // The piece count is capped at the reply's length so no piece is empty, and the last piece
    // takes the remainder: 23 bytes with split 4 go out as 5, 5, 5 and 8.
    const qsizetype pieces = std::max<qsizetype>(1, std::min<qsizetype>(options.split, whole.size()));
    const qsizetype pieceSize = whole.size() / pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pieces; ++i) {
        const qsizetype size = i + 1 == pieces ? whole.size() - start : pieceSize;
        Queue(i == 0 ? options.replyDelayMs : kSplitPauseMs, whole.mid(start, size));
        start += size;
    }
}

void SimSession::LogCommand(const QByteArray& text)
{
    if (!log)
        return;
    log->write(text + '\n');
    // Flushed per command, so the file holds every command answered so far.
    log->flush();
}

void SimSession::SaveCommitted()
{
    if (options.commitFile.isEmpty())
        return;
    QSaveFile file(options.commitFile);
    // QSaveFile replaces the file only on a successful commit(), so a reader never sees a
    // half-written table. If opening or writing fails, the old file stays and nothing is reported.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(table.CommittedAsText());
        file.commit();
    }
}

void SimSession::Queue(int delayMs, const QByteArray& bytes)
{
    outbox.push_back({delayMs, bytes});
    // Sends at once only when nothing is held, no timer runs and this is the only entry; otherwise
    // a later StartSending or SendNext drains it, so order is kept.
    if (holdingOutput || sendTimer.isActive() || outbox.size() > 1)
        return;
    StartSending();
}

void SimSession::StartSending()
{
    if (outbox.empty() || sendTimer.isActive())
        return;
    // The first entry's delay arms the timer; an entry without delay is sent right away.
    if (outbox.front().delayMs > 0)
        sendTimer.start(outbox.front().delayMs);
    else
        SendNext();
}

// Sends what is due now. Outputs with no delay between them go out in one
// write, as a router answers one received packet; --echo-per-byte keeps each
// apart.
void SimSession::SendNext()
{
    while (!outbox.empty()) {
        QByteArray bytes = std::move(outbox.front().bytes);
        outbox.pop_front();
        // Zero-delay entries behind the first are merged into one write unless echoPerByte keeps
        // each entry in its own write. An entry with a delay always starts a new write.
        while (!options.echoPerByte && !outbox.empty() && outbox.front().delayMs == 0) {
            bytes += outbox.front().bytes;
            outbox.pop_front();
        }
        socket->write(bytes);
        socket->flush();
        // A delayed entry ends this call, and the timer calls SendNext again for it.
        if (!outbox.empty() && outbox.front().delayMs > 0) {
            sendTimer.start(outbox.front().delayMs);
            return;
        }
    }
    // Disconnects only once the outbox has drained.
    if (closeWhenSent)
        socket->disconnectFromHost();
}

void SimSession::Finish()
{
    if (finishedSent)
        return;
    finishedSent = true;
    // Stopping the timer keeps queued output from being written after the session has ended.
    sendTimer.stop();
    emit finished();
}

void SimSession::CloseWhenSent()
{
    closeWhenSent = true;
    // With output pending, SendNext disconnects once it has drained the outbox.
    if (outbox.empty() && !sendTimer.isActive())
        socket->disconnectFromHost();
}
