#pragma once

#include "connection/PacketChannel.h"

#include <QString>
#include <QtGlobal>

// A connection a router job can open, talk through and close. CTelnetSocket
// is the real one; tests hand the jobs a scripted router instead.
class RouterConnection : public PacketChannel
{
public:
    // Creates the system socket; false on failure.
    virtual bool Create() = 0;
    // Connects to a dotted address or host name; false on failure or after `timeoutMs`.
    virtual bool ConnectTo(const QString& host, quint16 port, int timeoutMs) = 0;
    // Closes the connection; does not count as losing it.
    virtual void Close() = 0;
};
