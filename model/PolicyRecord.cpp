#include "model/PolicyRecord.h"

#include <array>

void PolicyRecord::Reset()
{
    *this = PolicyRecord{};
}

void PolicyRecord::CopyFrom(const PolicyRecord& other)
{
    *this = other;
}

int PolicyRecord::SamePolicyTarget(const PolicyRecord& other) const
{
    return protocol == other.protocol && dstAddr == other.dstAddr && dstMask == other.dstMask
        && portStart == other.portStart && portEnd == other.portEnd;
}

const char* PolicyRecord::ProtocolName(int32_t code)
{
    static constexpr std::array<const char*, 10> names = {"TCP",  "UDP",  "FTP",     "TFTP", "HTTP",
                                                          "SMTP", "POP3", "TCP/UDP", "ALL",  "ICMP"};
    return code >= 0 && code < static_cast<int32_t>(names.size()) ? names[code] : "Unknown";
}

namespace {

// The port columns of the list: protocols with a fixed port show that port
// whatever the record holds; those with a free range show the record's ports.
struct PortTexts
{
    const char* start;
    const char* end;
};

// Null entries mean "the record's own port".
constexpr std::array<PortTexts, 10> fixedPorts = {{
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"21", "21"},
    {"69", "69"},
    {"80", "80"},
    {"25", "25"},
    {"110", "110"},
    {nullptr, nullptr},
    {"0", "65535"},
    {"ICMP", "ICMP"},
}};

std::string PortText(int32_t protocol, uint16_t port, bool start)
{
    if (protocol < 0 || protocol >= static_cast<int32_t>(fixedPorts.size()))
        return {};
    const char* fixed = start ? fixedPorts[protocol].start : fixedPorts[protocol].end;
    return fixed ? std::string(fixed) : std::to_string(port);
}

} // namespace

std::string PolicyRecord::StartPortText() const
{
    return PortText(protocol, portStart, true);
}

std::string PolicyRecord::EndPortText() const
{
    return PortText(protocol, portEnd, false);
}
