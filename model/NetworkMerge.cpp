#include "model/NetworkMerge.h"

#include "model/TextConvert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// Addresses as host-order numbers; a range is half-open, so its end may be
// 2^32 and needs 64 bits.
uint32_t ToHost(uint32_t network)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &network, sizeof bytes);
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint32_t ToNetwork(uint32_t host)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(host >> 24), static_cast<unsigned char>(host >> 16),
                                    static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host)};
    uint32_t network = 0;
    std::memcpy(&network, bytes, sizeof network);
    return network;
}

struct Piece
{
    uint64_t end;
    int32_t group;
};

// Disjoint address ranges by start, each owned by the provider of the first
// line that covered it.
using Claims = std::map<uint64_t, Piece>;

// How many of a range's addresses already belonged to another provider, and
// to which one (the first met).
struct ClaimOutcome
{
    uint64_t taken = 0;
    int32_t keptBy = 0;
};

// Gives the parts of [start, end) that no earlier line covered to `group`.
ClaimOutcome Claim(Claims& claims, uint64_t start, uint64_t end, int32_t group)
{
    ClaimOutcome outcome;
    auto it = claims.upper_bound(start);
    if (it != claims.begin() && std::prev(it)->second.end > start)
        --it;
    uint64_t cursor = start;
    while (cursor < end) {
        if (it == claims.end() || it->first >= end) {
            claims.emplace_hint(it, cursor, Piece{end, group});
            break;
        }
        if (it->first > cursor)
            claims.emplace_hint(it, cursor, Piece{it->first, group});
        if (it->second.group != group) {
            if (outcome.taken == 0)
                outcome.keptBy = it->second.group;
            outcome.taken += std::min(end, it->second.end) - std::max(cursor, it->first);
        }
        cursor = std::max(cursor, it->second.end);
        ++it;
    }
    return outcome;
}

// A line's block and provider, to know a repeated line.
struct LineKey
{
    uint32_t address;
    uint32_t mask;
    int32_t group;
    bool operator==(const LineKey&) const = default;
};

struct LineKeyHash
{
    size_t operator()(const LineKey& k) const
    {
        const uint64_t h = (uint64_t{k.address} << 32 | k.mask) * 0x9E3779B97F4A7C15ull
            ^ uint64_t(uint32_t(k.group)) * 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 29));
    }
};

// The fewest aligned blocks that make up [start, end): each block is the
// largest one that starts at the current address and fits.
void AppendBlocks(std::vector<NetworkMerge::Network>& out, int32_t group, uint64_t start, uint64_t end)
{
    while (start < end) {
        int length = start == 0 ? 0 : 32 - std::countr_zero(start);
        while (start + (uint64_t{1} << (32 - length)) > end)
            ++length;
        const uint32_t mask = length == 0 ? 0 : ~uint32_t{0} << (32 - length);
        out.push_back({group, ToNetwork(uint32_t(start)), ToNetwork(mask)});
        start += uint64_t{1} << (32 - length);
    }
}

bool IsBlock(const NetworkMerge::Network& line)
{
    const int length = NetworkMerge::PrefixLength(line.mask);
    return length >= 0 && (line.address & ~line.mask) == 0;
}

} // namespace

int NetworkMerge::PrefixLength(uint32_t mask)
{
    const uint32_t host = ToHost(mask);
    const int ones = std::countl_one(host);
    return std::countr_zero(host) + ones == 32 || host == 0 ? ones : -1;
}

std::string NetworkMerge::DefaultsLine(const Network& network)
{
    return std::to_string(network.group) + ',' + TextConvert::AddrToDotted(network.address) + ','
        + TextConvert::AddrToDotted(network.mask);
}

NetworkMerge::Result NetworkMerge::Merge(const std::vector<Network>& lines)
{
    Result result;
    std::unordered_map<int32_t, size_t> providerOf; // group -> position in result.counts
    Claims claims;
    std::unordered_map<LineKey, ClaimOutcome, LineKeyHash> claimed;
    std::vector<std::vector<Network>> asWritten; // by provider
    for (size_t line = 0; line < lines.size(); ++line) {
        const Network& network = lines[line];
        const auto [provider, isNew] = providerOf.try_emplace(network.group, result.counts.size());
        if (isNew) {
            result.counts.push_back({network.group, 0, 0});
            asWritten.emplace_back();
        }
        ++result.counts[provider->second].before;
        if (!IsBlock(network)) {
            asWritten[provider->second].push_back(network);
            ++result.keptAsWritten;
            continue;
        }
        const uint64_t start = ToHost(network.address);
        const uint64_t end = start + (uint64_t{1} << (32 - PrefixLength(network.mask)));
        // A repeated line finds its range as the first one left it: that one
        // took every free address in it. Claiming only once keeps a list of
        // many repeated wide blocks from walking all the pieces each time.
        const auto [seen, first] = claimed.try_emplace(LineKey{network.address, network.mask, network.group});
        if (first)
            seen->second = Claim(claims, start, end, network.group);
        const ClaimOutcome outcome = seen->second;
        if (outcome.taken > 0)
            result.overlaps.push_back({line, outcome.keptBy, outcome.taken == end - start});
    }

    // Each provider's ranges, in address order, joined where they touch.
    std::vector<std::vector<std::pair<uint64_t, uint64_t>>> ranges(result.counts.size());
    for (const auto& [start, piece] : claims) {
        auto& own = ranges[providerOf.at(piece.group)];
        if (!own.empty() && own.back().second == start)
            own.back().second = piece.end;
        else
            own.emplace_back(start, piece.end);
    }
    for (size_t provider = 0; provider < result.counts.size(); ++provider) {
        ProviderCount& count = result.counts[provider];
        const size_t first = result.networks.size();
        for (const auto& [start, end] : ranges[provider])
            AppendBlocks(result.networks, count.group, start, end);
        result.networks.insert(result.networks.end(), asWritten[provider].begin(), asWritten[provider].end());
        count.after = result.networks.size() - first;
    }
    return result;
}
