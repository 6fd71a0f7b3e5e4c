/*
 * Reads the router's text replies: the list of used policy indices and the labelled fields of one
 * policy. ReadUsedList validates the list strictly and only returns indices. ParseUsedIndices
 * appends to the config without that checking, sets lastIndex and calls TableChanged.
 * UnreadablePart requires every label and names the first address or protocol it cannot read.
 * ParsePolicy stores whatever labelled values it finds. Each reply is read through a single
 * scanner, with the labels looked for in one fixed order.
 */
#include "model/PolicyListParser.h"

#include "model/PolicyRecord.h"
#include "model/ReplyScanner.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

// The router's protocol words in code order. Every word found in the value
// sets its code, so the last one wins: "TCP/UDP" also holds "TCP" and "UDP".
constexpr std::array<std::string_view, 10> protocolWords = {"TCP",  "UDP",  "FTP",     "TFTP", "HTTP",
                                                            "SMTP", "POP3", "TCP/UDP", "ALL",  "ICMP"};

void SetProtocol(PolicyRecord& record, std::string_view value)
{
    for (size_t code = 0; code < protocolWords.size(); ++code) {
        // For "TCP/UDP" the code becomes 0, then 1, then 7, so it ends as 7. A value containing no
        // word leaves record.protocol as it was.
        if (value.find(protocolWords[code]) != std::string_view::npos)
            record.protocol = static_cast<int32_t>(code);
    }
}

// "WAN2" or "WAN 2": the first three characters are skipped. A shorter
// value has nothing left to read and gives 0.
uint16_t WanNumber(std::string_view value)
{
    return TextConvert::ParseDecimal16(value.substr(std::min<size_t>(3, value.size())));
}

bool IsIndexText(std::string_view piece)
{
    while (!piece.empty() && piece.front() == ' ')
        piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ')
        piece.remove_suffix(1);
    if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    // Index 0 is refused, since indices start at 1.
    return TextConvert::ParseDecimal(piece) >= 1;
}

bool IsAddressText(std::string_view value)
{
    // DottedToAddr gives all ones for text it cannot read. The literal all-ones address is
    // therefore accepted by name.
    return TextConvert::DottedToAddr(value) != 0xFFFFFFFFu || value == "255.255.255.255";
}

} // namespace

