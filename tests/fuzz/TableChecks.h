#pragma once

#include "model/RouterConfig.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cstddef>

// The invariants every operation on the policy table must keep: the indices
// run parallel to the records, strictly ascending, `lastIndex` is the last
// of them, and no index is pending deletion twice.
inline void CheckTableInvariants(const RouterConfig& config)
{
    const auto& used = config.usedIndices;
    FuzzInput::Check(used.size() == config.policies.size(), "usedIndices and policies differ in length");
    for (size_t i = 0; i < used.size(); ++i) {
        FuzzInput::Check(config.policies[i] != nullptr, "null record in the table");
        FuzzInput::Check(config.policies[i]->index == used[i], "record index differs from usedIndices");
        FuzzInput::Check(i == 0 || used[i - 1] < used[i], "usedIndices not strictly ascending");
    }
    FuzzInput::Check(config.lastIndex == (used.empty() ? 0 : used.back()), "lastIndex is not the last index");
    auto deleted = config.deletedIndices;
    std::sort(deleted.begin(), deleted.end());
    FuzzInput::Check(std::adjacent_find(deleted.begin(), deleted.end()) == deleted.end(),
                     "an index is pending deletion twice");
}
