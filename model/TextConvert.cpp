#include "model/TextConvert.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace TextConvert {

namespace {

// The model's texts are zero-terminated by nature: a NUL byte ends them.
std::string_view UpToNul(std::string_view text)
{
    const auto nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

uint32_t DottedToAddr(std::string_view text)
{
    // inet_addr needs a zero-terminated copy; reusing one buffer keeps file
    // loads free of a heap allocation per field.
    thread_local std::string buffer;
    buffer.assign(UpToNul(text));
    return static_cast<uint32_t>(::inet_addr(buffer.c_str()));
}

bool IsDottedDecimal(std::string_view text)
{
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = part < 3 ? text.find('.', start) : text.size();
        if (dot == std::string_view::npos)
            return false;
        const std::string_view digits = text.substr(start, dot - start);
        if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
            return false;
        int value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return false;
        start = dot + 1;
    }
    return true;
}

std::string AddrToDotted(uint32_t addr)
{
    // Network order: the first byte in memory is the first number.
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &addr, bytes.size());
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

int32_t ParseDecimal(std::string_view text)
{
    text = UpToNul(text);
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // Accumulate in 64 bits and stop growing once past the 32-bit limit, so
    // any run of digits saturates instead of overflowing.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        if (value <= limit)
            value = value * 10 + (text[pos] - '0');
    }
    if (negative)
        return value >= limit ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(-value);
    return value >= limit ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(value);
}

uint16_t ParseDecimal16(std::string_view text)
{
    // Conversion to an unsigned type is defined modulo 2^16.
    return static_cast<uint16_t>(ParseDecimal(text));
}

} // namespace TextConvert
