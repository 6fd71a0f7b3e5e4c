#include "model/ApplySettlement.h"

#include "model/ApplyPlan.h"
#include "model/PolicyDifference.h"
#include "model/RouterConfig.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace {

using Why = ApplyReport::Why;

bool Contains(const std::vector<int32_t>& list, int32_t index)
{
    return std::find(list.begin(), list.end(), index) != list.end();
}

// Every index the apply typed anything for: the confirmed changes, and the
// ones sent or partly typed without a clean answer.
std::unordered_set<int32_t> SentIndices(const ApplyOutcome& outcome)
{
    std::unordered_set<int32_t> sent(outcome.unconfirmed.begin(), outcome.unconfirmed.end());
    sent.insert(outcome.deleted.begin(), outcome.deleted.end());
    for (const PolicyRecord& policy : outcome.written)
        sent.insert(policy.index);
    return sent;
}

// The policy read back for `index`, or null when it was not read whole.
const PolicyRecord* ReadPolicy(const ApplySettlement::ReadBack& read, int32_t index)
{
    const auto found = read.policies.find(index);
    return found != read.policies.end() && found->second ? &*found->second : nullptr;
}

} // namespace

// An edit leaves the model only once the router has it for good, and nothing
// sent is permanent before the commit is confirmed. Without that confirmation
// every index sent becomes unknown in the router's copy, and the next apply
// reads it again and sends what is still needed (a commit whose prompt never
// came may still have taken effect; resending is harmless, losing edits is
// not). After a confirmed commit the copy takes every confirmed deletion and
// write; refused or unanswered ones are unknown. Policies the router now holds
// as the table has them are thereby no longer in the apply plan, and pending
// deletions of indices the router does not hold are dropped.
bool ApplySettlement::Settle(RouterConfig& config, const ApplyOutcome& outcome)
{
    RouterCopy& copy = config.routerCopy;
    if (outcome.committed) {
        for (const int32_t index : outcome.deleted)
            copy.SetNotHeld(index);
        for (const PolicyRecord& record : outcome.written)
            copy.SetHeld(record);
    } else {
        for (const int32_t index : outcome.deleted)
            copy.SetUnknown(index);
        for (const PolicyRecord& record : outcome.written)
            copy.SetUnknown(record.index);
    }
    for (const int32_t index : outcome.unconfirmed)
        copy.SetUnknown(index);

    std::erase_if(config.deletedIndices,
                  [&copy](int32_t index) { return copy.StateOf(index) == RouterCopy::State::NotHeld; });
    config.TableChanged();
    return outcome.committed && outcome.unconfirmed.empty() && outcome.notSendable == 0;
}

std::vector<int32_t> ApplySettlement::ReadBackIndices(const ApplyOutcome& outcome, const std::vector<int32_t>& used)
{
    std::vector<int32_t> indices;
    for (const PolicyRecord& sent : outcome.written) {
        if (Contains(used, sent.index))
            indices.push_back(sent.index);
    }
    for (const int32_t index : outcome.deleted) {
        if (Contains(used, index))
            indices.push_back(index);
    }
    return indices;
}

ApplySettlement::Findings ApplySettlement::SettleReadBack(RouterConfig& config, const ApplyOutcome& outcome,
                                                          const ReadBack& read)
{
    Findings findings;
    RouterCopy& copy = config.routerCopy;
    for (const PolicyRecord& sent : outcome.written) {
        const PolicyRecord* shown = read.listRead ? ReadPolicy(read, sent.index) : nullptr;
        if (read.listRead && !Contains(read.used, sent.index)) {
            copy.SetNotHeld(sent.index);
            findings[sent.index] = Why::Differs;
        } else if (!shown) {
            copy.SetUnknown(sent.index);
            findings[sent.index] = Why::NotVerified;
        } else {
            copy.SetHeld(*shown);
            if (PolicyDifference::Differs(sent, *shown))
                findings[sent.index] = Why::Differs;
        }
    }
    for (const int32_t index : outcome.deleted) {
        if (!read.listRead) {
            copy.SetUnknown(index);
            findings[index] = Why::NotVerified;
        } else if (Contains(read.used, index)) {
            if (const PolicyRecord* shown = ReadPolicy(read, index))
                copy.SetHeld(*shown);
            else
                copy.SetUnknown(index);
            findings[index] = Why::StillUsed;
        }
    }
    // A change the router did not confirm is unknown; one missing from the
    // used list is not held.
    for (const int32_t index : outcome.unconfirmed) {
        if (read.listRead && !Contains(read.used, index))
            copy.SetNotHeld(index);
    }
    SettleTable(config, outcome, findings);
    return findings;
}

