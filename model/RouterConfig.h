#pragma once

#include "model/ChangeStamp.h"
#include "model/PolicyRecord.h"
#include "model/RouterCopy.h"
#include "model/RouterInfo.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

class JobProgress;

// The in-memory configuration of one router: identity, the policy table
// (`usedIndices` runs parallel to `policies`, both ascending), the indices to
// delete at the next apply, and the quick-set state.
class RouterConfig
{
public:
    // Reads "defaults.csv" from the working directory.
    RouterConfig();
    // Reads the quick-set defaults from `defaultsFile`.
    explicit RouterConfig(const std::filesystem::path& defaultsFile);
    // Tag for a model that reads no defaults file (tests, benchmarks).
    struct NoDefaults {};
    explicit RouterConfig(NoDefaults);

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
    int32_t everyDestinationDefaults = 0;
    int32_t lastIndex = 0;
    // Progress counts are 64-bit: 4 x defaults x policies does not fit 32 bits
    // for large tables. The bar itself gets them scaled onto its range.
    int64_t progressRange = 0;
    int32_t cncWan = 0;
    int32_t otherWan = 0;
    // Progress bar and status line of a running router job; null otherwise.
    JobProgress* progress = nullptr;
    int64_t progressPos = 0;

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

    // Progress helpers for the parsers and jobs. They keep the 64-bit counts
    // and move the bar (when linked) to the position scaled onto its range.
    enum class RangeForm { Bits32, Bits16 };
    // Sets progressRange and the bar's range 0..upper in the given form; an
    // upper end beyond that form's limit is scaled, never cut.
    void SetProgressRange(int64_t upper, RangeForm form);
    void AdvanceProgress(int64_t steps = 1);
    void MoveProgressTo(int64_t position);
    void SetStatus(const std::string& text);
    void ShowProgress();

private:
    // The bar's position for a progress count, scaled when the range given
    // to the bar did not fit its form.
    int32_t BarPosition(int64_t position) const;
    void MoveBar();

    uint64_t tableVersion = ChangeStamp::Next();
    RangeForm progressForm = RangeForm::Bits32;
    int64_t barRange = 0;
};
