/*
 * Reads an IPv4 network written "a.b.c.d/length" into a status, a network-order address and mask,
 * and a length, and prints a parsed network as a defaults line. Parse trims blanks, reads the
 * address through DottedQuad and PlainNumber, then the length, then refuses any bit set below the
 * mask. It returns at the first failure with only the status set. Values are built in host order
 * and turned into network order only after every check has passed.
 */
#include "model/CidrPrefix.h"

#include "model/TextConvert.h"

#include <cstring>
#include <optional>

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only, no leading zero unless the number is 0, at most `maxDigits`.
// A leading zero is refused because some tools read "010" as octal.
std::optional<uint32_t> PlainNumber(std::string_view text, size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    return value;
}

// Four numbers 0-255 separated by dots, as a host-order value.
std::optional<uint32_t> DottedQuad(std::string_view text)
{
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts end at a dot and the last takes the rest, so "1.2.3.4.5" fails
        // because "4.5" is not digits only.
        const size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const std::optional<uint32_t> number = PlainNumber(text.substr(0, dot), 3);
        if (!number || *number > 255)
            return std::nullopt;
        value = value << 8 | *number;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return value;
}

uint32_t ToNetworkOrder(uint32_t host)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(host >> 24), static_cast<unsigned char>(host >> 16),
                                    static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host)};
    uint32_t network = 0;
    // The bytes are laid out most significant first, so the copied value is in network order
    // whatever the machine's byte order.
    std::memcpy(&network, bytes, sizeof network);
    return network;
}

} // namespace

CidrPrefix CidrPrefix::Parse(std::string_view text)
{
    CidrPrefix prefix;
    text = TrimBlanks(text);
    const size_t slash = text.find('/');
    const std::optional<uint32_t> address = DottedQuad(text.substr(0, slash));
    if (!address)
        return prefix;
    const std::string_view lengthText = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    if (lengthText.empty()) {
        prefix.status = Status::NoLength;
        return prefix;
    }
    // Any run of digits is a length; one above 32 is told apart from a typo.
    const bool digitsOnly = lengthText.find_first_not_of("0123456789") == std::string_view::npos;
    const std::optional<uint32_t> length = PlainNumber(lengthText, 2);
    if (!length) {
        // A digit run that PlainNumber refused, such as "100", is too long rather than a typo;
        // "07" or "3x" is malformed.
        prefix.status = digitsOnly && lengthText.front() != '0' ? Status::LengthAbove32 : Status::Malformed;
        return prefix;
    }
    if (*length > 32) {
        prefix.status = Status::LengthAbove32;
        return prefix;
    }
    // Shifting a 32-bit value by 32 is undefined, so length 0 is handled apart; /24 gives
    // 0xFFFFFF00.
    const uint32_t hostMask = *length == 0 ? 0 : ~uint32_t{0} << (32 - *length);
    if ((*address & ~hostMask) != 0) {
        prefix.status = Status::HostBitsSet;
        return prefix;
    }
    prefix.status = Status::Ok;
    prefix.address = ToNetworkOrder(*address);
    prefix.mask = ToNetworkOrder(hostMask);
    prefix.length = static_cast<int>(*length);
    return prefix;
}

std::string CidrPrefix::DefaultsLine(int group) const
{
    return std::to_string(group) + ',' + TextConvert::AddrToDotted(address) + ',' + TextConvert::AddrToDotted(mask);
}
