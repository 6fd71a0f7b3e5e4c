// The replies of "network policy -used" and "network policy -s N".

#include "model/PolicyListParser.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    RouterConfig config{RouterConfig::NoDefaults{}};

    // A result of 0 (no label found) must leave both usedIndices and lastIndex untouched, so a
    // reply that is only noise adds nothing to the table.
    const int used = PolicyListParser::ParseUsedIndices(config, reply);
    FuzzInput::Check(used == 0 || used == 1, "ParseUsedIndices result");
    if (used == 0)
        FuzzInput::Check(config.usedIndices.empty() && config.lastIndex == 0, "no label, yet indices were taken");
    // Every listed index needs at least one digit and a comma after it.
    FuzzInput::Check(config.usedIndices.size() <= size / 2 + 1, "more indices than the reply can hold");
    // Indices start at 1, so any 0 or negative number in the list must have been skipped rather
    // than stored.
    for (int32_t index : config.usedIndices)
        FuzzInput::Check(index >= 1, "an index below 1 was taken");

    PolicyRecord record;
    // Index 7 is a marker: ParsePolicy should fill only the fields it reads from the reply, so
    // index and changed must come back as they went in.
    record.index = 7;
    const int found = PolicyListParser::ParsePolicy(config, reply, record);
    FuzzInput::Check(found == 0 || found == 1, "ParsePolicy result");
    FuzzInput::Check(record.index == 7 && record.changed == 0, "ParsePolicy touched index or changed");
    FuzzInput::Check(record.protocol >= -1 && record.protocol <= 9, "protocol code out of range");
    // Without a match, each field must still equal that of a default-built record with the same
    // index.
    if (found == 0) {
        PolicyRecord reset;
        reset.index = 7;
        FuzzInput::Check(record.protocol == reset.protocol && record.srcAddr == reset.srcAddr
                             && record.dstAddr == reset.dstAddr && record.srcMask == reset.srcMask
                             && record.dstMask == reset.dstMask && record.portStart == reset.portStart
                             && record.portEnd == reset.portEnd && record.wan == reset.wan,
                         "a reply without \"Protocol: \" changed the record");
    }
    return 0;
}
