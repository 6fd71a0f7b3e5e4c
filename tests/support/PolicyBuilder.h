#pragma once

#include "model/PolicyRecord.h"
#include "model/TextConvert.h"

#include <cstdint>
#include <memory>

// Builds one policy for a test, field by field, from readable values:
//   PolicyBuilder(7).Protocol(8).Destination("10.0.0.0", "255.0.0.0").Wan(2).Build()
// Fields not named keep the values of a plain policy: TCP, 0.0.0.0/0.0.0.0 on
// both sides, ports 0-0, WAN 1.
class PolicyBuilder
{
public:
    explicit PolicyBuilder(int32_t index)
    {
        record.index = index;
        record.protocol = 0;
        record.wan = 1;
    }

    PolicyBuilder& Protocol(int32_t protocol)
    {
        record.protocol = protocol;
        return *this;
    }
    PolicyBuilder& Source(const char* address, const char* mask)
    {
        record.srcAddr = TextConvert::DottedToAddr(address);
        record.srcMask = TextConvert::DottedToAddr(mask);
        return *this;
    }
    PolicyBuilder& Destination(const char* address, const char* mask)
    {
        record.dstAddr = TextConvert::DottedToAddr(address);
        record.dstMask = TextConvert::DottedToAddr(mask);
        return *this;
    }
    PolicyBuilder& Ports(uint16_t start, uint16_t end)
    {
        record.portStart = start;
        record.portEnd = end;
        return *this;
    }
    PolicyBuilder& Wan(uint16_t wan)
    {
        record.wan = wan;
        return *this;
    }

    PolicyRecord Record() const { return record; }
    std::unique_ptr<PolicyRecord> Build() const { return std::make_unique<PolicyRecord>(record); }

private:
    PolicyRecord record;
};