// The table follows what was read: an equal policy takes the router's form
// and is no longer pending; a change that did not take is pending again.
void ApplySettlement::SettleTable(RouterConfig& config, const ApplyOutcome& outcome, const Findings& findings)
{
    const RouterCopy& copy = config.routerCopy;
    for (const PolicyRecord& sent : outcome.written) {
        PolicyRecord* entry = config.PolicyAt(sent.index);
        const auto found = findings.find(sent.index);
        if (found == findings.end()) {
            config.appliesDiffering.erase(sent.index);
            const PolicyRecord* held = copy.HeldPolicy(sent.index);
            if (entry && held && !PolicyDifference::Differs(*entry, *held))
                entry->CopyFrom(*held);
            continue;
        }
        if (found->second == Why::Differs)
            ++config.appliesDiffering[sent.index];
    }
    for (const int32_t index : outcome.deleted) {
        const auto found = findings.find(index);
        if (found == findings.end()) {
            config.appliesDiffering.erase(index);
            continue;
        }
        if (!config.PolicyAt(index))
            config.AddDeleted(index);
        if (found->second == Why::StillUsed)
            ++config.appliesDiffering[index];
    }
    config.TableChanged();
}

ApplyReport ApplySettlement::BuildReport(const RouterConfig& config, const ApplyOutcome& outcome,
                                         const Findings& findings, bool readBack)
{
    ApplyReport report;
    report.readBack = readBack;
    const RouterCopy& copy = config.routerCopy;
    const ApplyPlan next = ApplyPlan::Build(config);
    const std::unordered_set<int32_t> sent = SentIndices(outcome);
    const auto describeRouter = [&copy](ApplyReport::Row& row) {
        switch (copy.StateOf(row.index)) {
        case RouterCopy::State::Held:
            row.routerShows = *copy.HeldPolicy(row.index);
            row.routerKnown = true;
            break;
        case RouterCopy::State::NotHeld: row.routerKnown = true; break;
        case RouterCopy::State::Unknown:
        case RouterCopy::State::Unreadable: break;
        }
    };

    for (const ApplyPlan::Step& step : next.steps) {
        if (step.kind == ApplyPlan::Commit)
            continue;
        ApplyReport::Row row;
        row.index = step.index;
        if (step.kind == ApplyPlan::Write)
            row.sent = step.policy;
        describeRouter(row);
        if (const auto found = findings.find(step.index); found != findings.end())
            row.why = found->second;
        else if (Contains(outcome.refused, step.index))
            row.why = Why::ErrorReply;
        else if (!sent.contains(step.index))
            row.why = Why::NotSent;
        const auto differing = config.appliesDiffering.find(step.index);
        row.canAccept = (row.why == Why::Differs || row.why == Why::StillUsed) && row.routerKnown
            && differing != config.appliesDiffering.end() && differing->second >= 2;
        report.rows.push_back(std::move(row));
    }
    for (const size_t position : next.notSendable) {
        ApplyReport::Row row;
        row.sent = *config.policies[position];
        row.index = row.sent->index;
        row.why = Why::NotSendable;
        describeRouter(row);
        report.rows.push_back(std::move(row));
    }
    return report;
}

bool ApplySettlement::AcceptRouterValue(RouterConfig& config, int32_t index)
{
    const RouterCopy& copy = config.routerCopy;
    const RouterCopy::State state = copy.StateOf(index);
    if (state == RouterCopy::State::Unknown || state == RouterCopy::State::Unreadable)
        return false;
    if (state == RouterCopy::State::Held) {
        const PolicyRecord& held = *copy.HeldPolicy(index);
        if (PolicyRecord* entry = config.PolicyAt(index)) {
            entry->CopyFrom(held);
        } else {
            auto record = std::make_unique<PolicyRecord>(held);
            config.InsertPolicy(std::move(record));
        }
    } else {
        config.RemovePolicy(index);
    }
    config.RemoveDeleted(index);
    config.appliesDiffering.erase(index);
    config.TableChanged();
    return true;
}
