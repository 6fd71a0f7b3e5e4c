// One policy write ("network policy -v ...", 76 characters) typed one
// character per round trip and typed ahead, against a simulator that holds
// each packet 1 ms: the round trip a router across a link costs. The round
// trip itself is measured in the same run, so the results read as round
// trips: per-character typing against its floor (one round trip per
// character and per carriage return), type-ahead against its target of 2 per
// write: the request for a fresh prompt and the command in one write (the
// prompt and the echo), then the command's carriage return (the reply). The
// first write of a run, with no prompt seen before it, takes 3.
//
// Run: bench_typeahead (BRISEL_ROUTERSIM overrides the simulator's path).
#include "connection/CTelnetSocket.h"
#include "connection/PacketChannel.h"
#include "connection/TelnetPacket.h"
#include "connection/TelnetSession.h"
#include "SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kRttUs = 1000;
const QByteArray kWrite = "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0";

// The connection, counting the sends: each send is answered by the router
// before the next one goes out, so it is one round trip.
class CountingChannel : public PacketChannel
{
public:
    explicit CountingChannel(CTelnetSocket& socket)
        : socket(socket)
    {
    }

    qint64 Send(const char* data, int count) override
    {
        ++sends;
        return socket.Send(data, count);
    }
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override
    {
        return socket.WaitForPacket(buffer, outLength, timeoutMs);
    }
    void PauseWithMessages(int ms) override { socket.PauseWithMessages(ms); }
    bool HasQueuedPacket() const override { return socket.HasQueuedPacket(); }
    bool ConnectionLost() const override { return socket.ConnectionLost(); }

    std::int64_t sends = 0;

private:
    CTelnetSocket& socket;
};

// A connection at the simulator's CLI prompt (no login).
class Router
{
public:
    Router()
        : sim({"--port", "0", "--no-login", "--empty", "--rtt-us", QString::number(kRttUs)}),
          channel(socket)
    {
    }

    bool Open()
    {
        char buffer[TelnetPacket::kMaxLength];
        int length = 0;
        return sim.port != 0 && socket.Create() && socket.ConnectTo("127.0.0.1", sim.port)
            && socket.WaitForPacket(buffer, length, 5000);
    }

    // The median of single-byte round trips: a letter and its echo, a
    // backspace and its erasure, in turn.
    double MeasureRoundTripUs(int count)
    {
        std::vector<double> samples;
        char buffer[TelnetPacket::kMaxLength];
        int length = 0;
        for (int i = 0; i < count; ++i) {
            const char byte = (i & 1) ? '\b' : 'a';
            const auto start = std::chrono::steady_clock::now();
            socket.Send(&byte, 1);
            if (!socket.WaitForPacket(buffer, length, 2000))
                return 0;
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        std::nth_element(samples.begin(), samples.begin() + count / 2, samples.end());
        return samples[count / 2];
    }

    SimulatorProcess sim;
    CTelnetSocket socket;
    CountingChannel channel;
};

void WritePolicy(benchmark::State& state, TelnetSession::Typing typing)
{
    Router router;
    if (!router.Open()) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    const double rttUs = router.MeasureRoundTripUs(200);
    TelnetSession session(router.channel);
    session.SetTyping(typing);
    std::int64_t sendsBefore = router.channel.sends;
    double spentUs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!session.RunCommandNoReply(kWrite)) {
            state.SkipWithError("write failed");
            return;
        }
        spentUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    const double writes = double(state.iterations());
    const double roundTrips = double(router.channel.sends - sendsBefore) / writes;
    state.counters["rtt_us"] = rttUs;
    state.counters["round_trips"] = roundTrips;
    state.counters["write_us"] = spentUs / writes;
    state.counters["floor_us"] = roundTrips * rttUs;
    state.counters["over_floor"] = spentUs / writes / (roundTrips * rttUs);
    state.counters["in_round_trips"] = spentUs / writes / rttUs;
}

void BM_PolicyWrite_PerCharacter(benchmark::State& state)
{
    WritePolicy(state, TelnetSession::Typing::PerCharacter);
}
void BM_PolicyWrite_TypeAhead(benchmark::State& state)
{
    WritePolicy(state, TelnetSession::Typing::TypeAhead);
}

} // namespace

BENCHMARK(BM_PolicyWrite_PerCharacter)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PolicyWrite_TypeAhead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
