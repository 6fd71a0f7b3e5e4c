#pragma once

#include "connection/RouterConnection.h"

#include <memory>

// The connection of one brisel-cli job: the real connection, which an
// interrupt can stop. Once stopped
// it sends nothing more (no half-typed command is ever ended), the wait in
// progress fails when its packet or its time-out comes, every later wait fails
// at once, and it counts as lost: the job ends on its lost-connection path,
// leaving every unconfirmed edit pending and sending no commit.
class CliConnection : public RouterConnection
{
public:
    // Shared by the connections of a run and the code that stops them.
    struct Control
    {
        bool stopped = false;
        bool connected = false; // a connection of this run is up
    };

    CliConnection(std::unique_ptr<RouterConnection> inner, Control& control);
    ~CliConnection() override;

    bool Create() override;
    bool ConnectTo(const QString& host, quint16 port, int timeoutMs) override;
    void Close() override;
    qint64 Send(const char* data, int count) override;
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override;
    void PauseWithMessages(int ms) override;
    bool HasQueuedPacket() const override;
    bool ConnectionLost() const override;

private:
    std::unique_ptr<RouterConnection> inner;
    Control& control;
};
