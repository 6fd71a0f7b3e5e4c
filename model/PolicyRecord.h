#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One routing policy. Addresses and masks are IPv4 values in network byte
// order; ports and WAN are 16-bit, so any number stored there wraps modulo 65536.
struct PolicyRecord
{
    int32_t index = -1;    // the router's 1-based policy index
    int32_t protocol = -1; // protocol code 0-9 (see ProtocolName)
    uint32_t srcAddr = 0;
    uint32_t dstAddr = 0;
    uint32_t srcMask = 0;
    uint32_t dstMask = 0;
    uint16_t portStart = 0;
    uint16_t portEnd = 0;
    uint16_t wan = 65535; // WAN 1-4; the provider group in a quick-set default entry
    // Which fields of the file line this policy was loaded from were not
    // taken as written (bits of PolicyFileCheck::FaultyFields). A policy with
    // any such field holds values the file did not say and is never sent.
    uint16_t fieldFaults = 0;
    // With fieldFaults: that line as the file had it, so that saving the
    // table writes it back unchanged instead of the values shown.
    std::shared_ptr<const std::string> lineAsWritten;

    // Sets every field to its reset value.
    void Reset();
    // Copies every field.
    void CopyFrom(const PolicyRecord& other);
    // 1 when protocol, destination address and mask and both ports are equal.
    int SamePolicyTarget(const PolicyRecord& other) const;

    // "TCP" ... "ICMP" for codes 0-9, "Unknown" for anything else.
    static const char* ProtocolName(int32_t code);
    // The texts the policy list shows in its two port columns.
    std::string StartPortText() const;
    std::string EndPortText() const;
};
