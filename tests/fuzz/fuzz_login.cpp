// The login and a load's first commands against a router that sends
// whatever the fuzzer chooses, packet by packet.
//
// The input is a list of segments separated by "||":
//   "~"        a gap: the next packet is not queued yet (it comes within
//              the time-out), so a drain of queued packets stops here;
//   "!"        the wait that reaches it times out;
//   anything else is one read of the socket, cut into packets of at most
//   4000 bytes (an empty segment is a packet of length 0).
// When the input is used up the router closes the connection.

#include "connection/TelnetSession.h"
#include "model/PolicyListParser.h"
#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/ScriptedCli.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view kSeparator = "||";

// Queues the fuzzer's segments; the router itself answers nothing.
void QueueSegments(ScriptedCli& router, std::string_view script)
{
    while (true) {
        const size_t end = script.find(kSeparator);
        const std::string_view segment = script.substr(0, end);
        if (segment == "~")
            router.QueueGap();
        else if (segment == "!")
            router.QueueTimeout();
        else
            router.Queue(QByteArray(segment.data(), static_cast<qsizetype>(segment.size())));
        if (end == std::string_view::npos)
            break;
        script.remove_prefix(end + kSeparator.size());
    }
    router.QueueClose();
}

void CheckCalls(const ScriptedCli& router)
{
    FuzzInput::Check(router.misuses.isEmpty(), "a send or a wait no connection would take");
}

// A command that succeeded was typed exactly: a carriage return for a fresh
// prompt, the command's characters, the carriage return that ends it. A line
// whose echo differed was erased and typed again in between.
void CheckTyped(const ScriptedCli& router, qsizetype sentBefore, const QByteArray& command)
{
    const QByteArray sent = router.sent.mid(sentBefore);
    QByteArray line;
    for (const char byte : sent.mid(1, sent.size() - 2)) {
        if (byte == '\b')
            line.chop(1);
        else
            line += byte;
    }
    FuzzInput::Check(sent.startsWith('\r') && sent.endsWith('\r') && sent.count('\r') == 2 && line == command,
                     "a command was not typed exactly");
}

void CheckReply(const QByteArray& reply)
{
    FuzzInput::Check(!reply.contains('\0'), "a reply holds a NUL byte");
    FuzzInput::Check(reply.size() <= TelnetSession::kMaxReply + 2, "a reply beyond the limit was taken");
}

std::string_view Text(const QByteArray& reply)
{
    return std::string_view(reply.constData(), static_cast<size_t>(reply.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedCli router({}, {});
    QueueSegments(router, std::string_view(reinterpret_cast<const char*>(data), size));
    TelnetSession session(router);

    const int login = session.Login("r5500", "korvex", 2000);
    FuzzInput::Check(login == 0 || login == 1 || login == 2 || login == 4 || login == 5, "Login result");
    if (login == TelnetSession::LoginOk)
        FuzzInput::Check(router.sent.endsWith("korvex\rr5500\r"), "the login was not typed exactly");

    RouterConfig config{RouterConfig::NoDefaults{}};
    QByteArray reply;
    qsizetype before = router.sent.size();
    if (session.RunCommand(reply, "system status")) {
        CheckTyped(router, before, "system status");
        CheckReply(reply);
        RouterInfoParser::ParseSystemStatus(config, Text(reply));
    }

    before = router.sent.size();
    if (session.RunCommandNoReply("network policy -commit"))
        CheckTyped(router, before, "network policy -commit");

    reply.clear();
    before = router.sent.size();
    if (session.RunCommand(reply, "network policy -used")) {
        CheckTyped(router, before, "network policy -used");
        CheckReply(reply);
        PolicyListParser::ParseUsedIndices(config, Text(reply));
    }
    CheckCalls(router);
    return 0;
}
