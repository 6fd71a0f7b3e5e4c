#pragma once

#include "model/ApplyOutcome.h"
#include "model/ApplyReport.h"
#include "model/PolicyRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class RouterConfig;

// What an apply's replies mean for the table and the router's copy, decided
// without I/O: the job collects the replies (ApplyOutcome, ReadBack) and these
// functions settle the model from them.
class ApplySettlement
{
public:
    // Why, per index, a confirmed change did not read back as sent.
    using Findings = std::map<int32_t, ApplyReport::Why>;

    // What the read-back after a confirmed commit saw.
    struct ReadBack
    {
        // The used list was read whole; nothing else is read without it.
        bool listRead = false;
        std::vector<int32_t> used;
        // Each index read (ReadBackIndices): the policy as the router shows
        // it, or nothing when it could not be read whole. An index missing
        // here was not read (the job stopped first).
        std::map<int32_t, std::optional<PolicyRecord>> policies;
    };

    // Brings the router's copy up to what the router holds for good and
    // leaves pending in the table exactly what it does not. True when
    // nothing is left. Without a confirmed commit every index sent is
    // unknown: the router may have taken it at once.
    static bool Settle(RouterConfig& config, const ApplyOutcome& outcome);

    // The indices the read-back reads one by one once it has the used list
    // `used`, in the order it reads them: the confirmed writes the list
    // shows, then the confirmed deletions it still shows.
    static std::vector<int32_t> ReadBackIndices(const ApplyOutcome& outcome, const std::vector<int32_t>& used);

    // Compares what was read back with what was sent by the one difference
    // rule (PolicyDifference). The router's copy becomes what was read. A
    // policy shown equal but written otherwise (host bits cleared, fixed
    // ports) takes the router's form in the table, so it is never sent
    // again; one that differs, is missing or could not be read stays
    // pending, and a deletion whose index is still used stays pending too.
    static Findings SettleReadBack(RouterConfig& config, const ApplyOutcome& outcome, const ReadBack& read);

    // Every change the next apply would send, with why it did not take this
    // time: a finding of the read-back, an error reply, or else a cut.
    static ApplyReport BuildReport(const RouterConfig& config, const ApplyOutcome& outcome, const Findings& findings,
                                   bool readBack);

    // Puts the router's copy of `index` into the table (or removes the
    // policy when the router holds nothing there) and ends its pending
    // change. False when the router's value is not known.
    static bool AcceptRouterValue(RouterConfig& config, int32_t index);

private:
    static void SettleTable(RouterConfig& config, const ApplyOutcome& outcome, const Findings& findings);
};
