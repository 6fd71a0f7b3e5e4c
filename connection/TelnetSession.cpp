#include "connection/TelnetSession.h"

#include "connection/CTelnetSocket.h"
#include "connection/TelnetPacket.h"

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

TelnetSession::TelnetSession(CTelnetSocket& socket, const RouterTiming& timing)
    : socket(socket), timing(timing)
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
    while (!CurrentEndsWithPrompt()) {
        if (!WaitForData(timing.afterPasswordMs))
            return LoginNoCliPrompt;
    }
    return LoginOk;
}

bool TelnetSession::RunCommand(QByteArray& reply, const QByteArray& command)
{
    if (!FreshPrompt() || !TypeWithEchoes(command, timing.echoMs) || !EndLine(timing.replyMs))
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
    return true;
}

bool TelnetSession::RunCommandNoReply(const QByteArray& command)
{
    if (!FreshPrompt() || !TypeWithEchoes(command, timing.echoMs) || !EndLine(timing.noReplyMs))
        return false;
    while (!CurrentEndsWithPrompt()) {
        if (!WaitForData(timing.noReplyMs))
            return false;
    }
    return true;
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

void TelnetSession::SendByte(char byte)
{
    socket.Send(&byte, 1);
}

// One byte per send, each followed by a wait for its echo (content
// unchecked). A command cut short must not stay in the router's line buffer:
// the next carriage return would run what was typed so far ("network policy
// -d 12" cut after its "1" deletes policy 1). So typing that breaks off
// erases its characters with as many backspaces; they reach the router after
// the typed ones.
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
