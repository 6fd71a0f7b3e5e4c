#pragma once

#include "model/ApplyPlan.h"
#include "model/RouterConfig.h"

#include <algorithm>
#include <cstdint>

// Whether the policy at `index` is pending: the next apply writes it. The
// apply plan is the one place that decides this; the window marks the same
// rows.
inline bool Pending(const RouterConfig& config, int32_t index)
{
    const ApplyPlan plan = ApplyPlan::Build(config);
    return std::any_of(plan.steps.begin(), plan.steps.end(), [index](const ApplyPlan::Step& step) {
        return step.kind == ApplyPlan::Write && step.index == index;
    });
}
