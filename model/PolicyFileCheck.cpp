/*
 * Tests the text of a policy file line by line before it is loaded. Check drops a leading
 * byte-order mark and trailing blank lines, then records the first problem of each line through
 * CheckLine. When every line is flagged in one telling way, it marks the whole file as a snapshot
 * or a provider file instead. FaultyFields tests a single line against the same rules but gathers
 * every faulty field as a bit mask, and it does not allocate. Both rely on the same number, WAN
 * and address tests defined here.
 */
#include "model/PolicyFileCheck.h"

#include "model/LineReader.h"
#include "model/TextConvert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

constexpr size_t kPolicyFields = 8;
constexpr size_t kSnapshotFields = 9;

// n commas give n+1 fields, so an empty line yields one empty field and is flagged FieldCount with
// detail 1.
std::vector<std::string_view> SplitAtCommas(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// A decimal number of digits only, no sign or blank, at most `highest`.
bool IsNumberUpTo(std::string_view text, uint32_t highest, uint32_t* value = nullptr)
{
    // The ten-digit cap keeps number * 10 within uint64_t. Leading zeros count toward it, so
    // "00000000001" is refused.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + uint64_t(c - '0');
    }
    if (number > highest)
        return false;
    if (value)
        *value = uint32_t(number);
    return true;
}

bool IsWan(std::string_view text)
{
    uint32_t wan = 0;
    // "0" passes the digit test but fails here, since WAN numbers run from 1 to 4.
    return IsNumberUpTo(text, 4, &wan) && wan >= 1;
}

uint16_t FieldBit(size_t field)
{
    // Field numbers are 1-based: field 1 gives bit 0 and field 8 gives bit 7 (0x80). Bit 8 stays
    // free for kFieldCountFault.
    return uint16_t(1u << (field - 1));
}

std::optional<PolicyFileCheck::Flag> CheckLine(std::string_view line, size_t number)
{
    using Flag = PolicyFileCheck::Flag;
    const std::vector<std::string_view> fields = SplitAtCommas(line);
    if (fields.size() != kPolicyFields)
        return Flag{number, PolicyFileCheck::FieldCount, fields.size()};
    if (!IsNumberUpTo(fields[0], 9))
        return Flag{number, PolicyFileCheck::Protocol, 1};
    uint32_t start = 0;
    uint32_t end = 0;
    if (!IsNumberUpTo(fields[3], 65535, &start))
        return Flag{number, PolicyFileCheck::Port, 4};
    if (!IsNumberUpTo(fields[4], 65535, &end))
        return Flag{number, PolicyFileCheck::Port, 5};
    if (start > end)
        return Flag{number, PolicyFileCheck::PortOrder, 4};
    if (!IsWan(fields[5]))
        return Flag{number, PolicyFileCheck::Wan, 6};
    // These zero-based positions are the four address and mask fields. detail reports them as 2,
    // 3, 7 and 8.
    for (const size_t field : {1, 2, 6, 7}) {
        if (!TextConvert::IsDottedDecimal(fields[field]))
            return Flag{number, PolicyFileCheck::Address, field + 1};
    }
    return std::nullopt;
}

// An index (digits) and the unreadable mark.
bool IsUnreadableLine(std::string_view line)
{
    const size_t comma = line.find(',');
    // comma > 0 requires at least one digit before the mark, so ",unreadable" is not such a line.
    return comma != std::string_view::npos && comma > 0
        && std::all_of(line.begin(), line.begin() + comma, [](char c) { return c >= '0' && c <= '9'; })
        && PolicyFileCheck::IsUnreadableMark(line.substr(comma + 1));
}

} // namespace

bool PolicyFileCheck::IsUnreadableMark(std::string_view afterIndex)
{
    // The mark must end the text or be followed by a comma, so "unreadableX" does not count.
    return afterIndex.substr(0, kUnreadableMark.size()) == kUnreadableMark
        && (afterIndex.size() == kUnreadableMark.size() || afterIndex[kUnreadableMark.size()] == ',');
}

PolicyFileCheck::Result PolicyFileCheck::Check(std::string_view content)
{
    Result result;
    std::vector<std::string_view> lines = LineReader::SplitLines(LineReader::WithoutByteOrderMark(content));
    LineReader::DropTrailingBlankLines(lines);
    result.lines = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (std::optional<Flag> flag = CheckLine(lines[i], i + 1))
            result.flagged.push_back(*flag);
    }
    // Every line of a snapshot is flagged: nine fields, or the index of a
    // policy the router showed in a form Brisel cannot read.
    result.snapshot = !lines.empty() && result.flagged.size() == lines.size();
    // flagged[i] belongs to line i only because the check above found every line flagged.
    for (size_t i = 0; result.snapshot && i < lines.size(); ++i) {
        const Flag& flag = result.flagged[i];
        result.snapshot = (flag.problem == FieldCount && flag.detail == kSnapshotFields) || IsUnreadableLine(lines[i]);
    }
    // A snapshot is never also a provider file. Every line must be flagged with two or three
    // fields.
    result.providerFile = !result.snapshot && !lines.empty() && result.flagged.size() == lines.size()
        && std::all_of(result.flagged.begin(), result.flagged.end(), [](const Flag& flag) {
               return flag.problem == FieldCount && (flag.detail == 2 || flag.detail == 3);
           });
    return result;
}

uint16_t PolicyFileCheck::FaultyFields(std::string_view line)
{
    // Runs for every line a load parses: the fields are cut without a heap
    // allocation.
    if (size_t(std::count(line.begin(), line.end(), ',')) != kPolicyFields - 1)
        return kFieldCountFault;
    std::array<std::string_view, kPolicyFields> fields;
    size_t from = 0;
    for (size_t i = 0; i < kPolicyFields; ++i) {
        // The last field has no comma after it: npos is clamped to the line's end.
        const size_t comma = std::min(line.find(',', from), line.size());
        fields[i] = line.substr(from, comma - from);
        from = comma + 1;
    }
    uint16_t faults = 0;
    if (!IsNumberUpTo(fields[0], 9))
        faults |= FieldBit(1);
    uint32_t start = 0;
    uint32_t end = 0;
    const bool startOk = IsNumberUpTo(fields[3], 65535, &start);
    const bool endOk = IsNumberUpTo(fields[4], 65535, &end);
    if (!startOk)
        faults |= FieldBit(4);
    if (!endOk)
        faults |= FieldBit(5);
    // A start of 80 with an end of 20 sets bits 3 and 4, giving 0x18.
    if (startOk && endOk && start > end)
        faults |= FieldBit(4) | FieldBit(5);
    if (!IsWan(fields[5]))
        faults |= FieldBit(6);
    // Unlike CheckLine, these positions are 1-based.
    for (const size_t field : {2, 3, 7, 8}) {
        if (!TextConvert::IsDottedDecimal(fields[field - 1]))
            faults |= FieldBit(field);
    }
    return faults;
}
