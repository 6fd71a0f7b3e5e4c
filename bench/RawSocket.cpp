/*
 * Opens a TCP connection to a loopback port with Nagle's algorithm off, so each small write goes
 * out at once, and reads with plain blocking recv calls. ReceiveUntil and ReceivePrompt append
 * reads until their marker appears. They fail when a read returns nothing, which covers both a
 * closed peer and an error.
 */
#include "RawSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

RawSocket::RawSocket(quint16 port)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawSocket::~RawSocket()
{
    ::close(fd);
}

void RawSocket::Send(const QByteArray& bytes)
{
    (void)::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0);
}

QByteArray RawSocket::Receive()
{
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // recv gives 0 on close and -1 on error; both become an empty array, which the loops treat as
    // failure.
    return got > 0 ? QByteArray(buffer, static_cast<qsizetype>(got)) : QByteArray();
}

bool RawSocket::ReceiveUntil(const QByteArray& marker)
{
    QByteArray collected;
    // The whole collection is searched each time, so a marker split across two reads is still
    // found.
    while (!collected.contains(marker)) {
        const QByteArray bytes = Receive();
        if (bytes.isEmpty())
            return false;
        collected += bytes;
    }
    return true;
}

bool RawSocket::ReceivePrompt()
{
    QByteArray collected;
    // endsWith rather than contains: only a prompt at the very end means the simulator is waiting
    // for input.
    while (!collected.endsWith("> ")) {
        const QByteArray bytes = Receive();
        if (bytes.isEmpty())
            return false;
        collected += bytes;
    }
    return true;
}
