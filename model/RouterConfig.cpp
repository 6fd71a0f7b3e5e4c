#include "model/RouterConfig.h"

#include "model/JobProgress.h"
#include "model/QuickSetDefaults.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

RouterConfig::RouterConfig()
{
    QuickSetDefaults::LoadDefaults(*this);
}

RouterConfig::RouterConfig(const std::filesystem::path& defaultsFile)
{
    QuickSetDefaults::LoadDefaults(*this, defaultsFile);
}

RouterConfig::RouterConfig(NoDefaults)
{
}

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
    std::erase_if(deletedIndices, [&](int32_t index) {
        return index >= first && index <= last && removed.insert(index).second;
    });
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
    if (index > lastIndex)
        return;
    const int pos = FindPolicy(index);
    if (pos < 0)
        return;
    AddDeleted(index);
    policies.erase(policies.begin() + pos);
    usedIndices.erase(usedIndices.begin() + pos);
    if (index == lastIndex)
        lastIndex = usedIndices.empty() ? 0 : usedIndices.back();
    TableChanged();
}

void RouterConfig::InsertPolicy(std::unique_ptr<PolicyRecord> record)
{
    const int32_t index = record->index;
    RemoveDeleted(index);
    const auto after = std::find_if(usedIndices.begin(), usedIndices.end(),
                                    [index](int32_t used) { return used > index; });
    const auto pos = after - usedIndices.begin();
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

void RouterConfig::SetProgressRange(int64_t upper, RangeForm form)
{
    progressRange = upper;
    progressForm = form;
    barRange = std::max<int64_t>(upper, 0);
    if (!progress)
        return;
    if (form == RangeForm::Bits32) {
        const int64_t limit = std::numeric_limits<int32_t>::max();
        progress->SetRange32(0, static_cast<int32_t>(std::min(barRange, limit)));
    } else {
        const int64_t limit = std::numeric_limits<uint16_t>::max();
        progress->SetRange16(0, static_cast<uint16_t>(std::min(barRange, limit)));
    }
}

void RouterConfig::AdvanceProgress(int64_t steps)
{
    constexpr int64_t maxPos = std::numeric_limits<int64_t>::max();
    constexpr int64_t minPos = std::numeric_limits<int64_t>::min();
    if (steps > 0 && progressPos > maxPos - steps)
        progressPos = maxPos;
    else if (steps < 0 && progressPos < minPos - steps)
        progressPos = minPos;
    else
        progressPos += steps;
    MoveBar();
}

void RouterConfig::MoveProgressTo(int64_t position)
{
    progressPos = position;
    MoveBar();
}

void RouterConfig::SetStatus(const std::string& text)
{
    if (progress)
        progress->SetStatusText(text);
}

void RouterConfig::ShowProgress()
{
    if (progress)
        progress->SetVisible(true);
}

int32_t RouterConfig::BarPosition(int64_t position) const
{
    const int64_t limit = progressForm == RangeForm::Bits32
        ? std::numeric_limits<int32_t>::max()
        : std::numeric_limits<uint16_t>::max();
    if (barRange <= limit) {
        // The range fits: the bar gets the count itself (clamped to what
        // its position can hold; the bar clamps to its range anyway).
        return static_cast<int32_t>(std::clamp<int64_t>(position, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    }
    if (position <= 0)
        return 0;
    if (position >= barRange)
        return static_cast<int32_t>(limit);
    // Floating point keeps the product from overflowing; rounding is
    // monotonic, so the bar never moves back while the count grows.
    const long double scaled = static_cast<long double>(position) * limit / barRange;
    return static_cast<int32_t>(std::min<long double>(scaled, limit));
}

void RouterConfig::MoveBar()
{
    if (progress)
        progress->SetPosition(BarPosition(progressPos));
}
