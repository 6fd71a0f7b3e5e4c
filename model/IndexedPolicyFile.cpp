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

} // namespace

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

void IndexedPolicyFile::LoadInto(RouterConfig& config, std::vector<PolicyRecord> policies)
{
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
    std::erase_if(config.deletedIndices, [&placed](int32_t index) { return placed.contains(index); });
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
