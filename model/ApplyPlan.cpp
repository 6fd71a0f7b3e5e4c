#include "model/ApplyPlan.h"

#include "model/RouterConfig.h"
#include "model/TextConvert.h"

#include <algorithm>

namespace {

std::string Dotted(uint32_t addr)
{
    return TextConvert::AddrToDotted(addr);
}

} // namespace

ApplyPlan ApplyPlan::Build(const RouterConfig& config)
{
    ApplyPlan plan;
    plan.tablePositions = std::min(config.usedIndices.size(), config.policies.size());
    plan.steps.reserve(config.deletedIndices.size() + 1);
    for (int32_t index : config.deletedIndices)
        plan.steps.push_back({Delete, index, 0, PolicyRecord(), DeleteCommand(index)});
    for (size_t position = 0; position < plan.tablePositions; ++position) {
        const PolicyRecord& record = *config.policies[position];
        if (record.changed)
            plan.steps.push_back({Write, record.index, position, record, WriteCommand(record)});
    }
    plan.steps.push_back({Commit, 0, 0, PolicyRecord(), CommitCommand()});
    return plan;
}

size_t ApplyPlan::Count(Kind kind) const
{
    return static_cast<size_t>(
        std::count_if(steps.begin(), steps.end(), [kind](const Step& step) { return step.kind == kind; }));
}

std::string ApplyPlan::DeleteCommand(int32_t index)
{
    return "network policy -d " + std::to_string(index);
}

std::string ApplyPlan::WriteCommand(const PolicyRecord& record)
{
    std::string command = "network policy -v ";
    command += std::to_string(record.index) + ' ' + std::to_string(record.protocol) + ' ';
    command += Dotted(record.srcAddr) + ' ' + Dotted(record.srcMask) + ' ';
    command += std::to_string(record.portStart) + ' ' + std::to_string(record.portEnd) + ' ';
    command += std::to_string(record.wan) + ' ';
    command += Dotted(record.dstAddr) + ' ' + Dotted(record.dstMask);
    return command;
}

std::string ApplyPlan::CommitCommand()
{
    return "network policy -commit";
}
