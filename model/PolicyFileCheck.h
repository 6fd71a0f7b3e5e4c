#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Checks the lines of a policy file against the form Brisel writes them in,
// before the file is loaded: eight comma-separated fields, protocol 0-9,
// ports 0-65535 with start <= end, WAN 1-4, addresses and masks in dotted
// decimal. The loader takes any line (a field that is no number reads as 0,
// one that is no address as 255.255.255.255); the check tells which lines
// would load as something other than what they say. It changes nothing.
class PolicyFileCheck
{
public:
    enum Problem { FieldCount, Protocol, Port, PortOrder, Wan, Address };

    // The first problem of one line.
    struct Flag
    {
        size_t line = 0; // from 1
        Problem problem = FieldCount;
        // FieldCount: the number of fields found; Address: the field, 1-8.
        size_t detail = 0;
    };

    struct Result
    {
        size_t lines = 0;
        // Every flagged line, in file order.
        std::vector<Flag> flagged;
        // Every line has nine fields: a snapshot of a table, index first,
        // not a policy file.
        bool snapshot = false;
        // Every line has two or three fields: a provider networks file (the
        // one Quick Set reads), not a policy file.
        bool providerFile = false;
    };

    // A snapshot keeps a policy the router showed in a form Brisel cannot
    // read as "INDEX,unreadable,TEXT" (see IndexedPolicyFile). No policy line
    // has the mark: its field there is the protocol number.
    static constexpr std::string_view kUnreadableMark = "unreadable";
    // Whether the text after a line's index is the mark, alone or followed
    // by a comma and the text.
    static bool IsUnreadableMark(std::string_view afterIndex);

    // Bits of FaultyFields: bit n-1 for field n of the eight, and one for a
    // line that does not have eight fields at all.
    static constexpr uint16_t kFieldCountFault = 1u << 8;

    // Checks the whole text of a file. A UTF-8 byte-order mark at its start is
    // skipped, as the loader skips it; lines end as the loader ends them.
    // Blank lines at the end of the file are no lines: the loader skips them too.
    static Result Check(std::string_view content);

    // Every field of one line that the loader would not take as written (a
    // number out of its range, an address that is not four numbers 0-255, a
    // start port above the end port: both port bits), or kFieldCountFault;
    // 0 for a line that loads exactly as it says.
    static uint16_t FaultyFields(std::string_view line);
};
