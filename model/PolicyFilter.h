#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PolicyRecord;

// Finds policies by what the policy list shows of them. A policy matches when
// the typed text, blanks around it ignored and case ignored, is part of one of
// its list texts: the index, "WAN n", the protocol name, the four addresses
// and masks in dotted-decimal, or the two port texts. A text that is a whole
// address also matches a policy whose source or destination network holds
// that address ("61.128.5.1" finds 61.128.0.0/255.192.0.0). An empty text
// matches every policy.
class PolicyFilter
{
public:
    explicit PolicyFilter(std::string_view text);

    bool IsEmpty() const { return query.empty(); }
    bool Matches(const PolicyRecord& record) const;
    // The positions in `policies` of the matching policies, in table order.
    std::vector<size_t> MatchingPositions(const std::vector<std::unique_ptr<PolicyRecord>>& policies) const;

private:
    std::string query;               // lower case
    std::optional<uint32_t> address; // network byte order, when the text is a whole address
};
