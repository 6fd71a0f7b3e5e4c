#include "model/QuickSetDefaults.h"

#include "model/CidrPrefix.h"
#include "model/LineReader.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t protocolAll = 8;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view line)
{
    while (!line.empty() && IsSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsSpace(line.back()))
        line.remove_suffix(1);
    return line;
}

std::unique_ptr<PolicyRecord> MakeEntry(std::string_view group, uint32_t address, uint32_t mask)
{
    auto entry = std::make_unique<PolicyRecord>();
    entry->wan = TextConvert::ParseDecimal16(group);
    entry->protocol = protocolAll;
    entry->dstAddr = address;
    entry->dstMask = mask;
    return entry;
}

// One "defaults.csv" line. Two fields: group and a network "a.b.c.d/length",
// which must be valid (else null: the line is skipped). Otherwise group,
// destination address, destination mask, each address in plain dotted
// decimal (else null: inet_addr would read "1.2.3" or "010.0.0.0" as another
// network, and a text it refuses as 255.255.255.255). A comma that is missing
// counts as standing just before the line, so its field is empty and the
// field after it is the whole line.
std::unique_ptr<PolicyRecord> ParseDefaultLine(std::string_view line)
{
    const size_t first = line.find(',');
    if (first == std::string_view::npos)
        return nullptr; // its address field would be empty
    const std::string_view group = line.substr(0, first);
    const size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) {
        const CidrPrefix network = CidrPrefix::Parse(line.substr(first + 1));
        if (network.status != CidrPrefix::Status::Ok)
            return nullptr;
        return MakeEntry(group, network.address, network.mask);
    }
    const std::string_view address = line.substr(first + 1, second - first - 1);
    const std::string_view mask = line.substr(second + 1);
    if (!TextConvert::IsDottedDecimal(address) || !TextConvert::IsDottedDecimal(mask))
        return nullptr;
    return MakeEntry(group, TextConvert::DottedToAddr(address), TextConvert::DottedToAddr(mask));
}

// What SamePolicyTarget compares, as a hash key: finding an entry's first
// matching policy is then one lookup instead of a scan of the table.
struct TargetKey
{
    int32_t protocol;
    uint32_t dstAddr;
    uint32_t dstMask;
    uint16_t portStart;
    uint16_t portEnd;

    explicit TargetKey(const PolicyRecord& r)
        : protocol(r.protocol),
          dstAddr(r.dstAddr),
          dstMask(r.dstMask),
          portStart(r.portStart),
          portEnd(r.portEnd)
    {
    }
    bool operator==(const TargetKey&) const = default;
};

struct TargetKeyHash
{
    size_t operator()(const TargetKey& k) const
    {
        uint64_t h = (uint64_t{k.dstAddr} << 32 | k.dstMask) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t{static_cast<uint32_t>(k.protocol)} << 32 | uint64_t{k.portStart} << 16 | k.portEnd)
            * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// The fields Quick Set gives a policy it takes over, as bits of
// PolicyRecord::fieldFaults: the source address and mask (fields 2 and 3)
// and the WAN (field 6).
constexpr uint16_t kSourceFields = (1u << 1) | (1u << 2);
constexpr uint16_t kWanField = 1u << 5;
constexpr uint16_t kQuickSetFields = kSourceFields | kWanField;

// A field Quick Set has given its value holds what the table shows, whatever
// the file line said: its mark goes, and with the last one the line as
// written, so Save writes and Apply sends the policy as shown.
void ClearFaultsOfFieldsSet(PolicyRecord& record, bool wanSet)
{
    record.fieldFaults &= static_cast<uint16_t>(~(kSourceFields | (wanSet ? kWanField : 0)));
    if (record.fieldFaults == 0)
        record.lineAsWritten.reset();
}

// A policy loaded from a line whose protocol, ports or destination were not
// kept as written has only a guessed target: no provider network matches it.
bool TargetAsWritten(const PolicyRecord& record)
{
    return (record.fieldFaults & ~kQuickSetFields) == 0;
}

// Position of the first record of each target among the first `count` policies.
using FirstMatch = std::unordered_map<TargetKey, size_t, TargetKeyHash>;

FirstMatch IndexTargets(const RouterConfig& config, size_t count)
{
    FirstMatch first;
    first.reserve(count);
    for (size_t pos = 0; pos < count; ++pos) {
        if (TargetAsWritten(*config.policies[pos]))
            first.try_emplace(TargetKey(*config.policies[pos]), pos);
    }
    return first;
}

PolicyRecord* FindTarget(const RouterConfig& config, const FirstMatch& first, const PolicyRecord& entry)
{
    const auto it = first.find(TargetKey(entry));
    return it == first.end() ? nullptr : config.policies[it->second].get();
}

// Progress steps add up without overflowing: a huge table stops at the end.
int64_t AddSteps(int64_t steps, int64_t more)
{
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    return more > most - steps ? most : steps + more;
}

} // namespace

