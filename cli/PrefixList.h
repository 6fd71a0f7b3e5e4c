#pragma once

#include "model/CidrPrefix.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A provider's published list of networks: one "a.b.c.d/length" a line,
// blank lines and "#" comments (to the end of the line) skipped. Each network
// is read with the rule of the "defaults.csv" reader; a line it refuses is
// skipped and counted.
class PrefixList
{
public:
    struct Skipped
    {
        size_t line = 0; // from 1
        CidrPrefix::Status status = CidrPrefix::Status::Malformed;
    };

    struct Result
    {
        std::vector<CidrPrefix> networks; // in file order
        std::vector<Skipped> skipped;
        // Lines of the networks of length 0: they send every destination.
        std::vector<size_t> everyDestination;
    };

    static Result Read(std::string_view content);

    // The size limit of a list: room for over ten million networks of a
    // line each, comments included.
    static constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;
};
