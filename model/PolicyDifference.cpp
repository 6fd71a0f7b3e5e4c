/*
 * Compares two policy records by how the router would route them, and checks whether a record's
 * index, protocol and WAN lie in the ranges the router takes.
 */
#include "model/PolicyDifference.h"

#include "model/PolicyRecord.h"

namespace {

constexpr int32_t kTcp = 0;
constexpr int32_t kUdp = 1;
constexpr int32_t kTcpUdp = 7;
constexpr int32_t kLastProtocol = 9;
constexpr uint16_t kLastWan = 4;

bool SameNetwork(uint32_t addrA, uint32_t maskA, uint32_t addrB, uint32_t maskB)
{
    return maskA == maskB && (addrA & maskA) == (addrB & maskB);
}

} // namespace

bool PolicyDifference::Differs(const PolicyRecord& a, const PolicyRecord& b)
{
    if (a.protocol != b.protocol || a.wan != b.wan)
        return true;
    if (!SameNetwork(a.srcAddr, a.srcMask, b.srcAddr, b.srcMask)
        || !SameNetwork(a.dstAddr, a.dstMask, b.dstAddr, b.dstMask))
        return true;
    // The protocols are already equal here, so checking a's protocol decides for both.
    return HasPortRange(a.protocol) && (a.portStart != b.portStart || a.portEnd != b.portEnd);
}

bool PolicyDifference::HasPortRange(int32_t protocol)
{
    return protocol == kTcp || protocol == kUdp || protocol == kTcpUdp;
}

bool PolicyDifference::Sendable(const PolicyRecord& record)
{
    return record.index >= 1 && record.protocol >= 0 && record.protocol <= kLastProtocol && record.wan >= 1
        && record.wan <= kLastWan;
}