int QuickSetDefaults::LoadDefaults(RouterConfig& config, const std::filesystem::path& file, LineReader::Status* status)
{
    constexpr size_t kNamedSkips = 10;
    config.defaultEntries.clear();
    config.skippedDefaultLines = 0;
    config.firstSkippedDefaultLines.clear();
    config.everyDestinationDefaults = 0;
    std::string content;
    const LineReader::Status read = LineReader::Read(file, content);
    config.defaultsTooLarge = read == LineReader::Status::TooLarge;
    if (status)
        *status = read;
    if (read != LineReader::Status::Read)
        return 0;
    const std::vector<std::string_view> lines = LineReader::SplitLines(content);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line is zero-terminated text: a NUL byte ends it.
        const std::string_view line = Trim(lines[i].substr(0, lines[i].find('\0')));
        if (line.empty())
            continue;
        std::unique_ptr<PolicyRecord> entry = ParseDefaultLine(line);
        if (!entry) {
            ++config.skippedDefaultLines;
            if (config.firstSkippedDefaultLines.size() < kNamedSkips)
                config.firstSkippedDefaultLines.push_back(static_cast<int32_t>(i + 1));
            continue;
        }
        if (entry->dstMask == 0)
            ++config.everyDestinationDefaults;
        config.defaultEntries.push_back(std::move(entry));
    }
    return 1;
}

NetworkMerge::Result QuickSetDefaults::MergeDefaults(RouterConfig& config)
{
    std::vector<NetworkMerge::Network> lines;
    lines.reserve(config.defaultEntries.size());
    for (const auto& entry : config.defaultEntries)
        lines.push_back({int32_t(entry->wan), entry->dstAddr, entry->dstMask});
    NetworkMerge::Result merged = NetworkMerge::Merge(lines);

    // Every other field of an entry comes from the provider's first entry.
    std::unordered_map<int32_t, const PolicyRecord*> shapes;
    for (const auto& entry : config.defaultEntries)
        shapes.try_emplace(int32_t(entry->wan), entry.get());
    std::vector<std::unique_ptr<PolicyRecord>> entries;
    entries.reserve(merged.networks.size());
    config.everyDestinationDefaults = 0;
    for (const NetworkMerge::Network& network : merged.networks) {
        const auto shape = shapes.find(network.group);
        auto entry = std::make_unique<PolicyRecord>(shape != shapes.end() ? *shape->second : PolicyRecord());
        entry->wan = uint16_t(network.group);
        entry->dstAddr = network.address;
        entry->dstMask = network.mask;
        if (entry->dstMask == 0)
            ++config.everyDestinationDefaults;
        entries.push_back(std::move(entry));
    }
    config.defaultEntries = std::move(entries);
    return merged;
}

int64_t QuickSetDefaults::PrepareDefaults(RouterConfig& config)
{
    const uint32_t mask = TextConvert::DottedToAddr(config.routerInfo.subnetAddress);
    const uint32_t network = TextConvert::DottedToAddr(config.routerInfo.ipAddress) & mask;
    for (const auto& entry : config.defaultEntries) {
        entry->srcMask = mask;
        entry->srcAddr = network;
    }

    // Progress as the job's comparison walk would move it: every policy
    // passed over is one step, and a match jumps over all that remain.
    const auto policyCount = static_cast<int64_t>(config.policies.size());
    int64_t remaining = policyCount * static_cast<int64_t>(config.defaultEntries.size());
    const FirstMatch first = IndexTargets(config, config.policies.size());
    config.matchedDefaults = 0;
    int64_t steps = 0;
    for (const auto& entry : config.defaultEntries) {
        const auto it = first.find(TargetKey(*entry));
        if (it == first.end()) {
            remaining -= policyCount;
            steps = AddSteps(steps, policyCount);
            continue;
        }
        const auto passed = static_cast<int64_t>(it->second);
        remaining -= passed;
        steps = AddSteps(steps, passed + remaining);
        ++config.matchedDefaults;
        const uint16_t wan = config.policies[it->second]->wan;
        if (entry->wan == 2)
            config.otherWan = wan;
        else
            config.cncWan = wan;
    }
    return steps;
}

