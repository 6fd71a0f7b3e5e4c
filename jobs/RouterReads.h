#pragma once

#include <QByteArray>

#include <string>
#include <string_view>

class TelnetSession;

// How the jobs read from the router: every read of a load, of the check
// before an apply and of its read-back runs through Run.
class RouterReads
{
public:
    // Runs the read `command`. A typed-ahead line whose echo failed was
    // erased, and the session now types per character: the read runs once
    // more. False when it still got no reply.
    static bool Run(TelnetSession& session, QByteArray& reply, const std::string& command);

    // A reply as the parsers read it: as C text, up to its first zero byte.
    static std::string_view Text(const QByteArray& reply);
};
