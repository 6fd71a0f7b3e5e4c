#pragma once

#include "model/ChangeStamp.h"
#include "model/PolicyRecord.h"
#include "model/RouterCopy.h"
#include "model/RouterInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The in-memory configuration of one router: identity, the policy table
// (`usedIndices` runs parallel to `policies`, both ascending), the indices to
// delete at the next apply, and the quick-set state.
class RouterConfig
{
public:
    // An empty model; it reads no file (QuickSetDefaults::LoadDefaults reads
    // the quick-set defaults into it).
    RouterConfig() = default;
    // The same empty model, for callers that name it.
    struct NoDefaults
    {
    };
    explicit RouterConfig(NoDefaults) { }

    RouterConfig(const RouterConfig&) = delete;
    RouterConfig& operator=(const RouterConfig&) = delete;

    RouterInfo routerInfo;
    std::vector<int32_t> usedIndices;
    std::vector<int32_t> deletedIndices;
    std::vector<std::unique_ptr<PolicyRecord>> policies;
    // What the router holds per index, as far as Brisel knows: the apply plan
    // sends only what differs from it.
    RouterCopy routerCopy;
    // Per index, how many applies in a row the router was read back showing
    // something other than what was sent: from the second on, the user may
    // take the router's value instead.
    std::map<int32_t, int> appliesDiffering;
    std::vector<std::unique_ptr<PolicyRecord>> defaultEntries;
    int32_t matchedDefaults = 0;
    // Of the last defaults file read: lines skipped as invalid, and entries
    // with mask 0, which send every destination out of their WAN.
    int32_t skippedDefaultLines = 0;
    // The line numbers (from 1) of the first ten skipped lines.
    std::vector<int32_t> firstSkippedDefaultLines;
    // The defaults file was above the size limit and was not read.
    bool defaultsTooLarge = false;
    int32_t everyDestinationDefaults = 0;
    int32_t lastIndex = 0;
    int32_t cncWan = 0;
    int32_t otherWan = 0;

    void AddDeleted(int32_t index);
    void RemoveDeleted(int32_t index);
    // RemoveDeleted for every index from first to last, in one pass over the list.
    void RemoveDeletedRange(int32_t first, int32_t last);
    // Clear All: every index goes to deletedIndices, the table empties.
    void ClearTable();
    // The editor's Clear: removes the policy of that index, if any.
    void RemovePolicy(int32_t index);
    // A new policy whose index is not yet in the table, at its sorted place.
    void InsertPolicy(std::unique_ptr<PolicyRecord> record);
    // Appends at the end; the caller keeps the order and `lastIndex`.
    void AppendPolicy(std::unique_ptr<PolicyRecord> record);
    // Position of `index` in usedIndices, or -1.
    int FindPolicy(int32_t index) const;
    // The record of `index`, or null. Whoever changes the record through it
    // calls TableChanged afterwards.
    PolicyRecord* PolicyAt(int32_t index) const;

    // A stamp that changes with every change of `policies`, `usedIndices`
    // or `deletedIndices` (not of the router's copy: it has its own). The
    // methods above take a new one themselves; code that changes the members
    // or a record directly calls TableChanged when it is done.
    uint64_t TableVersion() const { return tableVersion; }
    void TableChanged() { tableVersion = ChangeStamp::Next(); }

private:
    uint64_t tableVersion = ChangeStamp::Next();
};
