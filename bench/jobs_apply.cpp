// The apply and load jobs against the router simulator with a round trip of
// 1 ms per packet (--rtt-us 1000). Each figure is compared with its floor:
// the round trips the exchange needs times the raw round trip of one byte,
// measured in the same run with a plain blocking socket against the same
// simulator. Times exclude the job's fixed pauses (after connecting and
// after the user name).
//
//  - Apply of new Quick Set policies typed per character (every character
//    waits for its echo): the floor counts one trip per character, one for
//    the fresh prompt and one for the reply of each command.
//  - Apply of new Quick Set policies typed ahead: two trips per command (the
//    line behind the request for a fresh prompt, then its carriage return).
//  - The same two applies with the read-back after the commit: one
//    "network policy -s N" per written policy and the used list, each
//    counted in the floor like the apply's own commands.
//  - Load of the router's table typed ahead, then an Apply of that same
//    same table (as "Load all" of the router's own saved table leaves it):
//    it must send no write and no delete.
//  - With the request's default settings (typed ahead, read-back on): a
//    Quick Set apply of new policies, a load, and a load and apply against a
//    router that drops typed-ahead characters (--drop-type-ahead), which must
//    complete with at most one read retyped and per character from then on.
//
// The policy counts come from BRISEL_BENCH_POLICIES (default 500 per
// character, 8000 typed ahead) so a shorter run can be extrapolated.

#include "connection/CTelnetSocket.h"
#include "connection/RouterConnection.h"
#include "jobs/JobRunner.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/RouterCommands.h"
#include "model/RouterConfig.h"
#include "RawSocket.h"
#include "SimulatorProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <memory>
#include <optional>

