// "defaults.csv" as any file might hold it, then the two steps that use its
// entries: matching them against a loaded table, checked against a plain
// scan of the table in file and table order, and Quick Set, checked against
// the table it must leave, worked out policy by policy from what the merge
// means rather than by replaying its steps.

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
#include <vector>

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
    const char* src = nullptr; // source and mask; none: 0.0.0.0/0.0.0.0
    const char* srcMask = nullptr;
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
// last a used-index list that ended in a comma left lastIndex at 0. In the
// first, one policy already has the LAN as its source and one the LAN's
// address with another mask.
const std::array<Fixture, 4> kFixtures{{
    {"192.168.1.1",
     "255.255.255.0",
     {{{1, 8, "10.0.0.0", "255.0.0.0", 0, 0, 3, "192.168.1.0", "255.255.255.0"},
       {2, 0, "10.0.0.0", "255.0.0.0", 0, 0, 1},
       {4, 8, "1.2.3.0", "255.255.255.0", 0, 0, 2, "192.168.1.0", "255.255.0.0"},
       {6, 8, "10.0.0.0", "255.0.0.0", 0, 0, 4}}},
     {5, 7},
     6},
    {"",
     "not a mask",
     {{{3, 8, "255.255.255.255", "255.255.255.255", 0, 0, 1},
       {5, 8, "0.0.0.0", "0.0.0.0", 0, 0, 2},
       {8, 9, "1.2.3.0", "255.255.255.0", 0, 0, 2},
       {9, 8, "1.2.3.0", "255.255.255.0", 0, 0, 1}}},
     {10, 11},
     9},
    {"10.1.2.3",
     "255.255.0.0",
     {{{1, 8, "10.0.0.0", "255.0.0.0", 0, 0, 2},
       {7, 8, "1.2.3.0", "255.255.255.0", 0, 0, 1},
       {kMax - 3, 8, "8.8.8.0", "255.255.255.0", 0, 0, 1},
       {kMax - 2, 1, "8.8.8.0", "255.255.255.0", 0, 0, 1}}},
     {kMax, kMax - 1},
     kMax - 2},
    {"192.168.1.1",
     "255.255.255.0",
     {{{1, 8, "10.0.0.0", "255.0.0.0", 0, 0, 1},
       {4, 8, "1.2.3.0", "255.255.255.0", 0, 0, 2},
       {6, 0, "8.8.8.0", "255.255.255.0", 0, 0, 3},
       {7, 8, "10.0.0.0", "255.0.0.0", 0, 0, 4}}},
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
        if (p.src) {
            record->srcAddr = TextConvert::DottedToAddr(p.src);
            record->srcMask = TextConvert::DottedToAddr(p.srcMask);
        }
        config.AppendPolicy(std::move(record));
    }
    config.lastIndex = fixture.lastIndex;
    config.deletedIndices.assign(fixture.deleted.begin(), fixture.deleted.end());
    QuickSetDefaults::LoadDefaults(config, file.path);
}

// The matching after a load, one comparison at a time, with the progress
// steps of the job's walk: one per policy passed over, the rest on a match.
int64_t PlainPrepare(RouterConfig& config)
{
    int64_t steps = 0;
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
                ++steps;
                continue;
            }
            steps += remaining;
            ++config.matchedDefaults;
            (entry->wan == 2 ? config.otherWan : config.cncWan) = record->wan;
            break;
        }
    }
    return steps;
}

// The table and quick-set state, copied out of the model.
struct TableState
{
    std::vector<PolicyRecord> policies;
    std::vector<int32_t> usedIndices;
    std::vector<int32_t> deletedIndices;
    int32_t lastIndex = 0;
    int32_t matchedDefaults = 0;
    int32_t cncWan = 0;
    int32_t otherWan = 0;
};

TableState Snapshot(const RouterConfig& config)
{
    TableState state;
    for (const auto& record : config.policies)
        state.policies.push_back(*record);
    state.usedIndices = config.usedIndices;
    state.deletedIndices = config.deletedIndices;
    state.lastIndex = config.lastIndex;
    state.matchedDefaults = config.matchedDefaults;
    state.cncWan = config.cncWan;
    state.otherWan = config.otherWan;
    return state;
}

