/*
 * Keeps the policy table and the pending deletions in step. Records and usedIndices are inserted
 * and erased together at the same position, and AddDeleted and ClearTable add an index to
 * deletedIndices only when it is absent. Each mutator ends with TableChanged, so holders of
 * TableVersion see the change.
 */
#include "model/RouterConfig.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

void RouterConfig::AddDeleted(int32_t index)
{
    if (std::find(deletedIndices.begin(), deletedIndices.end(), index) == deletedIndices.end())
        deletedIndices.push_back(index);
    TableChanged();
}

void RouterConfig::RemoveDeleted(int32_t index)
{
    const auto it = std::find(deletedIndices.begin(), deletedIndices.end(), index);
    if (it != deletedIndices.end())
        deletedIndices.erase(it);
    TableChanged();
}

void RouterConfig::RemoveDeletedRange(int32_t first, int32_t last)
{
    // Same result as RemoveDeleted per index: only the first occurrence of
    // each index in the range goes, the rest keep their order.
    std::unordered_set<int32_t> removed;
    // insert(...).second is true only the first time an index is seen, so later duplicates in the
    // range survive; for example, the list 5,7,5 with range 5 to 6 leaves 7,5.
    std::erase_if(deletedIndices,
                  [&](int32_t index) { return index >= first && index <= last && removed.insert(index).second; });
    TableChanged();
}

void RouterConfig::ClearTable()
{
    // AddDeleted per record, with a set instead of a scan per index so that
    // clearing a large table stays linear.
    std::unordered_set<int32_t> present(deletedIndices.begin(), deletedIndices.end());
    for (const auto& record : policies) {
        if (present.insert(record->index).second)
            deletedIndices.push_back(record->index);
    }
    policies.clear();
    usedIndices.clear();
    lastIndex = 0;
    TableChanged();
}

void RouterConfig::RemovePolicy(int32_t index)
{
    // An index above lastIndex is treated as absent, without searching.
    if (index > lastIndex)
        return;
    const int pos = FindPolicy(index);
    if (pos < 0)
        return;
    AddDeleted(index);
    policies.erase(policies.begin() + pos);
    usedIndices.erase(usedIndices.begin() + pos);
    // When the highest index goes, lastIndex falls to the new last entry, or to 0 for an empty
    // table.
    if (index == lastIndex)
        lastIndex = usedIndices.empty() ? 0 : usedIndices.back();
    TableChanged();
}

void RouterConfig::InsertPolicy(std::unique_ptr<PolicyRecord> record)
{
    const int32_t index = record->index;
    // A new policy takes back an index queued for deletion, so the next apply does not delete what
    // is now written there.
    RemoveDeleted(index);
    const auto after = std::find_if(usedIndices.begin(), usedIndices.end(),
                                    [index](int32_t used) { return used > index; });
    const auto pos = after - usedIndices.begin();
    // It becomes lastIndex only when no used index is larger; for example, inserting 4 into 2,5
    // puts it before 5 and leaves lastIndex alone.
    if (after == usedIndices.end())
        lastIndex = index;
    usedIndices.insert(after, index);
    policies.insert(policies.begin() + pos, std::move(record));
    TableChanged();
}

void RouterConfig::AppendPolicy(std::unique_ptr<PolicyRecord> record)
{
    usedIndices.push_back(record->index);
    policies.push_back(std::move(record));
    TableChanged();
}

int RouterConfig::FindPolicy(int32_t index) const
{
    const auto it = std::find(usedIndices.begin(), usedIndices.end(), index);
    return it == usedIndices.end() ? -1 : static_cast<int>(it - usedIndices.begin());
}

PolicyRecord* RouterConfig::PolicyAt(int32_t index) const
{
    const int pos = FindPolicy(index);
    return pos < 0 ? nullptr : policies[pos].get();
}
