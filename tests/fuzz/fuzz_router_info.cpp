// The replies of "system status" and "network lan ip_nat -s", as any router
// (or anything pretending to be one) might send them.

#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A value is the text between its label and the next "\r\n" of the reply.
void CheckValue(const std::string& value, std::string_view reply)
{
    FuzzInput::Check(value.find("\r\n") == std::string::npos, "a value runs past its line end");
    FuzzInput::Check(value.find('\0') == std::string::npos, "a value holds a NUL byte");
    FuzzInput::Check(value.empty() || reply.find(value) != std::string_view::npos, "a value is not from the reply");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    RouterConfig config{RouterConfig::NoDefaults{}};

    const int status = RouterInfoParser::ParseSystemStatus(config, reply);
    const int lan = RouterInfoParser::ParseLanSettings(config, reply);

    FuzzInput::Check(status == 0 || status == 1, "ParseSystemStatus result");
    FuzzInput::Check(lan == 0 || lan == 1, "ParseLanSettings result");
    const RouterInfo& info = config.routerInfo;
    if (status == 0) {
        FuzzInput::Check(info.model.empty() && info.firmwareVersion.empty() && info.ipAddress.empty()
                             && info.macAddress.empty(),
                         "a reply without \"Model: \" changed the identity");
    }
    if (lan == 0)
        FuzzInput::Check(info.subnetAddress.empty(), "a reply without \"Subnet Address: \" changed the mask");
    for (const std::string* value :
         {&info.model, &info.firmwareVersion, &info.ipAddress, &info.macAddress, &info.subnetAddress})
        CheckValue(*value, reply);
    return 0;
}
