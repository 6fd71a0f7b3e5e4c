#pragma once

#include "jobs/JobRunner.h"
#include "model/ApplyReport.h"

#include <cstdint>
#include <map>

class RouterConfig;
class TelnetSession;

// After a confirmed commit: reads back what the apply changed and compares it
// with what was sent by the one difference rule (PolicyDifference). The
// router's copy becomes what was read. A policy shown equal but written
// otherwise (host bits cleared, fixed ports) takes the router's form in the
// table, so it is never sent again; one that differs, is missing or could not
// be read stays pending, and a deletion whose index is still used stays
// pending too. Also builds the per-policy report of an apply and takes the
// router's value into the table when the user accepts it.
class ApplyReadBack
{
public:
    // Why, per index, a confirmed change did not read back as sent.
    using Findings = std::map<int32_t, ApplyReport::Why>;

    // Reads "network policy -used" and every confirmed write, and settles the
    // model from what the router shows. Once `stop` says so (the connection is
    // gone, or the user cancelled) nothing more is read: the rest is not
    // verified. `counted` gets the reads done and their total.
    using Counter = std::function<void(int64_t done, int64_t total)>;
    static Findings Verify(TelnetSession& session, RouterConfig& config, const JobRunner::ApplyOutcome& outcome,
                           const std::function<bool()>& stop, const Counter& counted = {});

    // Every change the next apply would send, with why it did not take this
    // time: a finding of the read-back, an error reply, or else a cut.
    static ApplyReport BuildReport(const RouterConfig& config, const JobRunner::ApplyOutcome& outcome,
                                   const Findings& findings, bool readBack);

    // Puts the router's copy of `index` into the table (or removes the
    // policy when the router holds nothing there) and ends its pending
    // change. False when the router's value is not known.
    static bool AcceptRouterValue(RouterConfig& config, int32_t index);

private:
    static void Settle(RouterConfig& config, const JobRunner::ApplyOutcome& outcome, const Findings& findings);
};
