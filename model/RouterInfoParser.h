#pragma once

#include <string_view>

class RouterConfig;

// Turns the replies of "system status" and "network lan ip_nat -s" into
// RouterInfo texts.
class RouterInfoParser
{
public:
    // 1 when "Model: " was found, else 0.
    static int ParseSystemStatus(RouterConfig& config, std::string_view reply);
    // 1 when "Subnet Address: " was found, else 0.
    static int ParseLanSettings(RouterConfig& config, std::string_view reply);
};
