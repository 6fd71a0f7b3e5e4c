#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Shrinks a provider list: within each provider, the fewest networks that
// cover exactly the addresses the provider's lines cover (neighbours and
// nested blocks become one block: 1.0.0.0/24 and 1.0.1.0/24 make 1.0.0.0/23).
//
// An address listed for two providers stays with the provider of the first
// line that holds it, as Quick Set's first match gives it today, and the
// later line is reported. The merged networks of different providers never
// overlap, so the result routes the same whatever order the router's table
// holds them in.
class NetworkMerge
{
public:
    // One line of a provider list. Addresses and masks in network byte order,
    // like every address in the model; group is the provider (1 CNC, 2 TeleCom).
    struct Network
    {
        int32_t group = 0;
        uint32_t address = 0;
        uint32_t mask = 0;
        bool operator==(const Network&) const = default;
    };

    // Networks before and after merging for one provider.
    struct ProviderCount
    {
        int32_t group = 0;
        size_t before = 0;
        size_t after = 0;
    };

    // A line some of whose addresses an earlier line gave to another provider.
    struct Overlap
    {
        size_t line = 0;    // position of the line in the input, from 0
        int32_t keptBy = 0; // the provider that keeps those addresses
        bool whole = false; // true: no address of the line stays with its own provider
    };

    struct Result
    {
        // Providers in the order of their first line; within one, by address.
        // Lines that are no address block (a mask that is no prefix, or
        // address bits under the mask) follow their provider's blocks as written.
        std::vector<Network> networks;
        std::vector<ProviderCount> counts; // in the order of `networks`
        std::vector<Overlap> overlaps;     // by line
        size_t keptAsWritten = 0;          // lines that are no address block
    };

    static Result Merge(const std::vector<Network>& lines);

    // The prefix length of `mask`, or -1 when the mask is no run of ones
    // followed by zeros.
    static int PrefixLength(uint32_t mask);
    // The three-field "defaults.csv" line: "group,address,mask".
    static std::string DefaultsLine(const Network& network);
};
