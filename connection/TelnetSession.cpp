#include "connection/TelnetSession.h"

#include "connection/RouterConnection.h"
#include "connection/TelnetPacket.h"
#include "connection/TypedEcho.h"

#include <QDeadlineTimer>

#include <initializer_list>
#include <utility>

namespace {

constexpr char kCarriageReturn = 13;
constexpr char kBackspace = 8;
constexpr char kWill = char(251);
constexpr char kWont = char(252);
constexpr char kDo = char(253);
constexpr char kDont = char(254);

// Replaces the bytes at the given positions that exist in `packet`.
QByteArray Substitute(QByteArray packet, std::initializer_list<std::pair<int, char>> changes)
{
    for (const auto& [position, value] : changes) {
        if (position < packet.size())
            packet[position] = value;
    }
    return packet;
}

}  // namespace

TelnetSession::TelnetSession(RouterConnection& connection, const RouterTiming& timing)
    : socket(connection), connection(&connection), timing(timing)
{
}

TelnetSession::TelnetSession(PacketChannel& channel, const RouterTiming& timing)
    : socket(channel), timing(timing)
{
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
    case 1:
        return Substitute(packet, {{1, kWont}, {4, kWont}, {7, kWont}, {10, kWont}});
    case 2:
        return Substitute(packet, {{1, kDo}, {4, kWill}, {7, kWont}, {10, kDont}, {13, kWont}});
    case 3:
        return Substitute(packet.left(3), {{1, kWont}});
    default:
        return {};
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
    for (int round = 1; round <= 3; ++round) {
        if (!Drain(loginTimeoutMs))
            return LoginTimeout;
        const QByteArray answer = NegotiationAnswer(round, current);
        socket.Send(answer.constData(), static_cast<int>(answer.size()));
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
    // prompt ends the wait at once. Only the end of the text is kept, enough
    // for a prompt split across packets.
    QByteArray textEnd;
    while (!CurrentEndsWithPrompt()) {
        textEnd = (textEnd + current).right(16);
        if (EndsWithLoginPrompt(textEnd))
            return LoginRefused;
        if (!WaitForData(timing.afterPasswordMs))
            return LoginNoCliPrompt;
    }
    return LoginOk;
}

bool TelnetSession::RunCommand(QByteArray& reply, const QByteArray& command)
{
    if (!StartCommand() || !FreshPrompt() || !TypeCommand(command, CurrentEndsWithPrompt())
        || !EndLine(timing.replyMs))
        return false;

    // Collected whole, also past the limit, so that the next command starts
    // after this reply's prompt; a reply over the limit fails the command.
    QByteArray collected = current;
    while (!CurrentEndsWithPrompt()) {
        if (!WaitForData(timing.replyMs))
            return false;
        if (collected.size() <= kMaxReply)
            collected += current;
    }
    if (collected.size() > kMaxReply)
        return false;

    collected += "\n\r";
    const qsizetype zero = collected.indexOf('\0');
    reply = zero < 0 ? std::move(collected) : collected.left(zero);
    lastResult = CommandResult::Ok;
    return true;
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

// Only the end of the output is kept between packets, enough for the error
// text split across two of them.
bool TelnetSession::AwaitPromptAfterChange(const QByteArray& command, bool* refused)
{
    static const QByteArray kErrorText = QByteArrayLiteral("Error:");
    if (!StartCommand() || !FreshPrompt() || !TypeCommand(command, CurrentEndsWithPrompt())
        || !EndLine(timing.noReplyMs))
        return false;
    QByteArray tail;
    const auto scan = [&] {
        if (!refused || *refused)
            return;
        tail += current;
        *refused = tail.contains(kErrorText);
        tail = tail.right(kErrorText.size() - 1);
    };
    scan();
    while (!CurrentEndsWithPrompt()) {
        if (!WaitForData(timing.noReplyMs))
            return false;
        scan();
    }
    lastResult = CommandResult::Ok;
    return true;
}

// A command counts as failed until it ends well. After a line that could
// not be shown erased, nothing more is sent on this connection.
bool TelnetSession::StartCommand()
{
    lastResult = lineUnsafe ? CommandResult::LineNotErased : CommandResult::Failed;
    return !lineUnsafe;
}

bool TelnetSession::Wait(int timeoutMs)
{
    // Two buffers take turns, so that a steady exchange allocates nothing;
    // `current` keeps the last packet when nothing comes.
    int length = 0;
    incoming.resize(TelnetPacket::kMaxLength);
    if (!socket.WaitForPacket(incoming.data(), length, timeoutMs))
        return false;
    incoming.truncate(length);
    current.swap(incoming);
    withoutPrompt = CurrentEndsWithPrompt() ? 0 : withoutPrompt + length;
    return true;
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
    while (socket.HasQueuedPacket() && Wait(0)) {
    }
    return true;
}

bool TelnetSession::SendByte(char byte)
{
    return socket.Send(&byte, 1) == 1;
}

// Waits until `deadline` for the next packet and adds it to the echo.
bool TelnetSession::WaitForEcho(TypedEcho& echo, const QDeadlineTimer& deadline)
{
    if (!Wait(static_cast<int>(deadline.remainingTime())))
        return false;
    echo.Add(current);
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
            const QByteArray erase(typed + 1, kBackspace);
            socket.Send(erase.constData(), static_cast<int>(erase.size()));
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

// One byte per send, each followed by a wait for its echo (content
// unchecked). A command cut short must not stay in the router's line buffer:
// the next carriage return would run what was typed so far ("network policy
// -d 12" cut after its "1" deletes policy 1). So typing that breaks off
// erases what the echo shows.
bool TelnetSession::TypePerCharacter(const QByteArray& command)
{
    TypedEcho echo;
    for (qsizetype typed = 0; typed < command.size(); ++typed) {
        if (!SendByte(command[typed]) || !Wait(timing.echoMs))
            return AbandonLine(EraseShownLine(echo, typed + 1), CommandResult::Failed);
        echo.Add(current);
    }
    return true;
}

// The whole command in one write; the carriage return may follow only when
// the echo, within the time one character's echo may take, shows exactly the
// command. Any other echo ends type-ahead for this session.
bool TelnetSession::TypeAhead(const QByteArray& command)
{
    TypedEcho echo;
    const bool sent
        = command.isEmpty() || socket.Send(command.constData(), static_cast<int>(command.size())) == command.size();
    const QDeadlineTimer deadline(timing.echoMs);
    TypedEcho::Match match = echo.Compare(command);
    while (sent && match == TypedEcho::Match::Partial && WaitForEcho(echo, deadline))
        match = echo.Compare(command);
    if (sent && match == TypedEcho::Match::Complete)
        return true;
    echoCheckFailed = true;
    typing = Typing::PerCharacter;
    return AbandonLine(EraseShownLine(echo, command.size()), CommandResult::EchoFailedLineErased);
}

// Erases what the echo shows was typed: one backspace per send, each
// confirmed by its echo "\b \b" before the next. The router handles bytes in
// order, so by the echo of a backspace every late echo of the characters sent
// before it has come and is counted.
//
// True when the line is shown empty: as many erasures confirmed as characters
// were sent, or, once the echo shows no character left, a backspace that
// brought no echo at all from a router that has echoed its erasures before
// (nothing was left to erase). The characters sent beyond those shown are
// erased the same way: a router may keep a character whose echo got lost.
// False on anything else: an echo showing more characters than were sent or
// other bytes than a typed line, a backspace that is neither echoed nor
// known to have had nothing to erase, a closed connection.
bool TelnetSession::EraseShownLine(TypedEcho& echo, qsizetype sent)
{
    for (;;) {
        const TypedEcho::Line line = echo.CountLine();
        if (!line.plain || line.typed > sent)
            return false;
        if (line.erased >= sent)
            return true;
        const qsizetype mark = echo.Shown().size();
        if (!SendByte(kBackspace))
            return false;
        const QDeadlineTimer deadline(timing.echoMs);
        while (!echo.EndsWithErasureAfter(mark)) {
            if (!WaitForEcho(echo, deadline)) {
                const bool silent = echo.Shown().size() == mark;
                return silent && line.erased > 0 && line.typed <= line.erased && !socket.ConnectionLost();
            }
        }
    }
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
    while (!CurrentEndsWithPrompt()) {
        if (!WaitForData(timing.promptMs))
            break;
    }
    return true;
}

// Sends the carriage return; a first packet of two bytes or fewer is its
// echo, so the packet after it is taken instead.
bool TelnetSession::EndLine(int timeoutMs)
{
    SendByte(kCarriageReturn);
    if (!Wait(timeoutMs))
        return false;
    if (current.size() <= 2 && !Wait(timeoutMs))
        return false;
    return true;
}

bool TelnetSession::CurrentEndsWithPrompt() const
{
    return EndsWithPrompt(current.constData(), static_cast<int>(current.size()));
}
