/*
 * Turns an ApplyPlan built from the config into counts and sorted index lists. It also keeps
 * (index, position) pairs sorted by index for paging. Refresh compares the table and router-copy
 * versions recorded at the last Build, and rebuilds only on a change. The lookups read what that
 * build left, so they follow the config only after Refresh.
 */
#include "app/PlanSummary.h"

#include "model/ApplyPlan.h"
#include "model/RouterConfig.h"

#include <algorithm>

bool PlanSummary::Refresh(const RouterConfig& config)
{
    if (built && tableVersion == config.TableVersion() && copyVersion == config.routerCopy.Version())
        return false;
    Build(config);
    return true;
}

void PlanSummary::Build(const RouterConfig& config)
{
    const ApplyPlan plan = ApplyPlan::Build(config);
    writes = int64_t(plan.Count(ApplyPlan::Write));
    deletes = int64_t(plan.Count(ApplyPlan::Delete));
    pendingIndices.clear();
    pendingIndices.reserve(plan.steps.size());
    // Commit steps name no policy to write or delete, so they are left out. After sort and unique,
    // an index named by several steps is kept once.
    for (const ApplyPlan::Step& step : plan.steps) {
        if (step.kind != ApplyPlan::Commit)
            pendingIndices.push_back(step.index);
    }
    std::sort(pendingIndices.begin(), pendingIndices.end());
    pendingIndices.erase(std::unique(pendingIndices.begin(), pendingIndices.end()), pendingIndices.end());
    notSendableIndices.clear();
    // notSendable holds table positions, which are turned into policy indices here. Positions
    // beyond the table are skipped.
    for (const size_t position : plan.notSendable) {
        if (position < config.policies.size())
            notSendableIndices.push_back(config.policies[position]->index);
    }
    std::sort(notSendableIndices.begin(), notSendableIndices.end());
    notSendableIndices.erase(std::unique(notSendableIndices.begin(), notSendableIndices.end()),
                             notSendableIndices.end());

    // A router may list its indices out of order; the sort keeps every
    // record findable whatever the table's order.
    const size_t count = std::min(config.usedIndices.size(), config.policies.size());
    byIndex.clear();
    byIndex.reserve(count);
    for (size_t pos = 0; pos < count; ++pos)
        byIndex.emplace_back(config.usedIndices[pos], pos);
    // is_sorted compares whole pairs, but positions rise with pos, so a table already in index
    // order passes and skips the sort. stable_sort keeps equal indices in table order.
    if (!std::is_sorted(byIndex.begin(), byIndex.end()))
        std::stable_sort(byIndex.begin(), byIndex.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

    tableVersion = config.TableVersion();
    copyVersion = config.routerCopy.Version();
    built = true;
    ++builds;
}

bool PlanSummary::IsPending(int64_t index) const
{
    return std::binary_search(pendingIndices.begin(), pendingIndices.end(), index,
                              [](int64_t a, int64_t b) { return a < b; });
}

bool PlanSummary::IsNotSendable(int64_t index) const
{
    return std::binary_search(notSendableIndices.begin(), notSendableIndices.end(), index,
                              [](int64_t a, int64_t b) { return a < b; });
}

std::vector<size_t> PlanSummary::PositionsBetween(int64_t first, int64_t last) const
{
    std::vector<size_t> positions;
    // Starts at the first entry whose index is first or more, and stops at the first one above
    // last. For 10..19 with gaps in the indices, fewer positions simply come back.
    auto it = std::lower_bound(
        byIndex.begin(), byIndex.end(), first,
        [](const std::pair<int32_t, size_t>& entry, int64_t value) { return entry.first < value; });
    for (; it != byIndex.end() && it->first <= last; ++it)
        positions.push_back(it->second);
    return positions;
}
