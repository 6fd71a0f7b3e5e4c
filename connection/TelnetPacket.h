#pragma once

#include <cstdint>

// Whatever one read of the socket delivered: at most 4000 bytes.
struct TelnetPacket
{
    static constexpr int kMaxLength = 4000;
    int32_t length = 0;
    char data[kMaxLength];
};
