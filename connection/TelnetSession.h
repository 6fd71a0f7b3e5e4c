#pragma once

#include "connection/RouterTiming.h"
#include "connection/TelnetDataFilter.h"

#include <QByteArray>

#include <functional>

class PacketChannel;
class RouterConnection;
class TypedEcho;

// The conversation with the router's CLI over a connected CTelnetSocket: the
// fixed telnet negotiation and login, then one command at a time, confirmed
// by the next "> " prompt.
//
// Commands are typed one character per send, each echo compared with the
// character typed, the way the router is known to accept. With type-ahead on,
// a command goes out in one write behind the carriage return that asks for a
// fresh prompt, and its own carriage return follows only when the echo shows
// the prompt and then exactly the command. No command ever reaches its
// carriage return half-typed or garbled: a line whose echo failed is erased
// one checked backspace at a time, and a line that cannot be shown empty is
// never ended; the connection is closed instead.
//
// Telnet commands are taken out of everything received before it is read.
// The prompt, the router's "Error:" text and the login prompt are looked for
// in the data received since the last send, so that any packet split finds
// them. Every command has an overall deadline besides the wait for each
// packet, and a bounded amount of output without a prompt.
class TelnetSession
{
public:
    // LoginRefused: the router asked for the login again after the password.
    enum LoginResult { LoginOk = 0, LoginNoPrompt = 1, LoginTimeout = 2, LoginNoCliPrompt = 4, LoginRefused = 5 };
    enum class Typing { PerCharacter, TypeAhead };
    // How the last command ended.
    enum class CommandResult {
        Ok,
        // A wait failed; nothing typed was left on the router's line. The
        // connection may still be used.
        Failed,
        // The echo of a typed-ahead command differed from it or came late;
        // the line was erased. The session now types per character: the same
        // connection may run the command again.
        EchoFailedLineErased,
        // Typed characters could not be shown erased. Nothing was ended with a
        // carriage return, the connection is closed and the session refuses
        // every further command: reconnect, and type per character.
        LineNotErased,
        // Per-character typing: the echo differed from the character typed,
        // the line was erased and typed once more, and differed again.
        // Nothing was ended with a carriage return; the connection is closed
        // and the session refuses every further command, as after a lost
        // connection (later commands report LineNotErased).
        EchoMismatch,
    };
    static constexpr int kMaxReply = 1 << 20; // a longer reply fails the command
    // Output without a prompt beyond this ends every wait for the prompt: a
    // peer that never stops sending must not hold a job forever.
    static constexpr qint64 kMaxWithoutPrompt = 16LL * kMaxReply;
    // Milliseconds of a monotonic clock; the overall deadlines are read from it.
    using Clock = std::function<qint64()>;

    // The time-outs and the pause after the user name come from `timing`.
    // Over a RouterConnection, a line that cannot be shown erased closes it.
    explicit TelnetSession(RouterConnection& connection, const RouterTiming& timing = RouterTiming());
    explicit TelnetSession(PacketChannel& channel, const RouterTiming& timing = RouterTiming());

    // 0, 1, 2, 4 or 5 (LoginResult). User name and password are typed whole,
    // whatever their length.
    int Login(const QByteArray& password, const QByteArray& userName, int loginTimeoutMs);
    // Types `command`, collects the reply up to the next prompt and appends "\n\r".
    // The reply is cut at its first zero byte. False (reply untouched) when a
    // wait fails or the reply exceeds kMaxReply.
    bool RunCommand(QByteArray& reply, const QByteArray& command);
    // Types `command` and waits for the next prompt; the reply is discarded.
    bool RunCommandNoReply(const QByteArray& command);
    // RunCommandNoReply for a change: waits as long, and sets `refused` when
    // the reply carries the router's "Error:" text.
    bool RunChangeCommand(const QByteArray& command, bool& refused);

