#pragma once

#include "connection/RouterConnection.h"
#include "connection/TelnetPacket.h"

#include <QAbstractSocket>
#include <QBasicTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

class QTcpSocket;

// The one TCP connection to the router's CLI. Every read becomes one or more
// packets of at most 4000 bytes, queued in arrival order. The waits block in a
// local event loop (never spin) until data, the time-out or a closed
// connection; the GUI keeps painting meanwhile.
class CTelnetSocket : public QObject, public RouterConnection
{
    Q_OBJECT
public:
    explicit CTelnetSocket(QObject* parent = nullptr);
    ~CTelnetSocket() override;

    // Unread data beyond this is a failed read: the queue is dropped, the
    // connection closed and reported lost. A peer that sends faster than the
    // program reads cannot exhaust the memory.
    static constexpr qint64 kMaxQueuedBytes = 4LL << 20;

    // Port 23, or BRISEL_TELNET_PORT when that is set to a valid port.
    static quint16 TelnetPort();

    // Creates the system socket; false on failure.
    bool Create() override;
    // Connects to a dotted address or host name; false on failure or after
    // `timeoutMs` (20 s by default).
    bool ConnectTo(const QString& host, quint16 port, int timeoutMs = 20000) override;
    // Sends `count` bytes and flushes them onto the wire; returns bytes sent or -1.
    qint64 Send(const char* data, int count) override;
    // Copies the oldest packet into `buffer` (>= 4000 bytes). False with
    // outLength 0 when none came within `timeoutMs`, or at once when the
    // connection is gone. A queued packet is returned at once, whatever the
    // time-out; one that arrives as the time runs out is still returned.
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override;
    // Lets `ms` pass while events are processed (returns early only if the
    // connection is gone).
    void PauseWithMessages(int ms) override;
    // Closes the connection; does not count as losing it.
    void Close() override;

    // True once the peer closed the connection or it failed.
    bool ConnectionLost() const override { return lost; }
    bool HasQueuedPacket() const override { return dataPending != 0; }
    int QueuedPacketCount() const { return static_cast<int>(packetQueue.size()); }
    qint64 QueuedBytes() const { return queuedBytes; }
    // True once unread data went past kMaxQueuedBytes (the connection is then lost).
    bool Overflowed() const { return overflowed; }
    // 1 exactly while a packet is queued.
    int dataPending = 0;

protected:
    void timerEvent(QTimerEvent* event) override;

signals:
    // Emitted once when the peer closes the connection or it fails.
    void connectionLost();

private:
    using Clock = std::chrono::steady_clock;

    struct ActiveLoop
    {
        Clock::time_point deadline;
        bool timedOut;
    };

    void OnReadyRead();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);
    void RunNestedLoop(int timeoutMs, bool endsOnData);
    void ArmWaitTimer(Clock::time_point deadline);
    void EndDueLoops();
    void QueueAvailableBytes();
    void RecyclePacket(std::unique_ptr<TelnetPacket> packet);
    void MarkLost();
    void Overflow();

    QTcpSocket* socket = nullptr;
    std::deque<std::unique_ptr<TelnetPacket>> packetQueue;
    std::unique_ptr<TelnetPacket> sparePacket; // the next read goes here
    std::vector<ActiveLoop*> activeLoops;
    // One timer serves every active wait; it is due at `waitTimerDue`, no
    // later than the earliest deadline among them.
    QBasicTimer waitTimer;
    Clock::time_point waitTimerDue;
    bool connected = false;
    bool closing = false;
    bool lost = false;
    bool overflowed = false;
    qint64 queuedBytes = 0;
};
