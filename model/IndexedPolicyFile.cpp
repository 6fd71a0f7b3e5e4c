#include "model/IndexedPolicyFile.h"

#include "model/LineReader.h"
#include "model/PolicyCsv.h"
#include "model/PolicyFileCheck.h"
#include "model/RouterConfig.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Digits only, no sign or blank, from 1 to the highest 32-bit index.
std::optional<int32_t> PolicyIndex(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

IndexedPolicyFile::Problem FromPolicyCheck(PolicyFileCheck::Problem problem)
{
    switch (problem) {
    case PolicyFileCheck::FieldCount: return IndexedPolicyFile::FieldCount;
    case PolicyFileCheck::Protocol: return IndexedPolicyFile::Protocol;
    case PolicyFileCheck::Port: return IndexedPolicyFile::Port;
    case PolicyFileCheck::PortOrder: return IndexedPolicyFile::PortOrder;
    case PolicyFileCheck::Wan: return IndexedPolicyFile::Wan;
    case PolicyFileCheck::Address: return IndexedPolicyFile::Address;
    }
    return IndexedPolicyFile::FieldCount;
}

// The eight fields after the index, checked as a line of a policy file. The
// field numbers of a flag count the index as field 1. The policy check would
// skip a byte-order mark at the start of its text, which the field's parser
// would not: here it is a flaw of the protocol field.
std::optional<IndexedPolicyFile::Flag> CheckFields(std::string_view fields, size_t line)
{
    if (fields.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        return IndexedPolicyFile::Flag{line, IndexedPolicyFile::Protocol, 2};
    const PolicyFileCheck::Result check = PolicyFileCheck::Check(fields);
    if (check.flagged.empty())
        return std::nullopt;
    const PolicyFileCheck::Flag& flag = check.flagged.front();
    return IndexedPolicyFile::Flag{line, FromPolicyCheck(flag.problem), flag.detail + 1};
}

constexpr size_t kMarkLength = IndexedPolicyFile::kUnreadableMark.size();

// What an index left alone by a restore takes: the router's policy as Brisel
// knows it, so the apply plan sends nothing for it; nothing when the router
// holds nothing there; the table's own entry when neither is known.
std::optional<PolicyRecord> AsRouterHolds(const RouterConfig& config, int32_t index)
{
    const RouterCopy& copy = config.routerCopy;
    switch (copy.StateOf(index)) {
    case RouterCopy::State::Held: return *copy.HeldPolicy(index);
    case RouterCopy::State::Unreadable: return *copy.UnreadableAsRead(index);
    case RouterCopy::State::NotHeld:
        if (copy.ListKnown())
            return std::nullopt;
        break;
    case RouterCopy::State::Unknown: break;
    }
    const PolicyRecord* entry = config.PolicyAt(index);
    return entry ? std::optional<PolicyRecord>(*entry) : std::nullopt;
}

} // namespace

std::vector<int32_t> IndexedPolicyFile::Result::UnreadableIndices() const
{
    std::vector<int32_t> indices;
    indices.reserve(unreadable.size());
    for (const Unreadable& kept : unreadable)
        indices.push_back(kept.index);
    return indices;
}

IndexedPolicyFile::Result IndexedPolicyFile::Read(std::string_view content)
{
    Result result;
    std::vector<std::string_view> lines = LineReader::SplitLines(PolicyCsv::WithoutByteOrderMark(content));
    LineReader::DropTrailingBlankLines(lines);
    result.lines = lines.size();
    result.policies.reserve(lines.size());
    std::unordered_map<int32_t, size_t> firstLineOf;
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t number = i + 1;
        const std::string_view line = lines[i];
        const size_t comma = line.find(',');
        const std::optional<int32_t> index = PolicyIndex(line.substr(0, comma));
        if (!index) {
            result.flagged.push_back({number, Index, 1});
            continue;
        }
        const std::string_view rest = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
        if (PolicyFileCheck::IsUnreadableMark(rest)) {
            const auto [first, isNew] = firstLineOf.try_emplace(*index, number);
            if (!isNew)
                result.flagged.push_back({number, RepeatedIndex, first->second});
            else
                result.unreadable.push_back({*index, std::string(rest.substr(std::min(rest.size(), kMarkLength + 1)))});
            continue;
        }
        // A line of another form (a provider file's three fields) is told by
        // its field count, not as a repeat of an index it only seems to have.
        const size_t fieldCount = size_t(std::count(line.begin(), line.end(), ',')) + 1;
        if (fieldCount != 9) {
            result.flagged.push_back({number, FieldCount, fieldCount});
            continue;
        }
        const auto [first, isNew] = firstLineOf.try_emplace(*index, number);
        if (!isNew) {
            result.flagged.push_back({number, RepeatedIndex, first->second});
            continue;
        }
        const std::string_view fields = line.substr(comma + 1);
        if (std::optional<Flag> flag = CheckFields(fields, number)) {
            result.flagged.push_back(*flag);
            continue;
        }
        PolicyRecord record;
        PolicyCsv::ParsePolicyLine(record, fields);
        record.index = *index;
        result.policies.push_back(record);
    }
    return result;
}

