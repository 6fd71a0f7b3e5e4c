/*
 * Turns a RouterConfig into the ordered steps of an Apply. Deletions come first, then writes of
 * changed policies, then one commit. Unchanged policies are counted, and table positions that
 * cannot be sent are set aside. Only the first tablePositions entries of config.policies are
 * considered.
 */
#include "model/ApplyPlan.h"

#include "model/PolicyDifference.h"
#include "model/RouterConfig.h"
#include "model/RouterCommands.h"

#include <algorithm>
#include <unordered_set>

ApplyPlan ApplyPlan::Build(const RouterConfig& config)
{
    ApplyPlan plan;
    // Only positions that have both a used index and a policy count; with 5 indices and 4
    // policies, 4 positions are planned.
    plan.tablePositions = std::min(config.usedIndices.size(), config.policies.size());
    plan.AddDeletions(config);
    plan.AddWrites(config);
    plan.steps.push_back({Commit, 0, 0, PolicyRecord(), RouterCommands::Commit()});
    return plan;
}

void ApplyPlan::AddDeletions(const RouterConfig& config)
{
    std::unordered_set<int32_t> inTable;
    for (size_t position = 0; position < tablePositions; ++position)
        inTable.insert(config.policies[position]->index);
    std::unordered_set<int32_t> planned;
    // An index is deleted when the router copy holds it and no planned position uses it. `planned`
    // stops an index listed both in deletedIndices and in the router copy from being deleted
    // twice.
    const auto consider = [&](int32_t index) {
        if (config.routerCopy.StateOf(index) != RouterCopy::State::NotHeld && !inTable.contains(index)
            && planned.insert(index).second)
            steps.push_back({Delete, index, 0, PolicyRecord(), RouterCommands::DeletePolicy(index)});
    };
    for (const int32_t index : config.deletedIndices)
        consider(index);
    for (const int32_t index : config.routerCopy.Indices())
        consider(index);
}

void ApplyPlan::AddWrites(const RouterConfig& config)
{
    for (size_t position = 0; position < tablePositions; ++position) {
        const PolicyRecord& record = *config.policies[position];
        const PolicyRecord* held = config.routerCopy.HeldPolicy(record.index);
        // A policy the router shows in a form Brisel cannot read stays as the
        // router has it until the user changes it.
        const PolicyRecord* unreadable = config.routerCopy.UnreadableAsRead(record.index);
        // An unreadable policy the user left alone counts as unchanged even if its fields carry
        // faults. Any other faulty record is set aside before it is compared with the held copy.
        if (unreadable && !PolicyDifference::Differs(*unreadable, record)) {
            ++unchanged;
        } else if (record.fieldFaults != 0) {
            // Loaded from a line whose fields could not be kept as written.
            notSendable.push_back(position);
        } else if (held && !PolicyDifference::Differs(*held, record)) {
            ++unchanged;
        } else if (!PolicyDifference::Sendable(record)) {
            notSendable.push_back(position);
        } else {
            // The step keeps the record as sent, along with its index and table position.
            steps.push_back({Write, record.index, position, record, RouterCommands::WritePolicy(record)});
        }
    }
}

size_t ApplyPlan::Count(Kind kind) const
{
    return static_cast<size_t>(
        std::count_if(steps.begin(), steps.end(), [kind](const Step& step) { return step.kind == kind; }));
}
