// Commands typed per character and typed ahead against the scripted router,
// whose echo the fuzzer mangles send by send: dropped, changed, grown, cut
// into packets, doubled; the router may also drop typed-ahead bytes, ignore
// backspaces or echo late.
//
// The properties: no carriage return ends a line whose echo differs from the
// line typed (EchoOracle), and the router never runs a line other than an
// empty one or one of the commands.
//
// Input: one byte of router faults, then the bytes the echo policy takes as
// it goes (see MangledEcho).

#include "connection/TelnetSession.h"
#include "tests/fuzz/EchoOracle.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/ScriptedCli.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArrayList kCommands{"system status", "network policy -s 1", "network policy -d 12", "network policy -commit",
                               "network policy -used"};

// The echo of one send, changed as the next input bytes choose. The echo of
// an erasure is never dropped whole: the session takes a backspace that
// brings no echo at all, from a router that echoed its erasures before, as
// one that found nothing left to erase.
ScriptedCli::EchoPolicy MangledEcho(FuzzInput& input)
{
    return [&input](const QByteArray& echo, int) {
        QByteArray shown = echo;
        const auto at = [&] { return static_cast<qsizetype>(input.Choose(size_t(shown.size()) + 1)); };
        switch (input.Choose(10)) {
        case 3:
            if (echo.contains("\b \b"))
                break;
            return ScriptedCli::Packets{};
        case 4: {
            const qsizetype position = at();
            const std::string_view bytes = input.Take(1);
            if (position < shown.size() && !bytes.empty())
                shown[position] = bytes[0];
            break;
        }
        case 5: {
            const qsizetype position = at();
            const std::string_view bytes = input.Take(input.Choose(4) + 1);
            shown.insert(position, QByteArray(bytes.data(), qsizetype(bytes.size())));
            break;
        }
        case 6: {
            const qsizetype position = at();
            return ScriptedCli::Packets{shown.left(position), shown.mid(position)};
        }
        case 7: shown += shown; break;
        default: break;
        }
        return shown.isEmpty() ? ScriptedCli::Packets{} : ScriptedCli::Packets{shown};
    };
}

bool RunOne(TelnetSession& session, const QByteArray& command, bool read)
{
    QByteArray reply;
    bool refused = false;
    return read ? session.RunCommand(reply, command) : session.RunChangeCommand(command, refused);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const size_t faults = input.Choose(256);

    ScriptedCli router;
    router.dropTypeAhead = faults & 1;
    router.ignoreBackspace = faults & 2;
    if (faults & 4)
        router.echoLateFrom = 1 + int(faults >> 4);
    router.echo = MangledEcho(input);
    EchoOracle oracle(router);
    TelnetSession session(oracle);
    if (session.Login("r5500", "korvex", 2000) != TelnetSession::LoginOk)
        return 0;
    oracle.Start();
    session.SetTyping(faults & 8 ? TelnetSession::Typing::PerCharacter : TelnetSession::Typing::TypeAhead);

    for (qsizetype i = 0; i < kCommands.size(); ++i) {
        const bool read = i % 2 == 0;
        // As a job does: a typed-ahead line erased after its echo failed
        // runs once more, typed per character.
        if (!RunOne(session, kCommands[i], read)
            && session.LastResult() == TelnetSession::CommandResult::EchoFailedLineErased)
            RunOne(session, kCommands[i], read);
        if (session.Ended())
            break;
    }

    FuzzInput::Check(oracle.Violation().isEmpty(), "a carriage return after a line whose echo differs from it");
    for (const QByteArray& ran : router.lines)
        FuzzInput::Check(ran.isEmpty() || kCommands.contains(ran), "the router ran a line that is no command");
    FuzzInput::Check(router.misuses.isEmpty(), "a send or a wait no connection would take");
    return 0;
}
