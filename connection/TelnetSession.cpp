#include "connection/TelnetSession.h"

#include "connection/RouterConnection.h"
#include "connection/TelnetPacket.h"
#include "connection/TypedEcho.h"

#include <algorithm>
#include <chrono>

#include <initializer_list>
#include <utility>

namespace {

constexpr char kCarriageReturn = 13;
constexpr char kBackspace = 8;
constexpr char kWill = char(251);
constexpr char kWont = char(252);
constexpr char kDo = char(253);
constexpr char kDont = char(254);
// Enough of the data's end for the prompt, the error text and "login:" with blanks.
constexpr qsizetype kTailBytes = 32;
const QByteArray kErrorText = QByteArrayLiteral("Error:");
const QByteArray kPromptEnd = QByteArrayLiteral("> ");

// True when `data` is nothing but the echo of a carriage return.
bool OnlyLineEnd(QByteArrayView data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Replaces the bytes at the given positions that exist in `packet`.
QByteArray Substitute(QByteArray packet, std::initializer_list<std::pair<int, char>> changes)
{
    for (const auto& [position, value] : changes) {
        if (position < packet.size())
            packet[position] = value;
    }
    return packet;
}

} // namespace

TelnetSession::TelnetSession(RouterConnection& connection, const RouterTiming& timing)
    : socket(connection),
      connection(&connection),
      timing(timing),
      clock(SteadyMs)
{
}

TelnetSession::TelnetSession(PacketChannel& channel, const RouterTiming& timing)
    : socket(channel),
      timing(timing),
      clock(SteadyMs)
{
}

void TelnetSession::SetClock(Clock replacement)
{
    clock = replacement ? std::move(replacement) : Clock(SteadyMs);
}

bool TelnetSession::RouterNotAnswering() const
{
    return lastResult != CommandResult::Ok && (deadlinePassed || waitTimedOut);
}

bool TelnetSession::EndsWithPrompt(const char* data, int length)
{
    return length >= 2 && data[length - 2] == '>' && data[length - 1] == ' ';
}

QByteArray TelnetSession::NegotiationAnswer(int round, const QByteArray& packet)
{
    // Every option the router offers or asks for is refused with WONT,
    // except in the second round, which answers with a fixed pattern.
    switch (round) {
    case 1: return Substitute(packet, {{1, kWont}, {4, kWont}, {7, kWont}, {10, kWont}});
    case 2: return Substitute(packet, {{1, kDo}, {4, kWill}, {7, kWont}, {10, kDont}, {13, kWont}});
    case 3: return Substitute(packet.left(3), {{1, kWont}});
    default: return {};
    }
}

bool TelnetSession::EndsWithLoginPrompt(const QByteArray& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return QByteArrayView(text.constData(), end).endsWith("login:");
}

bool TelnetSession::PacketContains(const QByteArray& packet, const char* text)
{
    const qsizetype zero = packet.indexOf('\0');
    const QByteArrayView asText(packet.constData(), zero < 0 ? packet.size() : zero);
    return asText.contains(QByteArrayView(text));
}

int TelnetSession::Login(const QByteArray& password, const QByteArray& userName, int loginTimeoutMs)
{
    StartDeadline();
    for (int round = 1; round <= 3; ++round) {
        if (!Drain(loginTimeoutMs))
            return LoginTimeout;
        SendBytes(NegotiationAnswer(round, current));
    }

    if (!Drain(loginTimeoutMs))
        return LoginTimeout;
    if (!PacketContains(current, "login:"))
        return LoginNoPrompt;
    if (!TypeWithEchoes(userName, loginTimeoutMs))
        return LoginTimeout;
    SendByte(kCarriageReturn);
    socket.PauseWithMessages(timing.afterUserNameMs);

    if (!Drain(loginTimeoutMs))
        return LoginTimeout;
    if (!PacketContains(current, "Password:"))
        return LoginNoPrompt;
    // The router does not echo the password, so nothing is awaited between
    // its characters.
    for (const char byte : password)
        SendByte(byte);
    SendByte(kCarriageReturn);

    if (!Wait(loginTimeoutMs))
        return LoginTimeout;
    // A router that refuses the password asks for the login again; that
    // prompt ends the wait at once.
    while (!PromptSeen()) {
        if (EndsWithLoginPrompt(tail))
            return LoginRefused;
        if (!WaitForData(timing.afterPasswordMs))
            return LoginNoCliPrompt;
    }
    deadline = -1;
    atPrompt = true;
    return LoginOk;
}

bool TelnetSession::RunCommand(QByteArray& reply, const QByteArray& command)
{
    if (!StartCommand() || !PrepareLine(command))
        return Finish(false);

    // Collected whole, also past the limit, so that the next command starts
    // after this reply's prompt; a reply over the limit fails the command.
    collecting = true;
    collectedOverflow = false;
    collected.clear();
    if (!EndLine(timing.replyMs)) {
        collecting = false;
        return Finish(false);
    }
    while (!PromptSeen()) {
        if (!WaitForData(timing.replyMs)) {
            collecting = false;
            return Finish(false);
        }
    }
    collecting = false;
    atPrompt = true;
    if (collectedOverflow)
        return Finish(false);

    collected += "\n\r";
    const qsizetype zero = collected.indexOf('\0');
    reply = zero < 0 ? std::move(collected) : collected.left(zero);
    collected = QByteArray();
    return Finish(true);
}

bool TelnetSession::RunCommandNoReply(const QByteArray& command)
{
    return AwaitPromptAfterChange(command, nullptr);
}

bool TelnetSession::RunChangeCommand(const QByteArray& command, bool& refused)
{
    refused = false;
    return AwaitPromptAfterChange(command, &refused);
}

// Everything received after the command's carriage return is searched for
// the error text, the echo of the carriage return included: a router that
// does not echo it may start the error in a packet of two bytes.
bool TelnetSession::AwaitPromptAfterChange(const QByteArray& command, bool* refused)
{
    if (!StartCommand() || !PrepareLine(command) || !EndLine(timing.noReplyMs))
        return Finish(false);
    while (!PromptSeen()) {
        if (!WaitForData(timing.noReplyMs))
            return Finish(false);
    }
    if (refused)
        *refused = errorSeen;
    atPrompt = true;
    return Finish(true);
}

// Brings the router's line to the typed command, up to its carriage return.
// Typed ahead after a command that ended at its prompt, the request for a
// fresh prompt goes out in the same write as the command.
bool TelnetSession::PrepareLine(const QByteArray& command)
{
    const bool wasAtPrompt = atPrompt;
    atPrompt = false;
    if (typing == Typing::TypeAhead && wasAtPrompt)
        return TypeAheadBehindLineEnd(command);
    return FreshPrompt() && TypeCommand(command, PromptSeen());
}

// A command counts as failed until it ends well. After a line that could
// not be shown erased, nothing more is sent on this connection.
bool TelnetSession::StartCommand()
{
    lastResult = lineUnsafe ? CommandResult::LineNotErased : CommandResult::Failed;
    if (lineUnsafe)
        return false;
    StartDeadline();
    return true;
}

// Ends a command: the result of a command that ended well is Ok; a failed
// one keeps what its failure set (Failed unless told otherwise).
bool TelnetSession::Finish(bool ok)
{
    if (ok) {
        lastResult = CommandResult::Ok;
        waitTimedOut = false;
    }
    deadline = -1;
    return ok;
}

void TelnetSession::StartDeadline()
{
    deadlinePassed = false;
    deadline = Now() + std::max(timing.commandMs, 0);
}

qint64 TelnetSession::Now() const
{
    return clock();
}

// Waits for the next packet, no longer than the running command's overall
// deadline allows.
bool TelnetSession::Wait(int timeoutMs)
{
    int allowed = std::max(timeoutMs, 0);
    if (deadline >= 0) {
        const qint64 left = deadline - Now();
        if (left <= 0) {
            deadlinePassed = true;
            return false;
        }
        allowed = static_cast<int>(std::min<qint64>(allowed, left));
    }
    // Two buffers take turns, so that a steady exchange allocates nothing;
    // `current` keeps the last packet when nothing comes.
    int length = 0;
    incoming.resize(TelnetPacket::kMaxLength);
    if (!socket.WaitForPacket(incoming.data(), length, allowed)) {
        waitTimedOut = !socket.ConnectionLost();
        if (deadline >= 0 && deadline - Now() <= 0)
            deadlinePassed = true;
        return false;
    }
    incoming.truncate(length);
    current.swap(incoming);
    Receive(length);
    return true;
}

// Takes the telnet commands out of the packet just received and adds its
// data to what came since the last send.
void TelnetSession::Receive(int rawLength)
{
    currentData.clear();
    filter.Append(current, currentData);
    if (rawLength > 0)
        waitTimedOut = false;
    ++packetsSinceSend;

    // The error text may straddle the packets: the end of the data before
    // and the start of this packet are searched together.
    const qsizetype straddle = kErrorText.size() - 1;
    errorSeen = errorSeen || currentData.contains(kErrorText)
        || (tail.right(straddle) + currentData.left(straddle)).contains(kErrorText);
    if (currentData.size() >= kTailBytes)
        tail = currentData.right(kTailBytes);
    else
        tail = (tail + currentData).right(kTailBytes);
    if (collecting && !collectedOverflow) {
        // The echo of the carriage return is no part of the reply.
        if (!(packetsSinceSend == 1 && currentData.size() <= 2 && OnlyLineEnd(currentData)))
            collected += currentData;
        if (collected.size() > kMaxReply) {
            collectedOverflow = true;
            collected = QByteArray();
        }
    }
    withoutPrompt = PromptSeen() ? 0 : withoutPrompt + rawLength;
}

// What arrives from now on answers this send.
void TelnetSession::MarkSent()
{
    tail.clear();
    errorSeen = false;
    packetsSinceSend = 0;
}

// The prompt loops treat an empty packet like no packet at all, and give up
// once too much output came without a prompt.
bool TelnetSession::WaitForData(int timeoutMs)
{
    return withoutPrompt <= kMaxWithoutPrompt && Wait(timeoutMs) && !current.isEmpty();
}

// Waits for a packet, then takes every packet already queued behind it; the
// last one taken is the current packet.
bool TelnetSession::Drain(int timeoutMs)
{
    if (!Wait(timeoutMs))
        return false;
    while (socket.HasQueuedPacket() && Wait(0)) { }
    return true;
}

bool TelnetSession::SendByte(char byte)
{
    MarkSent();
    return socket.Send(&byte, 1) == 1;
}

bool TelnetSession::SendBytes(const QByteArray& bytes)
{
    MarkSent();
    return bytes.isEmpty() || socket.Send(bytes.constData(), static_cast<int>(bytes.size())) == bytes.size();
}

// Waits for the next packet, `timeoutMs` at most, and adds its data to the echo.
bool TelnetSession::WaitForEcho(TypedEcho& echo, int timeoutMs)
{
    if (!Wait(std::max(timeoutMs, 0)))
        return false;
    echo.Add(currentData);
    return true;
}

// The user name: one byte per send, each followed by a wait for its echo
// (content unchecked). Typing that breaks off sends a backspace for every
// character sent; the login then fails, so no carriage return follows.
bool TelnetSession::TypeWithEchoes(const QByteArray& text, int echoTimeoutMs)
{
    for (qsizetype typed = 0; typed < text.size(); ++typed) {
        SendByte(text[typed]);
        if (!Wait(echoTimeoutMs)) {
            SendBytes(QByteArray(typed + 1, kBackspace));
            return false;
        }
    }
    return true;
}

// Type-ahead only where the prompt shows the router waits for a new line.
bool TelnetSession::TypeCommand(const QByteArray& command, bool promptSeen)
{
    if (typing == Typing::TypeAhead && promptSeen)
        return TypeAhead(command);
    return TypePerCharacter(command);
}

// One byte per send, each echo compared with the character typed. A command
// cut short must not stay in the router's line buffer: the next carriage
// return would run what was typed so far ("network policy -d 12" cut after
// its "1" deletes policy 1). So typing that breaks off erases what the echo
// shows. An echo that differs from what was typed (line noise, a router that
// mangles input) is erased the same way and the command typed once more; a
// second difference ends the session.
bool TelnetSession::TypePerCharacter(const QByteArray& command)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        TypedEcho echo;
        qsizetype sent = 0;
        const EchoOutcome outcome = TypeCharacters(command, echo, sent);
        if (outcome == EchoOutcome::Shown)
            return true;
        if (!EraseShownLine(echo, sent))
            return AbandonLine(false, CommandResult::Failed);
        if (outcome == EchoOutcome::Missing)
            return AbandonLine(true, CommandResult::Failed);
    }
    lastResult = CommandResult::EchoMismatch;
    lineUnsafe = true;
    if (connection)
        connection->Close();
    return false;
}

