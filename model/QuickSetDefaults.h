#pragma once

#include "model/LineReader.h"
#include "model/NetworkMerge.h"

#include <cstdint>
#include <filesystem>

class RouterConfig;

// Quick Setting: the default destination networks of "defaults.csv", matched
// against the table after a load and merged into it on request.
class QuickSetDefaults
{
public:
    // Reads the file into defaultEntries; 1 when it could be read, else 0
    // (`status`, when given, and defaultsTooLarge tell a file above the size
    // limit from one that cannot be opened). Counts the lines skipped as invalid (skippedDefaultLines, the
    // first ten by number in firstSkippedDefaultLines) and the entries whose
    // mask is 0 (everyDestinationDefaults): they route every destination,
    // which deserves a warning.
    static int LoadDefaults(RouterConfig& config, const std::filesystem::path& file = "defaults.csv",
                            LineReader::Status* status = nullptr);
    // Merges adjacent and nested networks of each provider (NetworkMerge):
    // defaultEntries become the fewest entries that cover the same addresses,
    // each provider's in address order, an address listed for both providers
    // kept with the first. The counts before and after and the overlapping
    // lines (by entry position, from 0) are returned. Run PrepareDefaults after it.
    static NetworkMerge::Result MergeDefaults(RouterConfig& config);
    // LAN source for every entry, then which entries the table already holds
    // (matchedDefaults, cncWan, otherWan). Returns the progress steps of the
    // comparison walk: one per policy passed over, the rest on a match.
    static int64_t PrepareDefaults(RouterConfig& config);
    // Merges every entry with WAN a (group 1) and b (other groups). Returns 0
    // and changes nothing when a new policy would get an index above
    // 2,147,483,647; else 1.
    static int QuickSet(RouterConfig& config, int32_t a, int32_t b);
    // "Remove networks no longer listed": removes every policy that has the
    // shape Quick Set gives its own (protocol ALL, ports 0 to 0, the router's
    // LAN as source) but whose destination is no entry of the file; each
    // removal becomes a pending deletion. Removes nothing when the file gave
    // no entry, so a missing file never empties the table. Returns the count.
    static int64_t RemoveUnlisted(RouterConfig& config);
};