std::string IndexedPolicyFile::FormatLine(const PolicyRecord& record)
{
    // A policy loaded from a line it could not keep as written is saved as
    // that line, as the policy file saves it: the file keeps what its author wrote.
    if (record.fieldFaults != 0 && record.lineAsWritten)
        return std::to_string(record.index) + ',' + *record.lineAsWritten;
    std::string line = std::to_string(record.index) + ',' + PolicyCsv::FormatPolicyLine(record);
    line.pop_back();
    return line;
}

std::string IndexedPolicyFile::FormatLine(const Unreadable& unreadable)
{
    std::string line = std::to_string(unreadable.index) + ',' + std::string(kUnreadableMark) + ',';
    for (const char c : unreadable.shown)
        line += (c == '\r' || c == '\n') ? '?' : c;
    return line;
}

std::string IndexedPolicyFile::Describe(const std::vector<Unreadable>& unreadable, size_t listed)
{
    std::string text;
    for (size_t i = 0; i < unreadable.size() && i < listed; ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(unreadable[i].index) + " (" + unreadable[i].shown + ')';
    }
    if (unreadable.size() > listed)
        text += ", ...";
    return text;
}

std::string IndexedPolicyFile::Format(const RouterConfig& config)
{
    std::string text;
    text.reserve(config.policies.size() * 72);
    for (const auto& record : config.policies) {
        text += FormatLine(*record);
        text += "\r\n";
    }
    return text;
}

void IndexedPolicyFile::LoadInto(RouterConfig& config, std::vector<PolicyRecord> policies,
                                 const std::vector<int32_t>& leftAlone)
{
    const std::unordered_set<int32_t> kept(leftAlone.begin(), leftAlone.end());
    std::erase_if(policies, [&kept](const PolicyRecord& policy) { return kept.contains(policy.index); });
    for (const int32_t index : kept) {
        if (std::optional<PolicyRecord> now = AsRouterHolds(config, index))
            policies.push_back(*now);
    }
    config.ClearTable();
    std::stable_sort(policies.begin(), policies.end(),
                     [](const PolicyRecord& a, const PolicyRecord& b) { return a.index < b.index; });
    std::unordered_set<int32_t> placed;
    for (const PolicyRecord& policy : policies) {
        if (!placed.insert(policy.index).second)
            continue;
        config.AppendPolicy(std::make_unique<PolicyRecord>(policy));
    }
    config.lastIndex = config.usedIndices.empty() ? 0 : config.usedIndices.back();
    std::erase_if(config.deletedIndices, [&](int32_t index) { return placed.contains(index) || kept.contains(index); });
    config.TableChanged();
}

bool IndexedPolicyFile::IndicesHaveGaps(const RouterConfig& config)
{
    const auto& used = config.usedIndices;
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i] != int32_t(i + 1))
            return true;
    }
    return false;
}