// Sends the command's characters one at a time; each must be echoed, as
// itself, within the time one echo may take. `sent` counts what went out.
TelnetSession::EchoOutcome TelnetSession::TypeCharacters(const QByteArray& command, TypedEcho& echo, qsizetype& sent)
{
    for (sent = 0; sent < command.size();) {
        if (!SendByte(command[sent++]))
            return EchoOutcome::Missing;
        const QByteArrayView typed(command.constData(), sent);
        // The first wait takes the whole echo time; a packet that brings only
        // what the terminal adds (a line wrap) leaves the rest of it.
        const qint64 due = Now() + timing.echoMs;
        if (!WaitForEcho(echo, timing.echoMs))
            return EchoOutcome::Missing;
        TypedEcho::Match match = echo.Compare(typed);
        while (match == TypedEcho::Match::Partial) {
            if (!WaitForEcho(echo, static_cast<int>(due - Now())))
                return EchoOutcome::Missing;
            match = echo.Compare(typed);
        }
        if (match == TypedEcho::Match::Differs)
            return EchoOutcome::Differs;
    }
    return EchoOutcome::Shown;
}

// The whole command in one write once the fresh prompt was seen; the carriage
// return may follow only when the echo, within the time one character's echo
// may take, shows exactly the command. Any other echo ends type-ahead for
// this session.
bool TelnetSession::TypeAhead(const QByteArray& command)
{
    TypedEcho echo;
    const bool sent = SendBytes(command);
    const qint64 due = Now() + timing.echoMs;
    TypedEcho::Match match = echo.Compare(command);
    while (sent && match == TypedEcho::Match::Partial && WaitForEcho(echo, static_cast<int>(due - Now())))
        match = echo.Compare(command);
    if (sent && match == TypedEcho::Match::Complete)
        return true;
    echoCheckFailed = true;
    typing = Typing::PerCharacter;
    return AbandonLine(EraseShownLine(echo, command.size()), CommandResult::EchoFailedLineErased);
}

