#include "connection/CTelnetSocket.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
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
    const TelnetPacket& head = *packetQueue.front();
    outLength = head.length;
    std::memcpy(buffer, head.data, static_cast<size_t>(head.length));
    packetQueue.pop_front();
    dataPending = packetQueue.empty() ? 0 : 1;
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
    // wait), so each has its own timer and checks its own end after every
    // pass. Each pass sleeps in the event dispatcher until at least one event
    // came (data, the timer, a repaint); no pass spins.
    ActiveLoop self{startTimer(std::max(timeoutMs, 0), Qt::PreciseTimer), false};
    activeLoops.push_back(&self);
    QEventLoop loop;
    while (!self.timedOut && !lost && !(endsOnData && !packetQueue.empty()))
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    activeLoops.pop_back();
    killTimer(self.timerId);
}

void CTelnetSocket::timerEvent(QTimerEvent* event)
{
    for (ActiveLoop* active : activeLoops) {
        if (active->timerId == event->timerId())
            active->timedOut = true;
    }
}

void CTelnetSocket::QueueAvailableBytes()
{
    // The socket is unbuffered (no extra copy, no notifier churn per byte):
    // each read goes to the system socket and may bring up to a whole packet;
    // the rest stays for the next read, in order. Reading is also what
    // notices the peer's close: the read fails and the socket falls back to
    // the unconnected state without a signal.
    while (socket && socket->state() == QAbstractSocket::ConnectedState) {
        if (!sparePacket)
            sparePacket = std::make_unique<TelnetPacket>();
        const qint64 got = socket->read(sparePacket->data, TelnetPacket::kMaxLength);
        if (got <= 0)
            break;
        sparePacket->length = static_cast<int32_t>(got);
        packetQueue.push_back(std::move(sparePacket));
        dataPending = 1;
        // A short read emptied the system socket; more data, or the peer's
        // close, notifies again.
        if (got < TelnetPacket::kMaxLength)
            break;
    }
    if (connected && socket && socket->state() == QAbstractSocket::UnconnectedState)
        MarkLost();
}

void CTelnetSocket::MarkLost()
{
    if (lost || closing)
        return;
    lost = true;
    emit connectionLost();
}