namespace {

constexpr int kRttUs = 1000;
constexpr int kFixedPausesMs = RouterTiming().afterConnectMs + RouterTiming().afterUserNameMs;
const QByteArray kUser = "korvex";
const QByteArray kPassword = "r5500";

int PolicyCount(int fallback)
{
    const int given = qEnvironmentVariableIntValue("BRISEL_BENCH_POLICIES");
    return given > 0 ? given : fallback;
}

// A Quick Set policy: protocol ALL, the LAN as source, one /24 as destination.
PolicyRecord QuickSetPolicy(int32_t index)
{
    PolicyRecord record;
    record.index = index;
    record.protocol = 8;
    record.srcAddr = htonl(0xC0A80100); // 192.168.1.0
    record.srcMask = htonl(0xFFFFFF00);
    record.wan = static_cast<uint16_t>(1 + index % 2);
    record.dstAddr = htonl(0x0A000000u | (static_cast<uint32_t>(index) << 8));
    record.dstMask = htonl(0xFFFFFF00);
    return record;
}

QByteArray CsvLine(const PolicyRecord& r)
{
    const std::string command = RouterCommands::WritePolicy(r);
    // "network policy -v N p src mask ps pe wan dst mask" -> the eight fields.
    QList<QByteArray> fields = QByteArray::fromStdString(command).split(' ');
    fields = fields.mid(4);
    return fields.join(',') + "\r\n";
}

// Counts the packets the job sends, the login's included.
class CountingConnection : public RouterConnection
{
public:
    CountingConnection(int64_t& sends, int64_t& typedAhead)
        : sends(sends),
          typedAhead(typedAhead)
    {
    }
    bool Create() override { return inner.Create(); }
    bool ConnectTo(const QString& host, quint16 port, int timeoutMs) override
    {
        return inner.ConnectTo(host, port, timeoutMs);
    }
    void Close() override { inner.Close(); }
    qint64 Send(const char* data, int count) override
    {
        ++sends;
        const QByteArrayView bytes(data, count);
        if (bytes.contains("network") || bytes.contains("system"))
            ++typedAhead;
        return inner.Send(data, count);
    }
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override
    {
        return inner.WaitForPacket(buffer, outLength, timeoutMs);
    }
    void PauseWithMessages(int ms) override { inner.PauseWithMessages(ms); }
    bool HasQueuedPacket() const override { return inner.HasQueuedPacket(); }
    bool ConnectionLost() const override { return inner.ConnectionLost(); }

private:
    CTelnetSocket inner;
    int64_t& sends;
    int64_t& typedAhead;
};

// One byte per send, each waiting for its echo: the raw round trip.
double MeasureRawRoundTrip(quint16 port, int samples)
{
    RawSocket socket(port);
    if (!socket.connected)
        return 0;
    // The simulator runs with --no-login here: the CLI prompt comes first.
    (void)socket.Receive();
    QElapsedTimer timer;
    timer.start();
    for (int done = 0; done < samples; ++done) {
        socket.Send("a");
        if (socket.Receive().isEmpty())
            return 0;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9 / samples;
}

double RawRoundTrip()
{
    SimulatorProcess sim({"--port", "0", "--no-login", "--empty", "--rtt-us", QString::number(kRttUs)});
    return sim.port ? MeasureRawRoundTrip(sim.port, 300) : 0;
}

// Login round trips: three negotiation answers, one per user-name character,
// one for the password prompt, one for the CLI prompt.
int64_t LoginTrips()
{
    return 3 + kUser.size() + 2;
}

// A load typed ahead: the login, the three reads before the policies and one
// per policy, the first asking for its fresh prompt alone, the rest two trips.
int64_t TypedAheadLoadTrips(int count)
{
    return LoginTrips() + 3 + 2 * (2 + static_cast<int64_t>(count));
}

// Per command typed per character: a fresh prompt, each character, the reply.
int64_t PerCharacterTrips(const std::string& command)
{
    return static_cast<int64_t>(command.size()) + 2;
}

struct JobRun
{
    JobOutcome result = JobOk;
    double seconds = 0;
    int64_t sends = 0;
    int64_t typedAhead = 0; // sends that carried a whole command line
};

// How a benchmark sets the request: each mode explicitly, or left as a front
// end leaves it (the defaults: typed ahead, read-back on).
struct JobSettings
{
    std::optional<bool> perCharacter;
    std::optional<bool> readBack;
};

JobRun RunJob(RouterConfig& config, JobKind kind, quint16 port, const JobSettings& settings)
{
    // Snapshots of the benchmark's applies stay out of the user's data folder.
    static QTemporaryDir snapshots;
    static LanguageTable language = [] {
        LanguageTable table;
        table.LoadLanguage(LanguageTable::English);
        return table;
    }();
    JobRun run;
    JobRunner runner(
        config, language, [&run] { return std::make_unique<CountingConnection>(run.sends, run.typedAhead); },
        RouterTiming());
    JobRequest request;
    request.kind = kind;
    request.address = QStringLiteral("127.0.0.1");
    request.port = port;
    request.user = QString::fromLatin1(kUser);
    request.password = QString::fromLatin1(kPassword);
    if (settings.perCharacter)
        request.perCharacter = *settings.perCharacter;
    if (settings.readBack)
        request.readBack = *settings.readBack;
    request.snapshots = SnapshotStore(snapshots.path());
    QElapsedTimer timer;
    timer.start();
    run.result = runner.Run(request).outcome;
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9 - kFixedPausesMs / 1000.0;
    return run;
}

// A table of `count` new Quick Set policies over an empty router.
void FillNewPolicies(RouterConfig& config, int count)
{
    config.routerCopy.Clear();
    config.routerCopy.SetListKnown(true);
    for (int32_t i = 1; i <= count; ++i)
        config.AppendPolicy(std::make_unique<PolicyRecord>(QuickSetPolicy(i)));
    config.lastIndex = count;
}

// The apply alone, or with its read-back: one "network policy -s N" per
// written policy and the used list, after the commit.
void ApplyNewPolicies(benchmark::State& state, const JobSettings& settings, int count)
{
    const bool typeAhead = !settings.perCharacter.value_or(false);
    const bool readBack = settings.readBack.value_or(JobRequest().readBack);
    JobRunner::ForgetEchoFailures();
    for (auto _ : state) {
        const double rtt = RawRoundTrip();
        SimulatorProcess sim({"--port", "0", "--empty", "--rtt-us", QString::number(kRttUs)});
        RouterConfig config{RouterConfig::NoDefaults{}};
        FillNewPolicies(config, count);
        const ApplyPlan plan = ApplyPlan::Build(config);
        int64_t trips = LoginTrips() + PerCharacterTrips("network policy -used");
        for (const ApplyPlan::Step& step : plan.steps)
            trips += typeAhead ? 2 : PerCharacterTrips(step.command);
        // Typed ahead, the first command still asks for its fresh prompt alone.
        if (typeAhead)
            trips += 3 - PerCharacterTrips("network policy -used");
        if (readBack) {
            trips += typeAhead ? 2 : PerCharacterTrips("network policy -used");
            for (const ApplyPlan::Step& step : plan.steps)
                if (step.kind == ApplyPlan::Write)
                    trips += typeAhead ? 2 : PerCharacterTrips("network policy -s " + std::to_string(step.index));
        }
        const JobRun run = RunJob(config, JobKind::Apply, sim.port, settings);
        if (run.result != JobOk || rtt <= 0) {
            state.SkipWithError("apply did not complete");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["policies"] = count;
        state.counters["rtt_us"] = rtt * 1e6;
        state.counters["round_trips"] = static_cast<double>(trips);
        state.counters["sends_per_policy"] = static_cast<double>(run.sends) / count;
        state.counters["seconds"] = run.seconds;
        state.counters["floor_s"] = static_cast<double>(trips) * rtt;
        state.counters["over_floor"] = run.seconds / (static_cast<double>(trips) * rtt);
    }
}

void BM_ApplyNewPerCharacter(benchmark::State& state)
{
    ApplyNewPolicies(state, {true, false}, PolicyCount(500));
}

void BM_ApplyNewTypeAhead(benchmark::State& state)
{
    ApplyNewPolicies(state, {false, false}, PolicyCount(8000));
}

void BM_ApplyNewPerCharacterReadBack(benchmark::State& state)
{
    ApplyNewPolicies(state, {true, true}, PolicyCount(500));
}

void BM_ApplyNewTypeAheadReadBack(benchmark::State& state)
{
    ApplyNewPolicies(state, {false, true}, PolicyCount(8000));
}

// Quick Set of new networks as a front end runs it: nothing set but the login.
void BM_QuickSetDefaultSettings(benchmark::State& state)
{
    ApplyNewPolicies(state, {}, PolicyCount(8000));
}

// Writes `count` Quick Set policies as the simulator's table file.
bool WriteTable(const QString& path, int count)
{
    QFile table(path);
    if (!table.open(QIODevice::WriteOnly))
        return false;
    for (int32_t i = 1; i <= count; ++i)
        table.write(CsvLine(QuickSetPolicy(i)));
    return true;
}

// Load of the router's own table typed ahead, then an Apply of it.
void BM_LoadThenApplyOwnTable(benchmark::State& state)
{
    const int count = PolicyCount(8000);
    JobRunner::ForgetEchoFailures();
    QTemporaryDir dir;
    const QString tablePath = dir.filePath(QStringLiteral("table.csv"));
    if (!WriteTable(tablePath, count)) {
        state.SkipWithError("cannot write the table");
        return;
    }
    for (auto _ : state) {
        const double rtt = RawRoundTrip();
        SimulatorProcess sim({"--port", "0", "--policies", tablePath, "--rtt-us", QString::number(kRttUs)});
        RouterConfig config{RouterConfig::NoDefaults{}};
        const JobRun load = RunJob(config, JobKind::Load, sim.port, {false, false});
        if (load.result != JobOk || static_cast<int>(config.policies.size()) != count || rtt <= 0) {
            state.SkipWithError("load did not complete");
            return;
        }
        const ApplyPlan plan = ApplyPlan::Build(config);
        const JobRun apply = RunJob(config, JobKind::Apply, sim.port, {false, false});
        if (apply.result != JobOk || plan.steps.size() != 1) {
            state.SkipWithError("apply sent more than the commit");
            return;
        }
        const int64_t loadTrips = TypedAheadLoadTrips(count);
        state.SetIterationTime(load.seconds + apply.seconds);
        state.counters["policies"] = count;
        state.counters["rtt_us"] = rtt * 1e6;
        state.counters["load_s"] = load.seconds;
        state.counters["load_floor_s"] = static_cast<double>(loadTrips) * rtt;
        state.counters["load_over_floor"] = load.seconds / (static_cast<double>(loadTrips) * rtt);
        state.counters["apply_s"] = apply.seconds;
        state.counters["apply_writes_deletes"] = static_cast<double>(plan.Count(ApplyPlan::Write)
                                                                     + plan.Count(ApplyPlan::Delete));
    }
}

// A load with the default settings; `simArguments` add a fault. Every
// policy is then changed, and applied with the default settings (read-back
// included). The counters tell how many command lines went out typed ahead.
void LoadAndApply(benchmark::State& state, int count, const QStringList& simArguments)
{
    JobRunner::ForgetEchoFailures();
    QTemporaryDir dir;
    const QString tablePath = dir.filePath(QStringLiteral("table.csv"));
    if (!WriteTable(tablePath, count)) {
        state.SkipWithError("cannot write the table");
        return;
    }
    for (auto _ : state) {
        SimulatorProcess sim(QStringList{"--port", "0", "--policies", tablePath, "--rtt-us", QString::number(kRttUs)}
                             + simArguments);
        RouterConfig config{RouterConfig::NoDefaults{}};
        const JobRun load = RunJob(config, JobKind::Load, sim.port, {});
        if (load.result != JobOk || static_cast<int>(config.policies.size()) != count) {
            state.SkipWithError("load did not complete");
            return;
        }
        for (const auto& record : config.policies)
            record->wan = static_cast<uint16_t>(record->wan == 1 ? 2 : 1);
        config.TableChanged();
        const JobRun apply = RunJob(config, JobKind::Apply, sim.port, {});
        if (apply.result != JobOk || ApplyPlan::Build(config).steps.size() != 1) {
            state.SkipWithError("apply did not complete");
            return;
        }
        state.SetIterationTime(load.seconds + apply.seconds);
        state.counters["policies"] = count;
        state.counters["load_s"] = load.seconds;
        state.counters["apply_s"] = apply.seconds;
        state.counters["load_typed_ahead_lines"] = static_cast<double>(load.typedAhead);
        state.counters["apply_typed_ahead_lines"] = static_cast<double>(apply.typedAhead);
    }
    JobRunner::ForgetEchoFailures();
}

// Load of the router's table with the default settings.
void BM_LoadDefaultSettings(benchmark::State& state)
{
    const int count = PolicyCount(8000);
    JobRunner::ForgetEchoFailures();
    QTemporaryDir dir;
    const QString tablePath = dir.filePath(QStringLiteral("table.csv"));
    if (!WriteTable(tablePath, count)) {
        state.SkipWithError("cannot write the table");
        return;
    }
    for (auto _ : state) {
        const double rtt = RawRoundTrip();
        SimulatorProcess sim({"--port", "0", "--policies", tablePath, "--rtt-us", QString::number(kRttUs)});
        RouterConfig config{RouterConfig::NoDefaults{}};
        const JobRun load = RunJob(config, JobKind::Load, sim.port, {});
        if (load.result != JobOk || static_cast<int>(config.policies.size()) != count || rtt <= 0) {
            state.SkipWithError("load did not complete");
            return;
        }
        const int64_t trips = TypedAheadLoadTrips(count);
        state.SetIterationTime(load.seconds);
        state.counters["policies"] = count;
        state.counters["load_s"] = load.seconds;
        state.counters["typed_ahead_lines"] = static_cast<double>(load.typedAhead);
        state.counters["rtt_us"] = rtt * 1e6;
        state.counters["floor_s"] = static_cast<double>(trips) * rtt;
        state.counters["over_floor"] = load.seconds / (static_cast<double>(trips) * rtt);
    }
}

// Against a router that keeps only the first byte of a typed-ahead line: the
// first read is found out and read again per character; the rest of the load
// and the whole apply go per character, so few policies keep it short
// (BRISEL_BENCH_POLICIES overrides).
void BM_LoadApplyDropTypeAhead(benchmark::State& state)
{
    LoadAndApply(state, PolicyCount(200), {"--drop-type-ahead"});
}

} // namespace

BENCHMARK(BM_ApplyNewPerCharacter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyNewTypeAhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyNewPerCharacterReadBack)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyNewTypeAheadReadBack)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadThenApplyOwnTable)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickSetDefaultSettings)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDefaultSettings)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadApplyDropTypeAhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
