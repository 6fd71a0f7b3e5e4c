#include "connection/CTelnetSocket.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// Runs a local event loop until `loop` is quit or `timeoutMs` has passed.
// The loop sleeps in the event dispatcher, so a wait costs no CPU.
void RunLoopFor(QEventLoop& loop, int timeoutMs)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::max(timeoutMs, 0));
    loop.exec();
}

}  // namespace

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
    connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A dotted address is used as is; anything else is resolved as a host
    // name, and QTcpSocket tries its addresses in the resolver's order.
    const QHostAddress address(host);
    if (!address.isNull())
        socket->connectToHost(address, port);
    else
        socket->connectToHost(host, port);
    if (socket->state() != QAbstractSocket::ConnectedState)
        RunLoopFor(loop, timeoutMs);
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
    // write() only buffers; the byte must be on the wire before the caller
    // starts waiting for its echo.
    socket->flush();
    return written;
}

bool CTelnetSocket::WaitForPacket(char* buffer, int& outLength, int timeoutMs)
{
    outLength = 0;
    QueueAvailableBytes();
    if (packetQueue.empty() && !lost) {
        QEventLoop loop;
        RunNestedLoop(loop, timeoutMs, true);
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
    QEventLoop loop;
    RunNestedLoop(loop, ms, false);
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
    if (packetQueue.empty())
        return;
    for (const ActiveLoop& active : activeLoops) {
        if (active.endsOnData)
            active.loop->quit();
    }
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

void CTelnetSocket::RunNestedLoop(QEventLoop& loop, int timeoutMs, bool endsOnData)
{
    // Loops can nest (a wait inside an event handler that runs during another
    // wait); every one of them must learn of new data or a lost connection.
    activeLoops.push_back({&loop, endsOnData});
    RunLoopFor(loop, timeoutMs);
    activeLoops.pop_back();
}

void CTelnetSocket::QueueAvailableBytes()
{
    if (!socket)
        return;
    // One read can bring more than a packet holds; the rest becomes further
    // packets, in order.
    while (socket->bytesAvailable() > 0) {
        auto packet = std::make_unique<TelnetPacket>();
        const qint64 got = socket->read(packet->data, TelnetPacket::kMaxLength);
        if (got <= 0)
            break;
        packet->length = static_cast<int32_t>(got);
        packetQueue.push_back(std::move(packet));
        dataPending = 1;
    }
}

void CTelnetSocket::MarkLost()
{
    if (lost || closing)
        return;
    lost = true;
    for (const ActiveLoop& active : activeLoops)
        active.loop->quit();
    emit connectionLost();
}
