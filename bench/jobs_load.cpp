// Load of a 500-policy router from the simulator. The time reported is the
// job's elapsed time minus its fixed pauses (1500 ms after connecting, 500 ms
// after the user name). It is compared with the floor of the exchange: the
// round trips the login and the commands need (every typed character waits
// for its echo) times the raw round trip of one byte, measured in the same run
// with a plain blocking system socket against the same simulator.

#include "jobs/JobRunner.h"
#include "lang/LanguageTable.h"
#include "model/RouterConfig.h"
#include "RawSocket.h"
#include "SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPolicies = 500;
constexpr int kFixedPausesMs = RouterTiming().afterConnectMs + RouterTiming().afterUserNameMs;
const QByteArray kUser = "korvex";
const QByteArray kPassword = "r5500";

class SimRouter
{
public:
    explicit SimRouter(int policies)
    {
        QFile table(dir.filePath(QStringLiteral("table.csv")));
        if (!table.open(QIODevice::WriteOnly))
            return;
        for (int i = 1; i <= policies; ++i)
            table.write("0,192.168.1.0,255.255.255.0,1,65535,2,10." + QByteArray::number(i / 256) + "."
                        + QByteArray::number(i % 256) + ".0,255.255.255.0\r\n");
        table.close();
        process = std::make_unique<SimulatorProcess>(QStringList{"--port", "0", "--policies", table.fileName()});
        port = process->port;
    }
    quint16 port = 0;

private:
    QTemporaryDir dir;
    std::unique_ptr<SimulatorProcess> process;
};

// One byte per send, each waiting for its echo.
bool TypeWithEchoes(RawSocket& socket, const QByteArray& text)
{
    for (const char byte : text) {
        socket.Send(QByteArray(1, byte));
        if (socket.Receive().isEmpty())
            return false;
    }
    return true;
}

// Logs in as the program does, without its fixed pauses: answers the
// negotiation without looking at it, types the user name with echoes, sends
// the password and waits for the CLI prompt.
bool LogIn(RawSocket& socket)
{
    if (!socket.connected)
        return false;
    for (int i = 0; i < 3; ++i) {
        const QByteArray packet = socket.Receive();
        if (packet.isEmpty())
            return false;
        socket.Send(packet.left(i == 2 ? 3 : packet.size()));
    }
    if (!socket.ReceiveUntil("login:") || !TypeWithEchoes(socket, kUser))
        return false;
    socket.Send("\r");
    if (!socket.ReceiveUntil("Password:"))
        return false;
    socket.Send(kPassword + '\r');
    return socket.ReceivePrompt();
}

// Logs in, then times one-byte sends, each waiting for its echo. Returns the
// mean round trip in seconds, or 0 when the simulator did not play along.
double MeasureRawRoundTrip(quint16 port, int samples)
{
    RawSocket socket(port);
    if (!LogIn(socket))
        return 0;

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < samples; ++i) {
        socket.Send("a");
        if (socket.Receive().isEmpty())
            return 0;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9 / samples;
}

// The commands of one load, in the order the job sends them.
QList<QByteArray> LoadCommands(int policies)
{
    QList<QByteArray> commands{"system status", "network lan ip_nat -s", "network policy -used"};
    for (int i = 1; i <= policies; ++i)
        commands.append("network policy -s " + QByteArray::number(i));
    return commands;
}

// The load's whole exchange over the plain socket, without its fixed pauses:
// the login, then per command a fresh prompt, the typed command and its reply
// up to the prompt. Returns seconds from connecting to the last prompt, or 0.
double ReplayLoadExchange(quint16 port, const QList<QByteArray>& commands)
{
    QElapsedTimer timer;
    timer.start();
    RawSocket socket(port);
    if (!LogIn(socket))
        return 0;
    for (const QByteArray& command : commands) {
        socket.Send("\r");
        if (!socket.ReceivePrompt() || !TypeWithEchoes(socket, command))
            return 0;
        socket.Send("\r");
        if (!socket.ReceivePrompt())
            return 0;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Round trips of one load: three negotiation answers and the login prompt,
// one per user-name character, one for the password's prompt; per command one
// for the fresh prompt, one per typed character, one for the reply.
int64_t LoadRoundTrips(const QList<QByteArray>& commands)
{
    int64_t trips = 3 + kUser.size() + 1;
    for (const QByteArray& command : commands)
        trips += static_cast<int64_t>(command.size()) + 2;
    return trips;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The machine is shared, so the raw figures are taken right before and right
// after each load and averaged; the figures reported are medians. Two floors:
// the round trips times the one-byte echo round trip, and the same exchange
// replayed over the plain socket (a prompt or a reply costs the router more
// than an echo, which the first floor does not count).
void BM_LoadRouter500(benchmark::State& state)
{
    LanguageTable language;
    language.LoadLanguage(LanguageTable::English);
    const QList<QByteArray> commands = LoadCommands(kPolicies);
    const int64_t trips = LoadRoundTrips(commands);
    std::vector<double> elapsed, rtts, replays, ratios, replayRatios;

    for (auto _ : state) {
        SimRouter sim(kPolicies);
        if (sim.port == 0) {
            state.SkipWithError("router simulator did not start");
            return;
        }
        const double rttBefore = MeasureRawRoundTrip(sim.port, 2000);
        const double replayBefore = ReplayLoadExchange(sim.port, commands);
        RouterConfig config{RouterConfig::NoDefaults{}};
        JobRunner runner(config, language);
        JobRequest request;
        request.kind = JobKind::Load;
        request.address = QStringLiteral("127.0.0.1");
        request.port = sim.port;
        request.user = QString::fromLatin1(kUser);
        request.password = QString::fromLatin1(kPassword);
        // The floor counts every character's echo: this load types per character.
        request.perCharacter = true;
        QElapsedTimer timer;
        timer.start();
        const JobOutcome result = runner.Run(request).outcome;
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9 - kFixedPausesMs / 1000.0;
        const double replay = (replayBefore + ReplayLoadExchange(sim.port, commands)) / 2;
        const double rtt = (rttBefore + MeasureRawRoundTrip(sim.port, 2000)) / 2;
        if (result != JobOk || config.policies.size() != static_cast<size_t>(kPolicies) || rtt <= 0 || replayBefore <= 0
            || replay <= replayBefore / 2) {
            state.SkipWithError("load did not complete");
            return;
        }
        state.SetIterationTime(seconds);
        elapsed.push_back(seconds);
        rtts.push_back(rtt);
        replays.push_back(replay);
        ratios.push_back(seconds / (static_cast<double>(trips) * rtt));
        replayRatios.push_back(seconds / replay);
    }
    state.counters["round_trips"] = static_cast<double>(trips);
    state.counters["load_ms_median"] = Median(elapsed) * 1e3;
    state.counters["raw_rtt_us_median"] = Median(rtts) * 1e6;
    state.counters["floor_ms_median"] = static_cast<double>(trips) * Median(rtts) * 1e3;
    state.counters["ratio_median"] = Median(ratios);
    state.counters["replay_ms_median"] = Median(replays) * 1e3;
    state.counters["replay_ratio_median"] = Median(replayRatios);
}

} // namespace

BENCHMARK(BM_LoadRouter500)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
