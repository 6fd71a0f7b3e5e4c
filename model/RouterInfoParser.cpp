/*
 * Fills the RouterInfo texts inside a RouterConfig from two CLI replies. A ReplyScanner finds a
 * label, and StoreValue then takes the text after it. Each parser returns 1 or 0 depending on
 * whether its key label was found.
 */
#include "model/RouterInfoParser.h"

#include "model/ReplyScanner.h"
#include "model/RouterConfig.h"

#include <array>
#include <string>
#include <utility>

namespace {

void StoreValue(ReplyScanner& scanner, std::string& target)
{
    // A field is assigned only when a value is taken, so otherwise it keeps its earlier text.
    if (const auto value = scanner.TakeValue())
        target.assign(*value);
}

} // namespace

int RouterInfoParser::ParseSystemStatus(RouterConfig& config, std::string_view reply)
{
    ReplyScanner scanner(reply);
    RouterInfo& info = config.routerInfo;
    // Without "Model: " nothing is stored.
    if (!scanner.FindLabel("Model: "))
        return 0;
    StoreValue(scanner, info.model);
    const std::array<std::pair<std::string_view, std::string*>, 3> rest = {{
        {"Firmware Version: ", &info.firmwareVersion},
        {"IP Address: ", &info.ipAddress},
        {"MAC Address: ", &info.macAddress},
    }};
    // A label that is not found leaves its field as it was and does not change the result.
    for (const auto& [label, target] : rest) {
        if (scanner.FindLabel(label))
            StoreValue(scanner, *target);
    }
    return 1;
}

int RouterInfoParser::ParseLanSettings(RouterConfig& config, std::string_view reply)
{
    ReplyScanner scanner(reply);
    if (!scanner.FindLabel("Subnet Address: "))
        return 0;
    StoreValue(scanner, config.routerInfo.subnetAddress);
    return 1;
}