bool PolicyListParser::ReadUsedList(std::string_view reply, std::vector<int32_t>& indices)
{
    indices.clear();
    ReplyScanner scanner(reply);
    if (!scanner.FindLabel("Used Index:"))
        return false;
    std::string_view list = scanner.RestOfLine();
    // A blank list is a valid empty table: indices stays empty and the result is true.
    if (list.find_first_not_of(' ') == std::string_view::npos)
        return true;
    while (true) {
        const size_t comma = list.find(',');
        const std::string_view piece = list.substr(0, comma);
        // An empty piece, as a trailing comma leaves, fails here and the whole list is refused.
        if (!IsIndexText(piece))
            return false;
        indices.push_back(TextConvert::ParseDecimal(piece));
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

bool PolicyListParser::ShowsWholePolicy(std::string_view reply)
{
    bool everyLabel = false;
    // The label flag is not needed here. An empty result means every label was found and no value
    // was unreadable.
    return UnreadablePart(reply, everyLabel).empty();
}

std::string PolicyListParser::UnreadablePart(std::string_view reply, bool& everyLabel)
{
    everyLabel = false;
    ReplyScanner scanner(reply);
    // The value as a message can show it: printable, and not too long.
    const auto labelled = [](std::string_view label, std::string_view value) {
        constexpr size_t kShown = 60;
        std::string text(label);
        for (const char c : value.substr(0, kShown))
            text += (c >= ' ' && c <= '~') ? c : '?';
        return value.size() > kShown ? text + "..." : text;
    };
    if (!scanner.FindLabel("Protocol: "))
        return "no Protocol";
    const auto protocol = scanner.TakeValue();
    if (!protocol)
        return "no Protocol";
    PolicyRecord probe;
    SetProtocol(probe, *protocol);
    std::string unreadable;
    // A protocol still below 0 after SetProtocol counts as unreadable.
    if (probe.protocol < 0)
        unreadable = labelled("Protocol: ", *protocol);
    struct Label
    {
        std::string_view text;
        bool address;
    };
    constexpr std::array<Label, 7> labels = {{
        {"Source IP: ", true},
        {"Source Subnet Mask: ", true},
        {"Dest Port Start: ", false},
        {"Dest Port End: ", false},
        {"Network Interface: ", false},
        {"Dest IP: ", true},
        {"Dest Subnet Mask: ", true},
    }};
    for (const Label& label : labels) {
        // The trailing ": " is dropped, so "Source IP: " becomes "Source IP" in the message.
        const std::string_view name = label.text.substr(0, label.text.size() - 2);
        // A missing label returns at once with everyLabel still false, and that message wins over
        // any unreadable value already found.
        if (!scanner.FindLabel(label.text))
            return "no " + std::string(name);
        const auto value = scanner.TakeValue();
        if (!value)
            return "no " + std::string(name);
        // Only the first unreadable address is kept. Ports and the interface are checked for
        // presence, not read.
        if (label.address && !IsAddressText(*value) && unreadable.empty())
            unreadable = labelled(label.text, *value);
    }
    everyLabel = true;
    return unreadable;
}

int PolicyListParser::ParseUsedIndices(RouterConfig& config, std::string_view reply)
{
    ReplyScanner scanner(reply);
    if (!scanner.FindLabel("Used Index:"))
        return 0;
    std::string_view list = scanner.RestOfLine();
    for (size_t comma = list.find(','); comma != std::string_view::npos; comma = list.find(',')) {
        const int32_t index = TextConvert::ParseDecimal(list.substr(0, comma));
        // A piece below 1 stops the loop with the pieces before it already appended. lastIndex and
        // TableChanged are then left untouched.
        if (index < 1)
            return 1;
        // usedIndices is appended to, not cleared, here.
        config.usedIndices.push_back(index);
        list.remove_prefix(comma + 1);
    }
    // The last piece sets lastIndex whatever it reads, so a trailing comma
    // (an empty piece) gives 0.
    const int32_t last = TextConvert::ParseDecimal(list);
    config.lastIndex = last;
    if (last >= 1)
        config.usedIndices.push_back(last);
    config.TableChanged();
    return 1;
}

int PolicyListParser::ParsePolicy(RouterConfig& config, std::string_view reply, PolicyRecord& record)
{
    ReplyScanner scanner(reply);
    if (!scanner.FindLabel("Protocol: "))
        return 0;
    // A Protocol label with no value still counts: parsing goes on and 1 is returned.
    if (const auto value = scanner.TakeValue())
        SetProtocol(record, *value);

    using TextConvert::DottedToAddr;
    using TextConvert::ParseDecimal16;
    // Each store lambda keeps a reference to its record field, so it writes straight into `record`
    // while the local labels array exists.
    const auto address = [](uint32_t& field) {
        return [&field](std::string_view value) { field = DottedToAddr(value); };
    };
    const auto number16 = [](uint16_t& field) {
        return [&field](std::string_view value) { field = ParseDecimal16(value); };
    };
    struct Label
    {
        std::string_view text;
        std::function<void(std::string_view)> store;
    };
    const std::array<Label, 7> labels = {{
        {"Source IP: ", address(record.srcAddr)},
        {"Source Subnet Mask: ", address(record.srcMask)},
        {"Dest Port Start: ", number16(record.portStart)},
        {"Dest Port End: ", number16(record.portEnd)},
        {"Network Interface: ", [&record](std::string_view value) { record.wan = WanNumber(value); }},
        {"Dest IP: ", address(record.dstAddr)},
        {"Dest Subnet Mask: ", address(record.dstMask)},
    }};
    for (const Label& label : labels) {
        // A missing label is skipped and its field keeps its earlier value. Only a missing
        // Protocol makes the parse return 0.
        if (!scanner.FindLabel(label.text))
            continue;
        if (const auto value = scanner.TakeValue())
            label.store(*value);
    }
    return 1;
}
