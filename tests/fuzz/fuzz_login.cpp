// The login and a load's first commands against a router that sends
// whatever the fuzzer chooses, packet by packet (see ScriptedRouter).

#include "connection/TelnetSession.h"
#include "model/PolicyListParser.h"
#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/ScriptedRouter.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// A command that succeeded was typed exactly: a carriage return for a fresh
// prompt, the command's characters, the carriage return that ends it.
void CheckTyped(const ScriptedRouter& router, qsizetype sentBefore, const QByteArray& command)
{
    FuzzInput::Check(router.Sent().mid(sentBefore) == "\r" + command + "\r", "a command was not typed exactly");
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
    ScriptedRouter router(std::string_view(reinterpret_cast<const char*>(data), size));
    TelnetSession session(router);

    const int login = session.Login("r5500", "korvex", 2000);
    FuzzInput::Check(login == 0 || login == 1 || login == 2 || login == 4, "Login result");
    if (login == TelnetSession::LoginOk)
        FuzzInput::Check(router.Sent().endsWith("korvex\rr5500\r"), "the login was not typed exactly");

    RouterConfig config{RouterConfig::NoDefaults{}};
    QByteArray reply;
    qsizetype before = router.Sent().size();
    if (session.RunCommand(reply, "system status")) {
        CheckTyped(router, before, "system status");
        CheckReply(reply);
        RouterInfoParser::ParseSystemStatus(config, Text(reply));
    }

    before = router.Sent().size();
    if (session.RunCommandNoReply("network policy -commit"))
        CheckTyped(router, before, "network policy -commit");

    reply.clear();
    before = router.Sent().size();
    if (session.RunCommand(reply, "network policy -used")) {
        CheckTyped(router, before, "network policy -used");
        CheckReply(reply);
        PolicyListParser::ParseUsedIndices(config, Text(reply));
    }
    return 0;
}
