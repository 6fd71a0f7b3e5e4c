#pragma once

#include "connection/PacketChannel.h"
#include "connection/TelnetPacket.h"

#include <QByteArray>

#include <string_view>

// A router whose every packet comes from the fuzzer, behind the interface
// the login and command exchange talk through. Deterministic and instant:
// no socket, no clock.
//
// The script is a list of segments separated by "||":
//   "~"        a gap: the next packet is not queued yet (it comes within
//              the time-out), so a drain of queued packets stops here;
//   "!"        the wait that reaches it times out;
//   anything else is one read of the socket, cut into packets of at most
//   4000 bytes (an empty segment is a packet of length 0).
// When the script is used up the connection is gone: every wait fails.
class ScriptedRouter : public PacketChannel
{
public:
    explicit ScriptedRouter(std::string_view script) : rest(script) {}

    qint64 Send(const char* data, int count) override;
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override;
    void PauseWithMessages(int) override {}
    bool HasQueuedPacket() const override;

    // Everything the program sent, in order.
    const QByteArray& Sent() const { return sent; }

private:
    enum class Next { Packet, Gap, Timeout, End };
    Next Peek() const;
    std::string_view TakeSegment();

    std::string_view rest;
    std::string_view pending;  // the rest of a read longer than one packet
    bool pendingRead = false;
    QByteArray sent;
};
