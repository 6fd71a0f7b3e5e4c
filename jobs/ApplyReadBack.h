#pragma once

#include "model/ApplyOutcome.h"
#include "model/ApplySettlement.h"

#include <cstdint>
#include <functional>
#include <vector>

class RouterConfig;
class RouterCopy;
class TelnetSession;

// After a confirmed commit: reads back what the apply changed, through the
// retrying read, and settles the model from what the router shows
// (ApplySettlement::SettleReadBack decides; this class only reads).
class ApplyReadBack
{
public:
    // Called with the reads done and their total after each read.
    using Counter = std::function<void(int64_t done, int64_t total)>;

    // Reads "network policy -used" and every confirmed change it still shows,
    // then settles the model. Once `stop` says so (the connection is gone, or
    // the user cancelled) nothing more is read: the rest is not verified.
    // `unasked` gets the indices the used list shows added or removed that
    // the apply did not touch (ApplyReport::appeared, vanished).
    static ApplySettlement::Findings Verify(TelnetSession& session, RouterConfig& config, const ApplyOutcome& outcome,
                                            const std::function<bool()>& stop, const Counter& counted,
                                            ApplyReport& unasked);

    // The indices of the used list `used` that appeared or vanished although
    // the apply `outcome` did not touch them, judged by the router's copy.
    static void FindUnasked(const RouterCopy& copy, const ApplyOutcome& outcome, const std::vector<int32_t>& used,
                            ApplyReport& unasked);

private:
    static ApplySettlement::ReadBack Read(TelnetSession& session, RouterConfig& config, const ApplyOutcome& outcome,
                                          const std::function<bool()>& stop, const Counter& counted);
};
