#include "connection/CTelnetSocket.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cstring>

CTelnetSocket::CTelnetSocket(QObject* parent)
    : QObject(parent)
{
}

CTelnetSocket::~CTelnetSocket()
{
    Close();
}

quint16 CTelnetSocket::TelnetPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("BRISEL_TELNET_PORT", &ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : quint16(23);
}

bool CTelnetSocket::Create()
{
    if (socket)
        return true;
    socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::readyRead, this, &CTelnetSocket::OnReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &CTelnetSocket::OnDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &CTelnetSocket::OnError);
    return true;
}

bool CTelnetSocket::ConnectTo(const QString& host, quint16 port, int timeoutMs)
{
    if (!socket || socket->state() != QAbstractSocket::UnconnectedState)
        return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A dotted address is used as is; anything else is resolved as a host
    // name, and QTcpSocket tries its addresses in the resolver's order.
    const QHostAddress address(host);
    if (!address.isNull())
        socket->connectToHost(address, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    else
        socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        timer.start(std::max(timeoutMs, 0));
        loop.exec();
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        return false;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connected = true;
    return true;
}

qint64 CTelnetSocket::Send(const char* data, int count)
{
    if (!connected || lost || count < 0)
        return -1;
    const qint64 written = socket->write(data, count);
    // Whatever the system did not take at once is buffered by the socket;
    // the byte must be on the wire before the caller waits for its echo.
    socket->flush();
    return written;
}

bool CTelnetSocket::WaitForPacket(char* buffer, int& outLength, int timeoutMs)
{
    outLength = 0;
    if (packetQueue.empty() && !lost) {
        // Data already in the system socket makes the loop's first pass
        // return at once, so it is not read here first.
        RunNestedLoop(timeoutMs, true);
        if (packetQueue.empty())
            QueueAvailableBytes();
    }
    // Checked again after the loop: a packet that came as time ran out still
    // counts, and a packet queued by a nested wait's loop is taken here too.
    if (packetQueue.empty())
        return false;
    std::unique_ptr<TelnetPacket> head = std::move(packetQueue.front());
    packetQueue.pop_front();
    queuedBytes -= head->length;
    dataPending = packetQueue.empty() ? 0 : 1;
    outLength = head->length;
    std::memcpy(buffer, head->data, static_cast<size_t>(head->length));
    RecyclePacket(std::move(head));
    return true;
}

void CTelnetSocket::PauseWithMessages(int ms)
{
    if (lost)
        return;
    RunNestedLoop(ms, false);
}

void CTelnetSocket::Close()
{
    if (!socket)
        return;
    closing = true;
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->close();
    connected = false;
}

void CTelnetSocket::OnReadyRead()
{
    // Only queue here: Qt does not emit readyRead again while this slot runs,
    // so waiting in it would stall the connection.
    QueueAvailableBytes();
}

void CTelnetSocket::OnDisconnected()
{
    QueueAvailableBytes();
    MarkLost();
}

void CTelnetSocket::OnError(QAbstractSocket::SocketError)
{
    // Errors while connecting are ConnectTo's to report; only a connection
    // that was up can be lost.
    if (connected)
        MarkLost();
}

void CTelnetSocket::RunNestedLoop(int timeoutMs, bool endsOnData)
{
    // Loops can nest (a wait inside an event handler that runs during another
    // wait), so each keeps its own deadline and checks its own end after
    // every pass. Each pass sleeps in the event dispatcher until at least one
    // event came (data, the timer, a repaint); no pass spins.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return; // no event loop to sleep in: nothing can arrive
    ActiveLoop self{Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)), false};
    activeLoops.push_back(&self);
    ArmWaitTimer(self.deadline);
    while (!self.timedOut && !lost && !(endsOnData && !packetQueue.empty()))
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    activeLoops.pop_back();
}

void CTelnetSocket::ArmWaitTimer(Clock::time_point deadline)
{
    // The timer is left running when a wait ends early: registering a timer
    // for every typed character would cost more than the character's round
    // trip. It is restarted only when it would fire too late for this wait.
    if (waitTimer.isActive() && waitTimerDue <= deadline)
        return;
    const auto now = Clock::now();
    const auto remaining = std::max(deadline - now, Clock::duration::zero());
    const auto interval = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    waitTimer.start(static_cast<int>(std::min<std::chrono::milliseconds::rep>(interval.count(), INT_MAX)),
                    Qt::PreciseTimer, this);
    waitTimerDue = now + interval;
}

void CTelnetSocket::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != waitTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    waitTimer.stop();
    EndDueLoops();
}

void CTelnetSocket::EndDueLoops()
{
    // Ends every wait whose deadline has come, and sets the timer again for
    // the earliest one still running. With no wait left, the timer stays off.
    const auto now = Clock::now();
    Clock::time_point earliest = Clock::time_point::max();
    for (ActiveLoop* active : activeLoops) {
        if (active->timedOut)
            continue;
        if (active->deadline <= now)
            active->timedOut = true;
        else
            earliest = std::min(earliest, active->deadline);
    }
    if (earliest != Clock::time_point::max())
        ArmWaitTimer(earliest);
}

void CTelnetSocket::QueueAvailableBytes()
{
    // The socket is unbuffered (no extra copy, no notifier churn per byte):
    // each read goes to the system socket and may bring up to a whole packet;
    // the rest stays for the next read, in order. Reading is also what
    // notices the peer's close: the read fails and the socket falls back to
    // the unconnected state without a signal.
    while (socket && socket->state() == QAbstractSocket::ConnectedState) {
        if (queuedBytes >= kMaxQueuedBytes) {
            Overflow();
            return;
        }
        if (!sparePacket)
            sparePacket = std::make_unique_for_overwrite<TelnetPacket>();
        const qint64 got = socket->read(sparePacket->data, TelnetPacket::kMaxLength);
        if (got <= 0)
            break;
        sparePacket->length = static_cast<int32_t>(got);
        packetQueue.push_back(std::move(sparePacket));
        queuedBytes += got;
        dataPending = 1;
        // A short read emptied the system socket; more data, or the peer's
        // close, notifies again.
        if (got < TelnetPacket::kMaxLength)
            break;
    }
    if (connected && socket && socket->state() == QAbstractSocket::UnconnectedState)
        MarkLost();
}

void CTelnetSocket::RecyclePacket(std::unique_ptr<TelnetPacket> packet)
{
    // A taken packet becomes the next read's buffer, so that a steady
    // exchange allocates nothing.
    if (!sparePacket)
        sparePacket = std::move(packet);
}

void CTelnetSocket::Overflow()
{
    // What is queued can no longer be read in order with what follows: it is
    // dropped, and the connection with it.
    overflowed = true;
    packetQueue.clear();
    queuedBytes = 0;
    dataPending = 0;
    socket->abort();
    connected = false;
    if (!closing && !lost) {
        lost = true;
        emit connectionLost();
    }
}

void CTelnetSocket::MarkLost()
{
    if (lost || closing)
        return;
    lost = true;
    emit connectionLost();
}
