// Load of a 500-policy router from the simulator. The time reported is the
// job's elapsed time minus its fixed pauses (1500 ms after connecting, 500 ms
// after the user name). It is compared with the floor of the exchange: the
// round trips the login and the commands need (every typed character waits
// for its echo) times the raw round trip of one byte, measured in the same run
// with a plain blocking system socket against the same simulator.

#include "jobs/JobRunner.h"
#include "lang/LanguageTable.h"
#include "model/RouterConfig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kPolicies = 500;
constexpr int kFixedPausesMs = 1500 + 500;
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
        process.start(QStringLiteral(BRISEL_ROUTERSIM_PATH), {"--port", "0", "--policies", table.fileName()});
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(5000))
            out += process.readAllStandardOutput();
        const int at = out.indexOf("LISTENING ");
        if (at >= 0)
            port = static_cast<quint16>(out.mid(at + 10).trimmed().toUInt());
    }
    ~SimRouter()
    {
        process.kill();
        process.waitForFinished();
    }
    quint16 port = 0;

private:
    QTemporaryDir dir;
    QProcess process;
};

// A plain blocking socket: the rawest round trip the machine offers.
class RawSocket
{
public:
    explicit RawSocket(quint16 port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawSocket() { ::close(fd); }
    bool connected = false;

    void Send(const QByteArray& bytes) { (void)::send(fd, bytes.constData(), bytes.size(), 0); }
    // The bytes of one read; empty when the peer closed.
    QByteArray Receive()
    {
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        return got > 0 ? QByteArray(buffer, static_cast<qsizetype>(got)) : QByteArray();
    }
    // Reads until the collected bytes end with or contain `marker`.
    bool ReceiveUntil(const QByteArray& marker)
    {
        QByteArray collected;
        while (!collected.contains(marker)) {
            const QByteArray bytes = Receive();
            if (bytes.isEmpty())
                return false;
            collected += bytes;
        }
        return true;
    }

private:
    int fd = -1;
};

// Logs in (answering the negotiation without looking at it), then times
// one-byte sends, each waiting for its echo. Returns the mean round trip in
// seconds, or 0 when the simulator did not play along.
double MeasureRawRoundTrip(quint16 port, int samples)
{
    RawSocket socket(port);
    if (!socket.connected)
        return 0;
    for (int i = 0; i < 3; ++i) {
        const QByteArray packet = socket.Receive();
        if (packet.isEmpty())
            return 0;
        socket.Send(packet.left(i == 2 ? 3 : packet.size()));
    }
    if (!socket.ReceiveUntil("login:"))
        return 0;
    socket.Send(kUser + '\r');
    if (!socket.ReceiveUntil("Password:"))
        return 0;
    socket.Send(kPassword + '\r');
    if (!socket.ReceiveUntil("> "))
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

// Round trips of one load: three negotiation answers and the login prompt,
// one per user-name character, one for the password's prompt; per command one
// for the fresh prompt, one per typed character, one for the reply.
int64_t LoadRoundTrips(int policies)
{
    auto command = [](const QByteArray& text) { return static_cast<int64_t>(text.size()) + 2; };
    int64_t trips = 3 + kUser.size() + 1;
    trips += command("system status") + command("network lan ip_nat -s") + command("network policy -used");
    for (int i = 1; i <= policies; ++i)
        trips += command("network policy -s " + QByteArray::number(i));
    return trips;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The machine is shared, so the raw round trip is taken right before and
// right after each load and averaged; the figures reported are medians.
void BM_LoadRouter500(benchmark::State& state)
{
    LanguageTable language;
    language.LoadLanguage(LanguageTable::English);
    const int64_t trips = LoadRoundTrips(kPolicies);
    std::vector<double> elapsed, rtts, ratios;

    for (auto _ : state) {
        SimRouter sim(kPolicies);
        if (sim.port == 0) {
            state.SkipWithError("router simulator did not start");
            return;
        }
        const double rttBefore = MeasureRawRoundTrip(sim.port, 2000);
        qputenv("BRISEL_TELNET_PORT", QByteArray::number(sim.port));

        RouterConfig config{RouterConfig::NoDefaults{}};
        JobRunner runner(config, language);
        QElapsedTimer timer;
        timer.start();
        const JobResult result = runner.RunJob(JobLoad, QStringLiteral("127.0.0.1"),
                                               QString::fromLatin1(kPassword), QString::fromLatin1(kUser));
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9 - kFixedPausesMs / 1000.0;
        const double rtt = (rttBefore + MeasureRawRoundTrip(sim.port, 2000)) / 2;
        if (result != JobOk || config.policies.size() != static_cast<size_t>(kPolicies) || rtt <= 0) {
            state.SkipWithError("load did not complete");
            return;
        }
        state.SetIterationTime(seconds);
        elapsed.push_back(seconds);
        rtts.push_back(rtt);
        ratios.push_back(seconds / (static_cast<double>(trips) * rtt));
    }
    state.counters["round_trips"] = static_cast<double>(trips);
    state.counters["load_ms_median"] = Median(elapsed) * 1e3;
    state.counters["raw_rtt_us_median"] = Median(rtts) * 1e6;
    state.counters["floor_ms_median"] = static_cast<double>(trips) * Median(rtts) * 1e3;
    state.counters["ratio_median"] = Median(ratios);
}

} // namespace

BENCHMARK(BM_LoadRouter500)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
