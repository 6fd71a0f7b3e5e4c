#pragma once

#include <string_view>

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
    // Advances the progress one step only when it returns 0.
    static int ParsePolicy(RouterConfig& config, std::string_view reply, PolicyRecord& record);
};
