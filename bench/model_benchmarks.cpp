#include "model/NetworkMerge.h"
#include "model/PolicyCsv.h"
#include "model/PolicyFilter.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::filesystem::path TempFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("brisel_bench_" + name);
}

// Policy i goes to network i.0.0.0/16 style targets, unique per policy.
std::unique_ptr<PolicyRecord> MakePolicy(int32_t index, uint32_t target)
{
    auto record = std::make_unique<PolicyRecord>();
    record->index = index;
    record->protocol = 8;
    record->dstAddr = target;
    record->dstMask = TextConvert::DottedToAddr("255.255.0.0");
    record->wan = 1;
    return record;
}

void FillTable(RouterConfig& config, int count)
{
    for (int i = 1; i <= count; ++i)
        config.AppendPolicy(MakePolicy(i, uint32_t(i) << 8));
    config.lastIndex = count;
}

// Times `measure` on a table that `prepare` builds; building and freeing the
// table stay out of the timing.
template <typename Prepare, typename Measure>
void TimeOnFreshTable(benchmark::State& state, Prepare prepare, Measure measure)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto config = std::make_unique<RouterConfig>(RouterConfig::NoDefaults{});
        prepare(*config);
        state.ResumeTiming();
        measure(*config);
        state.PauseTiming();
        config.reset();
        state.ResumeTiming();
    }
}

void WritePolicyFile(const std::filesystem::path& file, int lines)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < lines; ++i)
        out << "0,192.168.1.0,255.255.255.0,80,8080,2,10." << (i % 256) << ".0.0,255.255.0.0\r\n";
}

// 5,000 lines inserted at index 1 in front of 5,000 policies, with 5,000
// indices already waiting for deletion (every other index of the range the
// renumbering walks through).
void BM_InsertFileInFront(benchmark::State& state)
{
    const auto file = TempFile("insert.csv");
    WritePolicyFile(file, 5000);
    TimeOnFreshTable(
        state,
        [](RouterConfig& config) {
            FillTable(config, 5000);
            for (int32_t i = 2; i <= 10000; i += 2)
                config.deletedIndices.push_back(i);
        },
        [&](RouterConfig& config) { benchmark::DoNotOptimize(PolicyCsv::LoadPolicyFile(config, file, "1")); });
    std::filesystem::remove(file);
}
BENCHMARK(BM_InsertFileInFront)->Unit(benchmark::kMillisecond);

// 5,000 default entries against a 5,000-policy table; half of the entries
// match a policy, half are new.
void AddDefaults(RouterConfig& config, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t target = uint32_t(i % 2 ? i : i + 100000) << 8;
        auto entry = MakePolicy(-1, target);
        entry->wan = uint16_t(1 + i % 2);
        config.defaultEntries.push_back(std::move(entry));
    }
    config.routerInfo.ipAddress = "192.168.1.1";
    config.routerInfo.subnetAddress = "255.255.255.0";
}

void BM_PrepareDefaults(benchmark::State& state)
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillTable(config, 5000);
    AddDefaults(config, 5000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickSetDefaults::PrepareDefaults(config));
    }
}
BENCHMARK(BM_PrepareDefaults)->Unit(benchmark::kMillisecond);

void BM_QuickSet(benchmark::State& state)
{
    TimeOnFreshTable(
        state,
        [](RouterConfig& config) {
            FillTable(config, 5000);
            AddDefaults(config, 5000);
            for (int32_t i = 5001; i <= 10000; ++i)
                config.deletedIndices.push_back(i);
            QuickSetDefaults::PrepareDefaults(config);
        },
        [](RouterConfig& config) { benchmark::DoNotOptimize(QuickSetDefaults::QuickSet(config, 2, 3)); });
}
BENCHMARK(BM_QuickSet)->Unit(benchmark::kMillisecond);

void BM_SavePolicyFile(benchmark::State& state)
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillTable(config, 100000);
    const auto file = TempFile("save.csv");
    for (auto _ : state)
        benchmark::DoNotOptimize(PolicyCsv::SavePolicyFile(config, file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SavePolicyFile)->Unit(benchmark::kMillisecond);

// Replace mode: an empty table takes a 100,000-line file.
void BM_LoadPolicyFile(benchmark::State& state)
{
    const auto file = TempFile("load.csv");
    WritePolicyFile(file, 100000);
    TimeOnFreshTable(
        state, [](RouterConfig&) {},
        [&](RouterConfig& config) { benchmark::DoNotOptimize(PolicyCsv::LoadPolicyFile(config, file, "1")); });
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadPolicyFile)->Unit(benchmark::kMillisecond);

// A provider list of 8,000 networks as providers publish them: blocks of /12
// to /24 over part of the address space, many of them neighbours or nested,
// one provider per region with a few lines of the other mixed in.
std::vector<NetworkMerge::Network> ProviderList(int count)
{
    std::mt19937 random(8000);
    std::vector<NetworkMerge::Network> lines;
    for (int i = 0; i < count; ++i) {
        const int length = std::uniform_int_distribution<int>(12, 24)(random);
        const uint32_t hostMask = ~uint32_t{0} << (32 - length);
        const uint32_t address = (0x3A000000u + (random() & 0x0FFFFFFF)) & hostMask;
        const int32_t group = (address >> 26 & 1) == 0 || random() % 20 == 0 ? 1 : 2;
        const std::string text = std::to_string(address >> 24) + '.' + std::to_string(address >> 16 & 255) + '.'
            + std::to_string(address >> 8 & 255) + '.' + std::to_string(address & 255);
        const std::string mask = std::to_string(hostMask >> 24) + '.' + std::to_string(hostMask >> 16 & 255) + '.'
            + std::to_string(hostMask >> 8 & 255) + '.' + std::to_string(hostMask & 255);
        lines.push_back({group, TextConvert::DottedToAddr(text), TextConvert::DottedToAddr(mask)});
    }
    return lines;
}

void BM_MergeNetworks(benchmark::State& state)
{
    const std::vector<NetworkMerge::Network> lines = ProviderList(int(state.range(0)));
    size_t after = 0;
    for (auto _ : state) {
        const NetworkMerge::Result result = NetworkMerge::Merge(lines);
        after = result.networks.size();
        benchmark::DoNotOptimize(after);
    }
    state.counters["after"] = double(after);
}
BENCHMARK(BM_MergeNetworks)->Arg(8000)->Unit(benchmark::kMillisecond);

// Filtering a table of mixed policies by an address: every policy is checked
// against its texts and its networks.
void BM_FilterPolicies(benchmark::State& state)
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    const int count = int(state.range(0));
    for (int i = 1; i <= count; ++i) {
        auto record = MakePolicy(i, uint32_t(i) << 8);
        record->protocol = i % 10;
        record->srcAddr = TextConvert::DottedToAddr("192.168.1.0");
        record->srcMask = TextConvert::DottedToAddr("255.255.255.0");
        record->portStart = uint16_t(i);
        record->portEnd = uint16_t(i + 10);
        record->wan = uint16_t(1 + i % 4);
        config.AppendPolicy(std::move(record));
    }
    config.lastIndex = count;
    size_t found = 0;
    for (auto _ : state) {
        found = PolicyFilter("61.128.5.1").MatchingPositions(config.policies).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FilterPolicies)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
