#pragma once

#include <QtGlobal>

// What the login and command exchange needs from a connection: one-byte
// sends, waits for the next packet, pauses and whether the peer is gone.
// CTelnetSocket is the real one; tests put a scripted router behind it.
class PacketChannel
{
public:
    virtual ~PacketChannel() = default;

    // Sends `count` bytes; returns bytes sent or -1.
    virtual qint64 Send(const char* data, int count) = 0;
    // The oldest packet into `buffer` (>= 4000 bytes); false, outLength 0, when none came in time.
    virtual bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) = 0;
    // Lets `ms` pass while events are processed.
    virtual void PauseWithMessages(int ms) = 0;
    // True while a received packet waits to be taken.
    virtual bool HasQueuedPacket() const = 0;
    // True once the peer closed the connection or it failed; a Close of our
    // own does not count.
    virtual bool ConnectionLost() const = 0;
};
