#pragma once

#include "connection/RouterTiming.h"

#include <QByteArray>

class CTelnetSocket;
class PacketChannel;

// The conversation with the router's CLI over a connected CTelnetSocket: the
// fixed telnet negotiation and login, then one command at a time, typed one
// character per send and confirmed by the next "> " prompt.
class TelnetSession
{
public:
    enum LoginResult { LoginOk = 0, LoginNoPrompt = 1, LoginTimeout = 2, LoginNoCliPrompt = 4 };
    static constexpr int kMaxReply = 1 << 20;  // a longer reply fails the command
    // Output without a prompt beyond this ends every wait for the prompt: a
    // peer that never stops sending must not hold a job forever.
    static constexpr qint64 kMaxWithoutPrompt = 16LL * kMaxReply;

    // The time-outs and the pause after the user name come from `timing`.
    explicit TelnetSession(CTelnetSocket& socket, const RouterTiming& timing = RouterTiming());
    explicit TelnetSession(PacketChannel& channel, const RouterTiming& timing = RouterTiming());

    // 0, 1, 2 or 4 (LoginResult). User name and password are typed whole,
    // whatever their length.
    int Login(const QByteArray& password, const QByteArray& userName, int loginTimeoutMs);
    // Types `command`, collects the reply up to the next prompt and appends "\n\r".
    // The reply is cut at its first zero byte. False (reply untouched) when a
    // wait fails or the reply exceeds kMaxReply.
    bool RunCommand(QByteArray& reply, const QByteArray& command);
    // Types `command` and waits for the next prompt; the reply is discarded.
    bool RunCommandNoReply(const QByteArray& command);

    // True when the packet ends with the CLI prompt "> ".
    static bool EndsWithPrompt(const char* data, int length);
    // The bytes that answer the router's negotiation packet of `round` (1..3).
    static QByteArray NegotiationAnswer(int round, const QByteArray& packet);
    // Case-sensitive search of `text` in the packet read as text (up to its
    // length or an earlier zero byte).
    static bool PacketContains(const QByteArray& packet, const char* text);

private:
    bool Wait(int timeoutMs);
    bool WaitForData(int timeoutMs);
    bool Drain(int timeoutMs);
    void SendByte(char byte);
    bool TypeWithEchoes(const QByteArray& text, int echoTimeoutMs);
    bool FreshPrompt();
    bool EndLine(int timeoutMs);
    bool CurrentEndsWithPrompt() const;

    PacketChannel& socket;
    const RouterTiming timing;
    QByteArray current;  // the packet received last
    QByteArray incoming;  // the next packet is read into this, then swapped with `current`
    qint64 withoutPrompt = 0;  // bytes received since the last packet that ended with the prompt
};