namespace {

// New policies are numbered after lastIndex. A router's used-index list that
// ends in a comma (or a number below 1) leaves lastIndex below indices that are
// in the table; numbering from there would give a new policy the index of an
// existing one, and Apply would overwrite that policy on the router. So the
// numbering starts after the highest index actually in the table.
int32_t NumberingBase(const RouterConfig& config)
{
    int32_t base = std::max(config.lastIndex, 0);
    for (int32_t index : config.usedIndices)
        base = std::max(base, index);
    return base;
}

} // namespace

int QuickSetDefaults::QuickSet(RouterConfig& config, int32_t a, int32_t b)
{
    const size_t searched = config.policies.size();
    const FirstMatch first = IndexTargets(config, searched);

    // Refuse before changing anything when a new policy would be numbered
    // beyond the 32-bit index range.
    int64_t unmatched = 0;
    for (const auto& entry : config.defaultEntries)
        unmatched += FindTarget(config, first, *entry) ? 0 : 1;
    const int32_t base = NumberingBase(config);
    if (int64_t{base} + unmatched > std::numeric_limits<int32_t>::max())
        return 0;

    config.cncWan = a;
    config.otherWan = b;
    config.matchedDefaults = static_cast<int32_t>(config.defaultEntries.size());
    if (unmatched > 0)
        config.lastIndex = base;
    const int64_t firstNew = int64_t{base} + 1;
    for (const auto& entry : config.defaultEntries) {
        const uint16_t group = entry->wan;
        const int32_t wan = group == 1 ? a : b;
        if (PolicyRecord* record = FindTarget(config, first, *entry)) {
            const bool differs = (group == 1 && record->wan != a) || (group == 2 && record->wan != b)
                || record->srcAddr != entry->srcAddr || record->srcMask != entry->srcMask;
            if (differs) {
                record->wan = static_cast<uint16_t>(wan);
                record->srcAddr = entry->srcAddr;
                record->srcMask = entry->srcMask;
            }
            // The source is Quick Set's now; the WAN too when it was set, or
            // compared (groups 1 and 2).
            ClearFaultsOfFieldsSet(*record, differs || group == 1 || group == 2);
            continue;
        }
        auto added = std::make_unique<PolicyRecord>();
        added->CopyFrom(*entry);
        added->index = ++config.lastIndex;
        added->wan = static_cast<uint16_t>(wan);
        config.AppendPolicy(std::move(added));
    }
    if (unmatched > 0)
        config.RemoveDeletedRange(static_cast<int32_t>(firstNew), config.lastIndex);
    config.TableChanged();
    return 1;
}

namespace {

constexpr int32_t kProtocolAll = 8;

bool HasQuickSetShape(const PolicyRecord& record, uint32_t lanAddr, uint32_t lanMask)
{
    return record.protocol == kProtocolAll && record.portStart == 0 && record.portEnd == 0 && record.srcAddr == lanAddr
        && record.srcMask == lanMask;
}

} // namespace

int64_t QuickSetDefaults::RemoveUnlisted(RouterConfig& config)
{
    if (config.defaultEntries.empty())
        return 0;
    const uint32_t lanMask = TextConvert::DottedToAddr(config.routerInfo.subnetAddress);
    const uint32_t lanAddr = TextConvert::DottedToAddr(config.routerInfo.ipAddress) & lanMask;
    std::unordered_map<TargetKey, size_t, TargetKeyHash> listed;
    for (const auto& entry : config.defaultEntries)
        listed.try_emplace(TargetKey(*entry), 0);

    // One pass that keeps the rest in order: removing policies one by one
    // would move the tail of the table once per removal.
    size_t kept = 0;
    int64_t removed = 0;
    bool lastRemoved = false;
    for (size_t pos = 0; pos < config.policies.size(); ++pos) {
        PolicyRecord& record = *config.policies[pos];
        if (HasQuickSetShape(record, lanAddr, lanMask) && !listed.contains(TargetKey(record))) {
            config.AddDeleted(record.index);
            lastRemoved = lastRemoved || record.index == config.lastIndex;
            ++removed;
            continue;
        }
        if (kept != pos) {
            config.policies[kept] = std::move(config.policies[pos]);
            config.usedIndices[kept] = config.usedIndices[pos];
        }
        ++kept;
    }
    config.policies.resize(kept);
    config.usedIndices.resize(kept);
    if (lastRemoved)
        config.lastIndex = config.usedIndices.empty() ? 0 : config.usedIndices.back();
    config.TableChanged();
    return removed;
}