// After a command that ended at its prompt the router's line is empty, so the
// carriage return that asks for a fresh prompt can go out in the same write
// as the command: one round trip less. The echo must then show the prompt
// and, after it, exactly the command. Whatever came before the prompt is the
// answer to the empty line (its line end and the prompt); whatever came
// after it is what the router took into the new line.
bool TelnetSession::TypeAheadBehindLineEnd(const QByteArray& command)
{
    // Output left over from the last exchange is no answer to this write.
    while (socket.HasQueuedPacket() && Wait(0)) { }
    TypedEcho echo;
    QByteArray beforePrompt;
    bool promptShown = false;
    const bool sent = SendBytes(QByteArray(1, kCarriageReturn) + command);
    qint64 due = Now() + timing.promptMs;
    TypedEcho::Match match = TypedEcho::Match::Partial;
    while (sent && match == TypedEcho::Match::Partial) {
        if (!Wait(static_cast<int>(std::max<qint64>(due - Now(), 0))))
            break;
        if (promptShown) {
            echo.Add(currentData);
        } else {
            beforePrompt += currentData;
            const qsizetype end = beforePrompt.indexOf(kPromptEnd);
            if (end < 0) {
                beforePrompt = beforePrompt.right(kPromptEnd.size() - 1);
                continue;
            }
            promptShown = true;
            echo.Add(QByteArrayView(beforePrompt).sliced(end + kPromptEnd.size()));
            beforePrompt.clear();
            due = Now() + timing.echoMs;
        }
        match = echo.Compare(command);
    }
    if (sent && match == TypedEcho::Match::Complete)
        return true;
    echoCheckFailed = true;
    typing = Typing::PerCharacter;
    return AbandonLine(EraseAfterFailedTypeAhead(echo, command.size(), promptShown),
                       CommandResult::EchoFailedLineErased);
}

