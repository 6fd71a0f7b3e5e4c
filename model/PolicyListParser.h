#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RouterConfig;
struct PolicyRecord;

// Turns the replies of "network policy -used" and "network policy -s N"
// into the policy table.
class PolicyListParser
{
public:
    // Appends the listed indices and sets lastIndex; 1 when "Used Index:" was found.
    static int ParseUsedIndices(RouterConfig& config, std::string_view reply);
    // Fills the labelled fields of `record`; 1 when "Protocol: " was found.
    static int ParsePolicy(RouterConfig& config, std::string_view reply, PolicyRecord& record);

    // The indices of a "network policy -used" reply. False when the label is
    // missing or the list is cut short (a piece that is not an index from 1);
    // "Used Index:" with nothing after it is the empty table.
    static bool ReadUsedList(std::string_view reply, std::vector<int32_t>& indices);
    // True when a "network policy -s N" reply shows every field readably: all
    // eight labels with a value, a known protocol word, and addresses that are
    // dotted addresses (an unreadable one would parse as 255.255.255.255).
    static bool ShowsWholePolicy(std::string_view reply);
    // Why a "network policy -s N" reply does not show a whole policy: the
    // first line whose value cannot be read ("Protocol: GRE"), or the first
    // label missing ("no Dest IP"). Empty when it shows a whole policy.
    // `everyLabel`: all eight labels came with a value, so the router showed
    // a whole policy, in a form Brisel cannot read when the text is not empty.
    static std::string UnreadablePart(std::string_view reply, bool& everyLabel);
};
