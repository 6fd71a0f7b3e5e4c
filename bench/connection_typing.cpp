// Typing one character and waiting for its echo, as the login and every
// command do, compared with a plain blocking socket; and the CPU a slow
// router costs while the program waits for it.
//
// Run: bench_connection (BRISEL_ROUTERSIM overrides the simulator's path).
#include "connection/CTelnetSocket.h"
#include "connection/TelnetPacket.h"
#include "SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The simulator straight at its CLI prompt (no login), on a free port.
class Simulator : public SimulatorProcess
{
public:
    explicit Simulator(const QStringList& extra)
        : SimulatorProcess(QStringList{"--port", "0", "--no-login"} + extra)
    {
    }
};

// Each typed character is one byte and one echo; a backspace after each
// letter keeps the simulator's line short.
char NextCharacter(std::int64_t i)
{
    return (i & 1) ? '\b' : 'a';
}

class TelnetTyper
{
public:
    bool Open(quint16 port)
    {
        return socket.Create() && socket.ConnectTo("127.0.0.1", port) && socket.WaitForPacket(buffer, length, 5000);
    }
    bool Type(char c)
    {
        socket.Send(&c, 1);
        return socket.WaitForPacket(buffer, length, 2000);
    }

private:
    CTelnetSocket socket;
    char buffer[TelnetPacket::kMaxLength];
    int length = 0;
};

class RawTyper
{
public:
    ~RawTyper()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Open(quint16 port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::recv(fd, buffer, sizeof buffer, 0) > 0;
    }
    bool Type(char c) { return ::send(fd, &c, 1, 0) == 1 && ::recv(fd, buffer, sizeof buffer, 0) > 0; }

private:
    int fd = -1;
    char buffer[TelnetPacket::kMaxLength];
};

template <typename Typer>
void TypeCharacters(benchmark::State& state)
{
    Simulator sim({});
    Typer typer;
    if (sim.port == 0 || !typer.Open(sim.port)) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        if (!typer.Type(NextCharacter(i++))) {
            state.SkipWithError("echo missing");
            return;
        }
    }
    state.SetItemsProcessed(i);
}

void BM_TypedCharacter_Telnet(benchmark::State& state)
{
    TypeCharacters<TelnetTyper>(state);
}
void BM_TypedCharacter_RawSocket(benchmark::State& state)
{
    TypeCharacters<RawTyper>(state);
}

double MicrosecondsPerCharacter(auto& typer, int count, std::int64_t& i)
{
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < count; ++n)
        typer.Type(NextCharacter(i++));
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / count;
}

// Both typers on one simulator each, alternating in batches so that both see
// the same machine load; reports the ratio of their round trips.
void BM_TypedCharacter_TelnetOverRaw(benchmark::State& state)
{
    Simulator telnetSim({}), rawSim({});
    TelnetTyper telnet;
    RawTyper raw;
    if (telnetSim.port == 0 || rawSim.port == 0 || !telnet.Open(telnetSim.port) || !raw.Open(rawSim.port)) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    double telnetTotal = 0, rawTotal = 0;
    std::int64_t i = 0, j = 0;
    for (auto _ : state) {
        telnetTotal += MicrosecondsPerCharacter(telnet, 1000, i);
        rawTotal += MicrosecondsPerCharacter(raw, 1000, j);
    }
    const double batches = double(state.iterations());
    state.counters["telnet_us"] = telnetTotal / batches;
    state.counters["raw_us"] = rawTotal / batches;
    state.counters["ratio"] = telnetTotal / rawTotal;
}

double CpuSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A router that takes 20 ms per echo: the program mostly waits, and its
// waits must sleep rather than spin.
void BM_SlowEchoCpuShare(benchmark::State& state)
{
    Simulator sim({"--echo-delay-ms", "20"});
    TelnetTyper telnet;
    if (sim.port == 0 || !telnet.Open(sim.port)) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    for (auto _ : state) {
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::int64_t i = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            telnet.Type(NextCharacter(i++));
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds() - cpuStart) / wall.count();
        state.counters["characters"] = double(i);
    }
}

} // namespace

BENCHMARK(BM_TypedCharacter_Telnet)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TypedCharacter_RawSocket)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_TypedCharacter_TelnetOverRaw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SlowEchoCpuShare)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