// Erases a typed-ahead line whose echo failed. When the echo after the prompt
// shows none of the command, nothing proves the line empty yet: one probe
// character is typed alone, so that its erasure shows the router echoes
// erasures, and a silent backspace after it then shows the line empty.
// Without a prompt nothing is known of the line: it is never ended.
bool TelnetSession::EraseAfterFailedTypeAhead(TypedEcho& echo, qsizetype sent, bool promptShown)
{
    if (!promptShown)
        return false;
    if (echo.CountLine().typed == 0 && echo.CountLine().plain) {
        if (!SendByte('x'))
            return false;
        ++sent;
        const qint64 due = Now() + timing.echoMs;
        while (echo.CountLine().typed == 0 && WaitForEcho(echo, static_cast<int>(due - Now()))) { }
    }
    return EraseShownLine(echo, sent);
}

// Erases what the echo shows was typed: one backspace per send, each
// confirmed by its echo "\b \b" before the next. The router handles bytes in
// order, so by the echo of a backspace every late echo of the characters sent
// before it has come and is counted.
//
// True when the line is shown empty: as many of our backspaces confirmed,
// each by one erasure, as characters were sent, or, once the echo shows no
// character left, a backspace that brought no echo at all from a router that
// has echoed our erasures before (nothing was left to erase). The characters sent beyond those shown are
// erased the same way: a router may keep a character whose echo got lost.
// False on anything else: an echo showing more characters than were sent or
// other bytes than a typed line, a backspace echoed as more than one erasure,
// a backspace that is neither echoed nor known to have had nothing to erase,
// a closed connection.
bool TelnetSession::EraseShownLine(TypedEcho& echo, qsizetype sent)
{
    // Erasures the echo shows before any backspace of ours are none of ours:
    // they do not count, and the line is no longer known.
    const TypedEcho::Line before = echo.CountLine();
    if (!before.plain || before.erased > 0 || before.typed > sent)
        return false;
    qsizetype confirmed = 0; // backspaces answered by exactly one erasure
    while (confirmed < sent) {
        const qsizetype mark = echo.Shown().size();
        if (!SendByte(kBackspace))
            return false;
        const qint64 due = Now() + timing.echoMs;
        while (!echo.EndsWithErasureAfter(mark)) {
            if (!WaitForEcho(echo, static_cast<int>(due - Now()))) {
                const TypedEcho::Line line = echo.CountLine();
                // Silence is nothing at all: bytes a telnet command or an
                // escape sequence swallowed may have held the erasure.
                const bool silent = packetsSinceSend == 0 && echo.Shown().size() == mark;
                const bool empty = silent && confirmed > 0 && line.plain && line.typed <= confirmed
                    && !socket.ConnectionLost();
                // The silence was asked for: it is no sign of a router that stopped answering.
                if (empty)
                    waitTimedOut = false;
                return empty;
            }
        }
        // One backspace erases one character: an echo that shows more
        // erasures would count characters as erased that are still there.
        const TypedEcho::Line line = echo.CountLine();
        if (echo.ErasuresAfter(mark) != 1 || !line.plain || line.typed > sent)
            return false;
        ++confirmed;
    }
    return true;
}

