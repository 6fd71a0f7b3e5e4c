#pragma once

#include "tools/routersim/SimOptions.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <deque>

class QFile;
class QTcpSocket;
class SimDelayLine;
class SimPolicyTable;

// One telnet connection to the simulated router: the negotiation, the login,
// then the CLI with the echo of every typed character. Output goes through an
// ordered queue so that delays and split replies never reorder bytes.
class SimSession : public QObject
{
    Q_OBJECT
public:
    SimSession(QTcpSocket* socket, const SimOptions& options, SimPolicyTable& table, QFile* log,
               QObject* parent = nullptr);

    // Sends the first negotiation packet (or, with --no-login, the prompt).
    // A client that is already gone ends the session at once.
    void Start();

signals:
    // Emitted once, when the client has gone.
    void finished();

private:
    enum class State { Negotiation1, Negotiation2, Negotiation3, UserName, Password, Cli };
    struct Output
    {
        int delayMs;
        QByteArray bytes;
    };

    void OnReadyRead();
    void HandlePacket(QByteArray packet);
    void HandleInput();
    void HandleNegotiation();
    void HandleUserName(char byte);
    void HandlePassword(char byte);
    void HandleCli(char byte);
    void FinishLogin();
    void AnswerLine(const QByteArray& line);
    QByteArray Respond(const QByteArray& line);
    QByteArray SystemStatus() const;
    QByteArray WithIac(QByteArray body) const;
    QByteArray WithNopInValues(QByteArray body) const;
    void QueueReply(const QByteArray& text);
    void LogCommand(const QByteArray& line);
    void SaveCommitted();

    void Queue(int delayMs, const QByteArray& bytes);
    void StartSending();
    void SendNext();
    void CloseWhenSent();
    void Finish();

    QTcpSocket* socket;
    SimDelayLine* delayLine = nullptr; // with --rtt-us: received packets wait here
    const SimOptions& options;
    SimPolicyTable& table;
    QFile* log;
    State state = State::Negotiation1;
    QByteArray input; // bytes received and not yet handled
    QByteArray userName;
    QByteArray password;
    QByteArray line;
    char lastByte = 0;
    int typedCount = 0;   // CLI characters typed since login
    int commandCount = 0; // CLI commands answered
    std::deque<Output> outbox;
    QTimer sendTimer;
    bool closeWhenSent = false;
    bool holdingOutput = false; // while a packet is handled: its answers go out together
    bool finishedSent = false;
};