    // Per character unless set; an echo check that fails sets it back.
    void SetTyping(Typing mode) { typing = mode; }
    Typing CurrentTyping() const { return typing; }
    // True once a typed-ahead command's echo check failed on this session:
    // the router should be typed to per character from then on.
    bool EchoCheckFailed() const { return echoCheckFailed; }
    CommandResult LastResult() const { return lastResult; }
    // True when the last command failed because time ran out: its overall
    // deadline passed, or a wait brought nothing and nothing came after it.
    // A job can end here rather than wait again for every command left.
    bool RouterNotAnswering() const;
    // True once the session refuses every further command (LineNotErased,
    // EchoMismatch): nothing more is sent on this connection.
    bool Ended() const { return lineUnsafe; }
    // Replaces the clock of the overall deadlines (tests inject one).
    void SetClock(Clock clock);

    // True when the packet ends with the CLI prompt "> ".
    static bool EndsWithPrompt(const char* data, int length);
    // The bytes that answer the router's negotiation packet of `round` (1..3).
    static QByteArray NegotiationAnswer(int round, const QByteArray& packet);
    // True when `text` ends with a login prompt: "login:", perhaps followed by
    // blanks. A banner line such as "Last login: ..." has more text after it.
    static bool EndsWithLoginPrompt(const QByteArray& text);
    // Case-sensitive search of `text` in the packet read as text (up to its
    // length or an earlier zero byte).
    static bool PacketContains(const QByteArray& packet, const char* text);

private:
    enum class EchoOutcome { Shown, Missing, Differs };

    bool Wait(int timeoutMs);
    void Receive(int rawLength);
    void MarkSent();
    qint64 Now() const;
    void StartDeadline();
    bool WaitForData(int timeoutMs);
    bool Drain(int timeoutMs);
    bool WaitForEcho(TypedEcho& echo, int timeoutMs);
    bool SendByte(char byte);
    bool SendBytes(const QByteArray& bytes);
    bool TypeWithEchoes(const QByteArray& text, int echoTimeoutMs);
    bool TypeCommand(const QByteArray& command, bool promptSeen);
    bool TypePerCharacter(const QByteArray& command);
    EchoOutcome TypeCharacters(const QByteArray& command, TypedEcho& echo, qsizetype& sent);
    bool TypeAhead(const QByteArray& command);
    bool TypeAheadBehindLineEnd(const QByteArray& command);
    bool EraseAfterFailedTypeAhead(TypedEcho& echo, qsizetype sent, bool promptShown);
    bool EraseShownLine(TypedEcho& echo, qsizetype sent);
    bool AbandonLine(bool erased, CommandResult whenErased);
    bool StartCommand();
    bool Finish(bool ok);
    bool PrepareLine(const QByteArray& command);
    bool FreshPrompt();
    bool EndLine(int timeoutMs);
    bool PromptSeen() const;
    bool AwaitPromptAfterChange(const QByteArray& command, bool* refused);

    PacketChannel& socket;
    RouterConnection* connection = nullptr; // closed when a line cannot be shown erased
    const RouterTiming timing;
    Typing typing = Typing::PerCharacter;
    bool echoCheckFailed = false;
    bool lineUnsafe = false; // set once the connection is closed with typed characters on the line
    CommandResult lastResult = CommandResult::Ok;
    Clock clock;
    qint64 deadline = -1;        // the running command's overall deadline on `clock`, -1 for none
    bool deadlinePassed = false; // the running or last command ran out of its overall time
    bool waitTimedOut = false;   // the last wait brought nothing, and nothing came since
    bool atPrompt = false;       // the last exchange ended at the prompt, nothing sent since
    TelnetDataFilter filter;
    QByteArray current;     // the packet received last, as it came (telnet commands included)
    QByteArray currentData; // its data: telnet commands removed
    QByteArray incoming;    // the next packet is read into this, then swapped with `current`
    // Data received since the last send: the end of it, or with `collecting`
    // the whole of it up to kMaxReply (the first packet left out when it holds
    // only the echo of the carriage return).
    QByteArray tail;
    QByteArray collected;
    bool collecting = false;
    bool collectedOverflow = false;
    bool errorSeen = false; // the router's "Error:" text came since the last send
    int packetsSinceSend = 0;
    qint64 withoutPrompt = 0; // bytes received since the data last ended with the prompt
};