// Ends typing that failed. A line shown erased leaves the connection usable
// (`whenErased` tells how the command ended); any other line must never see a
// carriage return, so the connection is closed and the session sends nothing
// more.
bool TelnetSession::AbandonLine(bool erased, CommandResult whenErased)
{
    if (erased) {
        lastResult = whenErased;
        return false;
    }
    lastResult = CommandResult::LineNotErased;
    lineUnsafe = true;
    if (connection)
        connection->Close();
    return false;
}

// Sends a bare carriage return and reads up to the prompt it brings. A
// missing prompt is no failure: the command is typed all the same.
bool TelnetSession::FreshPrompt()
{
    if (!EndLine(timing.promptMs))
        return false;
    while (!PromptSeen()) {
        if (!WaitForData(timing.promptMs))
            break;
    }
    return true;
}

// Sends the carriage return and waits for the first packet; one of two bytes
// or fewer that shows no prompt is its echo, so the packet after it is
// awaited too.
bool TelnetSession::EndLine(int timeoutMs)
{
    SendByte(kCarriageReturn);
    if (!Wait(timeoutMs))
        return false;
    if (current.size() <= 2 && !PromptSeen() && !Wait(timeoutMs))
        return false;
    return true;
}

// True when the data received since the last send ends with the CLI prompt.
bool TelnetSession::PromptSeen() const
{
    return tail.endsWith(kPromptEnd);
}
