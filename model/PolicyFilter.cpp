/*
 * Lower-cases and trims the query once, then tests each policy by whether any of its list texts
 * contains the query. Every text is formatted into one reusable 32-byte buffer. When the query
 * reads as a whole address, network membership of source or destination is tested first.
 * MatchingPositions applies Matches to each policy in table order.
 */
#include "model/PolicyFilter.h"

#include "model/CidrPrefix.h"
#include "model/PolicyRecord.h"

#include <charconv>
#include <cstring>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// One list text at a time, built in place: filtering a large table must not
// allocate for every cell.
class FieldText
{
public:
    std::string_view Dotted(uint32_t addr)
    {
        unsigned char bytes[4];
        // The bytes are taken in memory order. For an address in network byte order the first
        // octet comes first, e.g. 61.128.0.0.
        std::memcpy(bytes, &addr, sizeof bytes);
        size = 0;
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                buffer[size++] = '.';
            Number(bytes[i]);
        }
        return {buffer, size};
    }

    std::string_view Decimal(const char* prefix, int64_t value)
    {
        size = 0;
        while (*prefix)
            buffer[size++] = *prefix++;
        Number(value);
        return {buffer, size};
    }

    std::string_view LowerCase(std::string_view text)
    {
        size = 0;
        // Only the first 32 characters are lowered and searched.
        for (const char c : text.substr(0, sizeof buffer))
            buffer[size++] = Lower(c);
        return {buffer, size};
    }

private:
    void Number(int64_t value)
    {
        // to_chars writes after any prefix already in the buffer. size becomes the offset of the
        // last character written plus one.
        size = size_t(std::to_chars(buffer + size, buffer + sizeof buffer, value).ptr - buffer);
    }

    char buffer[32];
    size_t size = 0;
};

bool Holds(uint32_t network, uint32_t mask, uint32_t address)
{
    // A mask of 0 holds every address; counting it would make any address
    // find every policy with an open source, which finds nothing useful.
    return mask != 0 && (address & mask) == (network & mask);
}

} // namespace

PolicyFilter::PolicyFilter(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    query.reserve(text.size());
    for (const char c : text)
        query += Lower(c);
    // address is set only when the text with "/32" added parses as a whole host prefix.
    const CidrPrefix host = CidrPrefix::Parse(query + "/32");
    if (host.status == CidrPrefix::Status::Ok)
        address = host.address;
}

bool PolicyFilter::Matches(const PolicyRecord& record) const
{
    if (query.empty())
        return true;
    // The address test comes before the text search, so an address inside a network matches even
    // when no text contains it.
    if (address && (Holds(record.dstAddr, record.dstMask, *address) || Holds(record.srcAddr, record.srcMask, *address)))
        return true;
    const auto has = [this](std::string_view field) { return field.find(query) != std::string_view::npos; };
    FieldText text;
    // Each call overwrites the one buffer. That works only because || evaluates left to right and
    // each has() finishes with its view before the next text is built.
    return has(text.Decimal("", record.index)) || has(text.Decimal("wan ", record.wan))
        || has(text.LowerCase(PolicyRecord::ProtocolName(record.protocol))) || has(text.Dotted(record.srcAddr))
        || has(text.Dotted(record.srcMask)) || has(text.Dotted(record.dstAddr)) || has(text.Dotted(record.dstMask))
        || has(text.LowerCase(record.StartPortText())) || has(text.LowerCase(record.EndPortText()));
}

std::vector<size_t> PolicyFilter::MatchingPositions(const std::vector<std::unique_ptr<PolicyRecord>>& policies) const
{
    std::vector<size_t> positions;
    for (size_t pos = 0; pos < policies.size(); ++pos) {
        if (Matches(*policies[pos]))
            positions.push_back(pos);
    }
    return positions;
}
