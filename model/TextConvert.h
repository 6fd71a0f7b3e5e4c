#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The number and address conversions used wherever texts meet the model.
namespace TextConvert {

// Dotted-decimal text to a network-order IPv4 value, with the rules of the
// platform's inet_addr; a text that is no valid address gives 0xFFFFFFFF.
uint32_t DottedToAddr(std::string_view text);
// True for four decimal numbers 0-255 joined by dots, without signs, blanks
// or leading zeros: the only form whose DottedToAddr value is what it says
// (inet_addr also takes "1.2.3", hex and octal parts, each meaning another
// address).
bool IsDottedDecimal(std::string_view text);
// Network-order value to its standard dotted-decimal form.
std::string AddrToDotted(uint32_t addr);
// The standard decimal rule: leading blanks, optional sign, digits up to the
// first non-digit, 0 for none. Saturates at the 32-bit limits.
int32_t ParseDecimal(std::string_view text);
// ParseDecimal kept modulo 65536, for the 16-bit port and WAN fields.
uint16_t ParseDecimal16(std::string_view text);

} // namespace TextConvert
