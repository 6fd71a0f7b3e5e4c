#pragma once

#include <QByteArray>

class CTelnetSocket;

// The conversation with the router's CLI over a connected CTelnetSocket: the
// fixed telnet negotiation and login, then one command at a time, typed one
// character per send and confirmed by the next "> " prompt.
class TelnetSession
{
public:
    enum LoginResult { LoginOk = 0, LoginNoPrompt = 1, LoginTimeout = 2, LoginNoCliPrompt = 4 };
    static constexpr int kMaxReply = 1 << 20;  // a longer reply fails the command

    explicit TelnetSession(CTelnetSocket& socket);

    // 0, 1, 2 or 4 (LoginResult).
    int Login(const QByteArray& password, const QByteArray& userName, int loginTimeoutMs);
    // Types `command`, collects the reply up to the next prompt and appends "\n\r".
    bool RunCommand(QByteArray& reply, const QByteArray& command);
    // Types `command` and waits for the next prompt; the reply is discarded.
    bool RunCommandNoReply(const QByteArray& command);

    // True when the packet ends with the CLI prompt "> ".
    static bool EndsWithPrompt(const char* data, int length);

private:
    CTelnetSocket& socket;
};
