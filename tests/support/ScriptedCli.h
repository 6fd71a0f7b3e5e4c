#pragma once

#include "connection/RouterConnection.h"
#include "model/PolicyRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The router's side of the telnet CLI for tests, behind the interface the
// session and the jobs talk through: no socket and no clock. Nothing blocks:
// a wait with nothing queued times out at once, and time-outs and pauses only
// move a fake clock. Everything the program does is recorded. Each later
// connection to it negotiates and logs in again.
//
// By default it plays the router: the three negotiation packets, the login
// (user "korvex", password "r5500"), then a line editor that echoes what is
// typed, erases a character on backspace and answers each line from
// `replies`, followed by the prompt "R5500> ". It starts with the simulator's
// sample table (policies 1, 2 and 5). Faults are set before the exchange.
//
// For exchanges no router would produce it plays a script instead (the
// second constructor), and Queue* put packets, gaps, time-outs and the
// peer's close straight into what the program reads.
class ScriptedCli : public RouterConnection
{
public:
    using Packets = QList<QByteArray>;
    static constexpr int kNever = -1;
    static const QByteArray kPrompt;

    // Plays the router, with the sample table.
    ScriptedCli();
    // Plays a script: `initial` is queued from the start, and the n-th send
    // queues the n-th entry of `answers` (nothing once they are used up).
    ScriptedCli(const Packets& initial, const QList<Packets>& answers);

    // A connection a job can own that talks to this router: what the runner's
    // connection factory hands out. Destroying it closes the connection, as
    // the socket's destructor does.
    std::unique_ptr<RouterConnection> Connection();

    // RouterConnection.
    bool Create() override;
    bool ConnectTo(const QString& host, quint16 port, int timeoutMs) override;
    void Close() override;
    qint64 Send(const char* data, int count) override;
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override;
    void PauseWithMessages(int ms) override;
    bool HasQueuedPacket() const override;
    bool ConnectionLost() const override;

    // The router's table: "network policy -used" lists the indices, and
    // "network policy -s <index>" shows each policy, as the simulator does.
    void ServeTable(const std::vector<PolicyRecord>& table);
    // The same for the table the router shows once a commit has run.
    void ServeTableAfterCommit(const std::vector<PolicyRecord>& table);

    // Commit faults, set before the exchange.
    static const QByteArray kCommitRefusal;       // "Error: commit failed\r\n"
    static const QByteArray kSilentCommitFailure; // "% Flash write failed\r\n"
    // The commit is answered with `reply`, an "Error:" line, and the router
    // keeps nothing: the replies set for after the commit never take effect.
    void RefuseCommit(const QByteArray& reply = kCommitRefusal);
    // The commit is answered with `reply` (no "Error:"; empty: only the
    // prompt) and fails: the replies for after the commit show the changes
    // for the rest of this connection, as a router does with changes it has
    // not saved, and the next connection finds the replies of before the
    // commit again.
    void FailCommitSilently(const QByteArray& reply = kSilentCommitFailure);

    void Queue(const QByteArray& packet);
    // A gap: the next packet is not there yet but comes within the wait, so
    // HasQueuedPacket says no and the next wait goes on past it.
    void QueueGap();
    // The wait that reaches it times out.
    void QueueTimeout();
    // The peer closes the connection once everything queued before is read.
    void QueueClose();
    // True once the program has read everything queued.
    bool AllRead() const { return input.empty() && !streaming; }
    // What the line editor holds now: typed and not yet run or erased.
    const QByteArray& UnfinishedLine() const { return line; }

    // Turns the echo of what one send typed on the command line into the
    // packets the router sends back; a carriage return ends one echo.
    // `typedBefore` counts the line characters typed since the login before
    // the echo's first one. By default the echo comes back as one packet.
    using EchoPolicy = std::function<Packets(const QByteArray& echo, int typedBefore)>;
    // Loses the echo of the n-th (1-based) typed line character.
    static EchoPolicy LoseEchoOf(int typed);

    // The router's part, set before the exchange starts.
    QMap<QByteArray, QByteArray> replies; // reply text by command; empty when not listed
    // Replies that take the place of those in `replies` once a
    // "network policy -commit" has run: the router after the apply.
    QMap<QByteArray, QByteArray> repliesAfterCommit;
    QByteArray user = "korvex";
    QByteArray password = "r5500";
    EchoPolicy echo;
    bool createFails = false;
    bool refuseConnection = false;
    bool refuseLogin = false;
    int closeAfterCommands = kNever;    // closes once this many are answered (0: after the login)
    int noPromptAfterCommands = kNever; // later commands get no prompt after their reply
    int streamAfterLines = kNever;      // once this many lines ran (0: after the password), the
                                        // router sends without end and never a prompt again
    // Line editor faults, for typing ahead and erasing.
    bool dropTypeAhead = false;   // of a send of several line bytes only the first is taken
    bool ignoreBackspace = false; // backspaces neither erase nor echo
    int echoLateFrom = kNever;    // the echo of the n-th typed line character (1-based) and of
                                  // the later ones in its send comes only with the next send
    int closeAfterTyped = kNever; // the peer closes once this many line characters came; the
                                  // echo before the n-th one is still read

    // What the program did.
    QByteArrayList sends;    // each send's bytes, in order
    QByteArray sent;         // every byte sent
    QList<QByteArray> lines; // every CLI line run, the empty ones too
    QStringList commands;    // the lines that were commands, as the simulator logs them
    QList<int> waits;        // each wait's time-out
    QList<int> pauses;       // each pause that ran (none once the connection is lost)
    qint64 clockMs = 0;      // what the waits that timed out and the pauses would have taken
    qint64 streamed = 0;     // bytes of the endless output handed out
    int connections = 0;     // connections opened
    bool closed = false;     // Close was called
    QString host;
    quint16 port = 0;
    QStringList misuses; // calls no real connection would take

private:
    enum class State { Negotiation1, Negotiation2, Negotiation3, UserName, Password, Cli, Script };
    struct Entry
    {
        enum Kind { Packet, Gap, Timeout, Close } kind;
        QByteArray bytes;
    };

    void ReceiveAsRouter(const QByteArray& data);
    void ReceiveLineByte(char byte);
    void FlushEcho();
    void CheckLogin();
    void RunLine();
    void StartOver();

    State state = State::Negotiation1;
    QList<Packets> answers;
    std::deque<Entry> input; // what the program reads next
    QByteArray typedUser;
    QByteArray typedPassword;
    QByteArray line;
    QByteArray echoed;       // the echo of this send so far
    QByteArray heldEcho;     // late echo, queued at the next send
    int typedBeforeEcho = 0; // line characters typed before `echoed`
    char lastByte = 0;
    int typed = 0;
    int commandCount = 0;
    bool streaming = false;
    enum class CommitFault { None, Refused, Silent } commitFault = CommitFault::None;
    std::optional<QMap<QByteArray, QByteArray>> repliesForNextConnection; // after a silent failure
};
