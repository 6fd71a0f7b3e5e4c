/*
 * Builds the shared sample policy table and puts it, with a fixed set of edits, into a
 * RouterConfig. FillTable adds each policy to the policy list and also records it as held in
 * routerCopy, marking the router's list as known. FillPendingEdits then changes only the model,
 * and EditCommands lists the commands expected for that difference: the delete, the changed
 * policy, the new policy and the commit.
 */
#include "tests/support/SampleRouter.h"

#include "model/RouterConfig.h"
#include "tests/support/PolicyBuilder.h"

#include <memory>

namespace SampleRouter {

std::vector<PolicyRecord> Table()
{
    const char* const lan = "192.168.1.0";
    const char* const lanMask = "255.255.255.0";
    return {
        PolicyBuilder(1).Source(lan, lanMask).Ports(1, 65535).Destination("10.0.0.0", "255.0.0.0").Record(),
        PolicyBuilder(2)
            .Protocol(1)
            .Source(lan, lanMask)
            .Ports(53, 53)
            .Wan(2)
            .Destination("172.16.0.0", "255.240.0.0")
            .Record(),
        PolicyBuilder(5)
            .Protocol(7)
            .Source("192.168.1.10", "255.255.255.255")
            .Ports(80, 8080)
            .Wan(3)
            .Destination("203.0.113.0", "255.255.255.0")
            .Record(),
    };
}

void FillTable(RouterConfig& config)
{
    // Clearing first drops held records from any earlier fill of the same config.
    config.routerCopy.Clear();
    for (const PolicyRecord& record : Table()) {
        config.AppendPolicy(std::make_unique<PolicyRecord>(record));
        config.routerCopy.SetHeld(record);
    }
    config.routerCopy.SetListKnown(true);
    // 5 is the highest index in Table().
    config.lastIndex = 5;
}

void FillPendingEdits(RouterConfig& config)
{
    FillTable(config);
    config.RemovePolicy(5);
    // Policy 2's WAN goes from 2 to 4, matching the second command of EditCommands().
    config.PolicyAt(2)->wan = 4;
    config.InsertPolicy(PolicyBuilder(7)
                            .Source("192.168.1.0", "255.255.255.0")
                            .Ports(1, 65535)
                            .Wan(2)
                            .Destination("10.0.0.0", "255.0.0.0")
                            .Build());
}

QStringList EditCommands()
{
    return {
        "network policy -d 5",
        "network policy -v 2 1 192.168.1.0 255.255.255.0 53 53 4 172.16.0.0 255.240.0.0",
        "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0",
        "network policy -commit",
    };
}

} // namespace SampleRouter
