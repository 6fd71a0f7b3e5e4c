#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class RouterConfig;

// What the main window shows of the apply plan — how many writes and
// deletions are pending and which indices carry a mark — with the table's
// positions sorted by index for the page display. Building the plan costs
// time in proportion to the table, so the summary is rebuilt only when the
// table's or the router copy's version has moved since the last build; a
// page change then costs the rows of the page alone.
class PlanSummary
{
public:
    // Rebuilds when the table or the router's copy changed since the last
    // call; returns whether it did.
    bool Refresh(const RouterConfig& config);

    int64_t Writes() const { return writes; }
    int64_t Deletes() const { return deletes; }
    // Policies that differ from the router but hold fields it cannot take:
    // never sent, yet still changes the user has not seen applied.
    int64_t NotSendable() const { return int64_t(notSendableIndices.size()); }
    int64_t Pending() const { return writes + deletes + NotSendable(); }
    // Whether Apply would write or delete `index`.
    bool IsPending(int64_t index) const;
    // Whether the policy of `index` cannot be sent.
    bool IsNotSendable(int64_t index) const;
    // The table positions of the policies with an index from `first` to
    // `last`, by index.
    std::vector<size_t> PositionsBetween(int64_t first, int64_t last) const;
    // How many times the summary was built.
    uint64_t Builds() const { return builds; }

private:
    void Build(const RouterConfig& config);

    bool built = false;
    uint64_t tableVersion = 0;
    uint64_t copyVersion = 0;
    uint64_t builds = 0;
    int64_t writes = 0;
    int64_t deletes = 0;
    std::vector<int32_t> pendingIndices;             // ascending, each once
    std::vector<int32_t> notSendableIndices;         // ascending, each once
    std::vector<std::pair<int32_t, size_t>> byIndex; // (index, table position), ascending
};
