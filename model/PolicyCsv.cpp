#include "model/PolicyCsv.h"

#include "model/LineReader.h"
#include "model/PolicyFileCheck.h"
#include "model/PolicyInsertion.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The eight fields of a line. A comma that is missing counts as standing
// just before the line: the field it should end is empty, and the search
// for the next comma starts again at the beginning of the line.
std::array<std::string_view, 8> SplitFields(std::string_view line)
{
    std::array<std::string_view, 8> fields;
    size_t start = 0;
    for (size_t i = 0; i < 7; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields[i] = {};
            start = 0;
        } else {
            fields[i] = line.substr(start, comma - start);
            start = comma + 1;
        }
    }
    fields[7] = line.substr(start);
    return fields;
}

} // namespace

std::string_view PolicyCsv::WithoutByteOrderMark(std::string_view content)
{
    return LineReader::WithoutByteOrderMark(content);
}

std::string PolicyCsv::FormatPolicyLine(const PolicyRecord& record)
{
    using TextConvert::AddrToDotted;
    std::string line = std::to_string(record.protocol);
    for (const std::string& field :
         {AddrToDotted(record.srcAddr), AddrToDotted(record.srcMask), std::to_string(record.portStart),
          std::to_string(record.portEnd), std::to_string(record.wan), AddrToDotted(record.dstAddr),
          AddrToDotted(record.dstMask)}) {
        line += ',';
        line += field;
    }
    line += '\n';
    return line;
}

int PolicyCsv::ParsePolicyLine(PolicyRecord& record, std::string_view line)
{
    // Whatever the conversions below cannot keep as written is marked, so
    // the policy is shown but never sent.
    record.fieldFaults = PolicyFileCheck::FaultyFields(line);
    record.lineAsWritten = record.fieldFaults ? std::make_shared<const std::string>(line) : nullptr;
    // A line is zero-terminated text: a NUL byte ends it.
    line = line.substr(0, line.find('\0'));
    const auto fields = SplitFields(line);
    using TextConvert::DottedToAddr;
    using TextConvert::ParseDecimal16;
    record.protocol = TextConvert::ParseDecimal(fields[0]);
    record.srcAddr = DottedToAddr(fields[1]);
    record.srcMask = DottedToAddr(fields[2]);
    record.portStart = ParseDecimal16(fields[3]);
    record.portEnd = ParseDecimal16(fields[4]);
    record.wan = ParseDecimal16(fields[5]);
    record.dstAddr = DottedToAddr(fields[6]);
    record.dstMask = DottedToAddr(fields[7]);
    return 1;
}

bool PolicyCsv::SavePolicyFile(RouterConfig& config, const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // Lines end with CR LF; one write of the whole text keeps large tables fast.
    std::string text;
    text.reserve(config.policies.size() * 64);
    for (const auto& record : config.policies) {
        std::string line = FormatPolicyLine(*record);
        line.pop_back();
        // A policy whose line could not be kept as written is saved as that
        // line: the file keeps what its author wrote, and loads flagged again.
        text += record->fieldFaults != 0 && record->lineAsWritten ? *record->lineAsWritten : line;
        text += "\r\n";
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

PolicyCsv::LoadResult PolicyCsv::LoadPolicyFile(RouterConfig& config, const std::filesystem::path& file,
                                                std::string_view indexText)
{
    // An index below 1 is no policy index at all; the load-file dialog never
    // passes one, and numbering policies from 0 or below would break the
    // table, so such a load is refused.
    const int32_t first = TextConvert::ParseDecimal(indexText);
    if (first < 1)
        return LoadRefused;

    std::string content;
    if (!LineReader::ReadFile(file, content))
        return LoadCannotOpen;
    return LoadPolicyText(config, content, first);
}

PolicyCsv::LoadResult PolicyCsv::LoadPolicyText(RouterConfig& config, std::string_view content, int32_t first)
{
    if (first < 1)
        return LoadRefused;
    std::vector<std::string_view> lines = LineReader::SplitLines(WithoutByteOrderMark(content));
    LineReader::DropTrailingBlankLines(lines);
    const auto lineCount = static_cast<int64_t>(lines.size());

    auto& used = config.usedIndices;
    const auto insertAt = static_cast<size_t>(
        std::find_if(used.begin(), used.end(), [first](int32_t index) { return index >= first; }) - used.begin());
    const std::vector<int32_t> following(used.begin() + static_cast<std::ptrdiff_t>(insertAt), used.end());

    // Every index after the load must fit 32 bits: the last new one, and each
    // following policy moved up by the number of lines.
    constexpr int64_t maxIndex = std::numeric_limits<int32_t>::max();
    if (lineCount > 0) {
        const int64_t highestFollowing = following.empty() ? 0 : *std::max_element(following.begin(), following.end());
        if (first + lineCount - 1 > maxIndex || highestFollowing + lineCount > maxIndex)
            return LoadRefused;
    }
    const auto shift = static_cast<int32_t>(lineCount);

    config.deletedIndices = PolicyInsertion::DeletedAfterInsert(config.deletedIndices, following, first, shift);

    // Each following policy moves up once per line.
    if (shift > 0) {
        for (size_t pos = insertAt; pos < used.size(); ++pos) {
            config.policies[pos]->index += shift;
            used[pos] += shift;
        }
    }

    std::vector<std::unique_ptr<PolicyRecord>> added;
    std::vector<int32_t> addedIndices;
    added.reserve(lines.size());
    addedIndices.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        auto record = std::make_unique<PolicyRecord>();
        ParsePolicyLine(*record, lines[i]);
        record->index = first + static_cast<int32_t>(i);
        addedIndices.push_back(record->index);
        added.push_back(std::move(record));
    }
    const auto at = static_cast<std::ptrdiff_t>(insertAt);
    config.policies.insert(config.policies.begin() + at, std::make_move_iterator(added.begin()),
                           std::make_move_iterator(added.end()));
    used.insert(used.begin() + at, addedIndices.begin(), addedIndices.end());
    config.lastIndex = used.empty() ? 0 : used.back();
    config.TableChanged();
    return Loaded;
}
