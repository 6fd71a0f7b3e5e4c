#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An IPv4 network written "a.b.c.d/length", as providers publish their
// address blocks. One rule for every reader: four decimal numbers 0-255
// without leading zeros, a slash, a length 0-32 without leading zeros, and
// no host bits set under the mask. Blanks around the text are ignored.
class CidrPrefix
{
public:
    enum class Status { Ok, Malformed, NoLength, LengthAbove32, HostBitsSet };

    // Reads `text`; the fields below are meaningful only when status is Ok.
    static CidrPrefix Parse(std::string_view text);

    // The three-field "defaults.csv" line for this network: "group,address,mask".
    std::string DefaultsLine(int group) const;

    Status status = Status::Malformed;
    uint32_t address = 0; // network byte order, like every address in the model
    uint32_t mask = 0;    // network byte order
    int length = 0;
};
