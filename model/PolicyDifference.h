#pragma once

#include <cstdint>

struct PolicyRecord;

// When two policies route differently: the one rule the apply plan uses to
// decide what the router needs, and that reading the router back compares with.
class PolicyDifference
{
public:
    // Protocol, WAN, and source and destination as network (address AND mask)
    // and mask. Ports count only for the protocols that carry a free range
    // (TCP, UDP, TCP/UDP); the others have fixed ports or none.
    static bool Differs(const PolicyRecord& a, const PolicyRecord& b);
    // True for TCP, UDP and TCP/UDP.
    static bool HasPortRange(int32_t protocol);
    // True when the router can take the policy: an index from 1, a protocol
    // 0-9 and a WAN 1-4. The blank record a failed read leaves is not.
    static bool Sendable(const PolicyRecord& record);
};
