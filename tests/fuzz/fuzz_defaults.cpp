// "defaults.csv" as any file might hold it, then the two steps that use its
// entries: matching them against a loaded table and Quick Set. Both are
// checked against a plain scan of the table in file and table order.

#include "model/PolicyRecord.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/fuzz/TableChecks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

namespace {

struct FixturePolicy
{
    int32_t index;
    int32_t protocol;
    const char* dst;
    const char* dstMask;
    uint16_t portStart;
    uint16_t portEnd;
    uint16_t wan;
};

struct Fixture
{
    const char* ipAddress;
    const char* subnetAddress;
    std::array<FixturePolicy, 4> policies;
    std::array<int32_t, 2> deleted;
    int32_t lastIndex;
};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Tables whose policies match typical entries (protocol ALL, ports 0-0),
// with one target twice; one ends just below the index limit, and in the
// last a used-index list that ended in a comma left lastIndex at 0.
const std::array<Fixture, 4> kFixtures{{
    {"192.168.1.1", "255.255.255.0",
     {{{1, 8, "10.0.0.0", "255.0.0.0", 0, 0, 3}, {2, 0, "10.0.0.0", "255.0.0.0", 0, 0, 1},
       {4, 8, "1.2.3.0", "255.255.255.0", 0, 0, 2}, {6, 8, "10.0.0.0", "255.0.0.0", 0, 0, 4}}},
     {5, 7},
     6},
    {"", "not a mask",
     {{{3, 8, "255.255.255.255", "255.255.255.255", 0, 0, 1}, {5, 8, "0.0.0.0", "0.0.0.0", 0, 0, 2},
       {8, 9, "1.2.3.0", "255.255.255.0", 0, 0, 2}, {9, 8, "1.2.3.0", "255.255.255.0", 0, 0, 1}}},
     {10, 11},
     9},
    {"10.1.2.3", "255.255.0.0",
     {{{1, 8, "10.0.0.0", "255.0.0.0", 0, 0, 2}, {7, 8, "1.2.3.0", "255.255.255.0", 0, 0, 1},
       {kMax - 3, 8, "8.8.8.0", "255.255.255.0", 0, 0, 1}, {kMax - 2, 1, "8.8.8.0", "255.255.255.0", 0, 0, 1}}},
     {kMax, kMax - 1},
     kMax - 2},
    {"192.168.1.1", "255.255.255.0",
     {{{1, 8, "10.0.0.0", "255.0.0.0", 0, 0, 1}, {4, 8, "1.2.3.0", "255.255.255.0", 0, 0, 2},
       {6, 0, "8.8.8.0", "255.255.255.0", 0, 0, 3}, {7, 8, "10.0.0.0", "255.0.0.0", 0, 0, 4}}},
     {8, 2},
     0},
}};

void Fill(RouterConfig& config, const Fixture& fixture, const FuzzTempFile& file)
{
    config.routerInfo.ipAddress = fixture.ipAddress;
    config.routerInfo.subnetAddress = fixture.subnetAddress;
    for (const FixturePolicy& p : fixture.policies) {
        auto record = std::make_unique<PolicyRecord>();
        record->index = p.index;
        record->protocol = p.protocol;
        record->dstAddr = TextConvert::DottedToAddr(p.dst);
        record->dstMask = TextConvert::DottedToAddr(p.dstMask);
        record->portStart = p.portStart;
        record->portEnd = p.portEnd;
        record->wan = p.wan;
        config.AppendPolicy(std::move(record));
    }
    config.lastIndex = fixture.lastIndex;
    config.deletedIndices.assign(fixture.deleted.begin(), fixture.deleted.end());
    QuickSetDefaults::LoadDefaults(config, file.path);
}

PolicyRecord* FirstMatch(RouterConfig& config, const PolicyRecord& entry, size_t searched)
{
    for (size_t pos = 0; pos < searched; ++pos) {
        if (config.policies[pos]->SamePolicyTarget(entry))
            return config.policies[pos].get();
    }
    return nullptr;
}

// The matching after a load, one comparison at a time, with the progress
// steps of the job's walk: one per policy passed over, the rest on a match.
void PlainPrepare(RouterConfig& config)
{
    const uint32_t mask = TextConvert::DottedToAddr(config.routerInfo.subnetAddress);
    const uint32_t network = TextConvert::DottedToAddr(config.routerInfo.ipAddress) & mask;
    int64_t remaining = static_cast<int64_t>(config.policies.size() * config.defaultEntries.size());
    config.matchedDefaults = 0;
    for (const auto& entry : config.defaultEntries) {
        entry->srcMask = mask;
        entry->srcAddr = network;
        for (const auto& record : config.policies) {
            if (!record->SamePolicyTarget(*entry)) {
                --remaining;
                ++config.progressPos;
                continue;
            }
            config.progressPos += remaining;
            ++config.matchedDefaults;
            (entry->wan == 2 ? config.otherWan : config.cncWan) = record->wan;
            break;
        }
    }
}

int PlainQuickSet(RouterConfig& config, int32_t a, int32_t b)
{
    const size_t searched = config.policies.size();
    int64_t unmatched = 0;
    for (const auto& entry : config.defaultEntries)
        unmatched += FirstMatch(config, *entry, searched) ? 0 : 1;
    // New policies follow the highest index in the table, even where
    // lastIndex fell short of it.
    int32_t base = std::max(config.lastIndex, 0);
    for (int32_t index : config.usedIndices)
        base = std::max(base, index);
    if (base + unmatched > kMax)
        return 0;
    if (unmatched > 0)
        config.lastIndex = base;
    config.cncWan = a;
    config.otherWan = b;
    config.matchedDefaults = static_cast<int32_t>(config.defaultEntries.size());
    for (const auto& entry : config.defaultEntries) {
        const int32_t wan = entry->wan == 1 ? a : b;
        if (PolicyRecord* record = FirstMatch(config, *entry, searched)) {
            if ((entry->wan == 1 && record->wan != a) || (entry->wan == 2 && record->wan != b)
                || record->srcAddr != entry->srcAddr || record->srcMask != entry->srcMask) {
                record->wan = static_cast<uint16_t>(wan);
                record->srcAddr = entry->srcAddr;
                record->srcMask = entry->srcMask;
                record->changed = 1;
            }
            continue;
        }
        auto added = std::make_unique<PolicyRecord>();
        added->CopyFrom(*entry);
        added->changed = 1;
        added->index = ++config.lastIndex;
        added->wan = static_cast<uint16_t>(wan);
        config.AppendPolicy(std::move(added));
        config.RemoveDeleted(config.lastIndex);
    }
    return 1;
}

bool SameRecord(const PolicyRecord& x, const PolicyRecord& y)
{
    return x.changed == y.changed && x.index == y.index && x.protocol == y.protocol && x.srcAddr == y.srcAddr
           && x.dstAddr == y.dstAddr && x.srcMask == y.srcMask && x.dstMask == y.dstMask
           && x.portStart == y.portStart && x.portEnd == y.portEnd && x.wan == y.wan;
}

void CheckSame(const RouterConfig& real, const RouterConfig& plain, const char* step)
{
    FuzzInput::Check(real.matchedDefaults == plain.matchedDefaults && real.cncWan == plain.cncWan
                         && real.otherWan == plain.otherWan,
                     step);
    FuzzInput::Check(real.usedIndices == plain.usedIndices && real.deletedIndices == plain.deletedIndices
                         && real.lastIndex == plain.lastIndex,
                     step);
    FuzzInput::Check(real.policies.size() == plain.policies.size(), step);
    for (size_t i = 0; i < real.policies.size(); ++i)
        FuzzInput::Check(SameRecord(*real.policies[i], *plain.policies[i]), step);
    for (size_t i = 0; i < real.defaultEntries.size(); ++i)
        FuzzInput::Check(SameRecord(*real.defaultEntries[i], *plain.defaultEntries[i]), step);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Fixture& fixture = kFixtures[input.Choose(kFixtures.size())];
    const auto a = static_cast<int32_t>(input.Choose(4) + 1);
    const auto b = static_cast<int32_t>(input.Choose(4) + 1);
    const FuzzTempFile file("defaults.csv", input.Rest());

    RouterConfig real{RouterConfig::NoDefaults{}};
    RouterConfig plain{RouterConfig::NoDefaults{}};
    Fill(real, fixture, file);
    Fill(plain, fixture, file);
    for (const auto& entry : real.defaultEntries) {
        FuzzInput::Check(entry->protocol == 8 && entry->index == -1 && entry->changed == 0 && entry->portStart == 0
                             && entry->portEnd == 0 && entry->srcAddr == 0 && entry->srcMask == 0,
                         "a default entry is not an ALL policy to a destination");
    }

    QuickSetDefaults::PrepareDefaults(real);
    PlainPrepare(plain);
    FuzzInput::Check(real.progressPos == plain.progressPos, "PrepareDefaults progress");
    CheckSame(real, plain, "PrepareDefaults differs from the plain scan");

    const int done = QuickSetDefaults::QuickSet(real, a, b);
    FuzzInput::Check(done == PlainQuickSet(plain, a, b), "QuickSet result");
    // A lastIndex short of the table stays so when nothing was added.
    if (real.lastIndex != 0 || real.policies.empty())
        CheckTableInvariants(real);
    CheckSame(real, plain, "QuickSet differs from the plain scan");
    return 0;
}
