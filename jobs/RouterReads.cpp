/*
 * Runs router reads for the jobs, retrying once only when the first try failed with
 * EchoFailedLineErased, and cuts replies at their first zero byte.
 */
#include "jobs/RouterReads.h"

#include "connection/TelnetSession.h"

bool RouterReads::Run(TelnetSession& session, QByteArray& reply, const std::string& command)
{
    const QByteArray text = QByteArray::fromStdString(command);
    if (session.RunCommand(reply, text))
        return true;
    return session.LastResult() == TelnetSession::CommandResult::EchoFailedLineErased
        && session.RunCommand(reply, text);
}

std::string_view RouterReads::Text(const QByteArray& reply)
{
    return std::string_view(reply.constData(), qstrnlen(reply.constData(), reply.size()));
}