// What Quick Set with WAN a (group 1) and b (any other group) must leave.
// Every entry belongs to the first policy of the original table with its
// target, or else becomes a new policy. A policy that entries belong to ends
// with the LAN source (the one every entry carries) and with the WAN of the
// last of them that names group 1 or 2; with none such, a policy whose source
// had to be corrected takes b, and any other keeps its WAN. New policies follow the highest index in the table (or
// lastIndex, when higher), in file order, and leave the pending deletions.
// Numbering past 2,147,483,647 refuses the whole merge.
bool ExpectedQuickSet(const TableState& before, const RouterConfig& config, int32_t a, int32_t b, TableState& after)
{
    const auto& entries = config.defaultEntries;
    const auto wanFor = [a, b](const PolicyRecord& entry) { return entry.wan == 1 ? a : b; };
    const auto grouped = [](const PolicyRecord& entry) { return entry.wan == 1 || entry.wan == 2; };

    std::vector<std::vector<const PolicyRecord*>> owners(before.policies.size());
    std::vector<const PolicyRecord*> unmatched;
    for (const auto& entry : entries) {
        const auto owner = std::find_if(before.policies.begin(), before.policies.end(),
                                        [&](const PolicyRecord& record) { return record.SamePolicyTarget(*entry); });
        if (owner == before.policies.end())
            unmatched.push_back(entry.get());
        else
            owners[static_cast<size_t>(owner - before.policies.begin())].push_back(entry.get());
    }
    int64_t base = std::max(before.lastIndex, 0);
    for (int32_t index : before.usedIndices)
        base = std::max<int64_t>(base, index);
    after = before;
    if (base + static_cast<int64_t>(unmatched.size()) > kMax)
        return false;

    after.cncWan = a;
    after.otherWan = b;
    after.matchedDefaults = static_cast<int32_t>(entries.size());
    for (size_t pos = 0; pos < owners.size(); ++pos) {
        if (owners[pos].empty())
            continue;
        PolicyRecord& record = after.policies[pos];
        const PolicyRecord& lan = *owners[pos].front();
        const bool sourceWrong = record.srcAddr != lan.srcAddr || record.srcMask != lan.srcMask;
        const PolicyRecord* lastGrouped = nullptr;
        for (const PolicyRecord* entry : owners[pos]) {
            if (!grouped(*entry))
                continue;
            lastGrouped = entry;
        }
        if (lastGrouped)
            record.wan = static_cast<uint16_t>(wanFor(*lastGrouped));
        else if (sourceWrong)
            record.wan = static_cast<uint16_t>(b);
        record.srcAddr = lan.srcAddr;
        record.srcMask = lan.srcMask;
    }
    for (const PolicyRecord* entry : unmatched) {
        PolicyRecord added = *entry;
        added.index = static_cast<int32_t>(++base);
        added.wan = static_cast<uint16_t>(wanFor(*entry));
        after.policies.push_back(added);
        after.usedIndices.push_back(added.index);
        std::erase(after.deletedIndices, added.index);
        after.lastIndex = added.index;
    }
    return true;
}

bool SameRecord(const PolicyRecord& x, const PolicyRecord& y)
{
    return x.index == y.index && x.protocol == y.protocol && x.srcAddr == y.srcAddr && x.dstAddr == y.dstAddr
        && x.srcMask == y.srcMask && x.dstMask == y.dstMask && x.portStart == y.portStart && x.portEnd == y.portEnd
        && x.wan == y.wan;
}

void CheckState(const RouterConfig& real, const TableState& expected, const char* step)
{
    const TableState state = Snapshot(real);
    FuzzInput::Check(state.matchedDefaults == expected.matchedDefaults && state.cncWan == expected.cncWan
                         && state.otherWan == expected.otherWan,
                     step);
    FuzzInput::Check(state.usedIndices == expected.usedIndices && state.deletedIndices == expected.deletedIndices
                         && state.lastIndex == expected.lastIndex,
                     step);
    FuzzInput::Check(state.policies.size() == expected.policies.size(), step);
    for (size_t i = 0; i < state.policies.size(); ++i)
        FuzzInput::Check(SameRecord(state.policies[i], expected.policies[i]), step);
}

void CheckSame(const RouterConfig& real, const RouterConfig& plain, const char* step)
{
    CheckState(real, Snapshot(plain), step);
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
        FuzzInput::Check(entry->protocol == 8 && entry->index == -1 && entry->portStart == 0 && entry->portEnd == 0
                             && entry->srcAddr == 0 && entry->srcMask == 0,
                         "a default entry is not an ALL policy to a destination");
    }

    const int64_t steps = QuickSetDefaults::PrepareDefaults(real);
    FuzzInput::Check(steps == PlainPrepare(plain), "PrepareDefaults progress");
    CheckSame(real, plain, "PrepareDefaults differs from the plain scan");

    for (const auto& entry : real.defaultEntries) {
        FuzzInput::Check(entry->srcAddr == real.defaultEntries.front()->srcAddr
                             && entry->srcMask == real.defaultEntries.front()->srcMask,
                         "the default entries differ in their source");
    }
    TableState expected;
    const bool accepted = ExpectedQuickSet(Snapshot(real), real, a, b, expected);
    const std::vector<std::unique_ptr<PolicyRecord>>& entries = real.defaultEntries;
    std::vector<PolicyRecord> entriesBefore;
    for (const auto& entry : entries)
        entriesBefore.push_back(*entry);

    const int done = QuickSetDefaults::QuickSet(real, a, b);
    FuzzInput::Check(done == (accepted ? 1 : 0), "QuickSet result");
    // A lastIndex short of the table stays so when nothing was added.
    if (real.lastIndex != 0 || real.policies.empty())
        CheckTableInvariants(real);
    CheckState(real, expected, "QuickSet left another table than the merge means");
    for (size_t i = 0; i < entries.size(); ++i)
        FuzzInput::Check(SameRecord(*entries[i], entriesBefore[i]), "QuickSet changed a default entry");
    return 0;
}
