#pragma once

#include <QByteArray>

// A plain blocking socket to the simulator on loopback: the rawest round trip
// the machine offers, the floor the benchmarks compare the program with.
class RawSocket
{
public:
    explicit RawSocket(quint16 port);
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected = false;

    void Send(const QByteArray& bytes);
    // The bytes of one read; empty when the peer closed.
    QByteArray Receive();
    // Reads until the collected bytes contain `marker`.
    bool ReceiveUntil(const QByteArray& marker);
    // Reads until the collected bytes end with the CLI prompt.
    bool ReceivePrompt();

private:
    int fd = -1;
};
