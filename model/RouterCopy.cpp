/*
 * Keeps the router's policy table as last known in an ordered map keyed by index. A missing key
 * means NotHeld, and each entry holds its state, the known or as-read policy and the unreadable
 * part. Each setter overwrites or erases one entry and takes a fresh ChangeStamp, so Version moves
 * on every change. The queries only read. FitsUsedList compares a freshly read used list with the
 * map, and SettleUnknownAbsent drops unknown entries that the list omits; it does not check the
 * fit itself.
 */
#include "model/RouterCopy.h"

#include <unordered_set>

void RouterCopy::Clear()
{
    entries.clear();
    // Until SetListKnown(true) is called again, FitsUsedList returns false for any list.
    listKnown = false;
    version = ChangeStamp::Next();
}

void RouterCopy::SetHeld(const PolicyRecord& record)
{
    // operator[] creates a default entry (state Unknown) for a new index, which the next lines
    // overwrite.
    Entry& entry = entries[record.index];
    entry.state = State::Held;
    entry.policy = record;
    version = ChangeStamp::Next();
    // The unreadable text is dropped, so an index that was Unreadable keeps no old part.
    entry.unreadable.clear();
}

void RouterCopy::SetUnknown(int32_t index)
{
    Entry& entry = entries[index];
    entry.state = State::Unknown;
    entry.policy = PolicyRecord();
    version = ChangeStamp::Next();
    entry.unreadable.clear();
}

void RouterCopy::SetUnreadable(const PolicyRecord& asRead, const std::string& shown)
{
    Entry& entry = entries[asRead.index];
    entry.state = State::Unreadable;
    entry.policy = asRead;
    entry.unreadable = shown;
    version = ChangeStamp::Next();
}

void RouterCopy::SetNotHeld(int32_t index)
{
    // NotHeld is stored as absence. Erasing an index that has no entry changes nothing but still
    // moves the version.
    entries.erase(index);
    version = ChangeStamp::Next();
}

RouterCopy::State RouterCopy::StateOf(int32_t index) const
{
    const auto it = entries.find(index);
    return it == entries.end() ? State::NotHeld : it->second.state;
}

const PolicyRecord* RouterCopy::HeldPolicy(int32_t index) const
{
    const auto it = entries.find(index);
    // The pointer stays valid until this entry is erased or the map is cleared; std::map keeps
    // node addresses across other inserts.
    return it != entries.end() && it->second.state == State::Held ? &it->second.policy : nullptr;
}

std::vector<int32_t> RouterCopy::Indices() const
{
    std::vector<int32_t> indices;
    indices.reserve(entries.size());
    // Map order makes the result ascending and includes every state, e.g. 3 Held, 5 Unknown and 9
    // Unreadable give {3, 5, 9}.
    for (const auto& [index, entry] : entries)
        indices.push_back(index);
    return indices;
}

std::vector<int32_t> RouterCopy::UnknownIndices() const
{
    std::vector<int32_t> indices;
    for (const auto& [index, entry] : entries) {
        if (entry.state == State::Unknown)
            indices.push_back(index);
    }
    return indices;
}

std::vector<int32_t> RouterCopy::UnreadableIndices() const
{
    std::vector<int32_t> indices;
    for (const auto& [index, entry] : entries) {
        if (entry.state == State::Unreadable)
            indices.push_back(index);
    }
    return indices;
}

const std::string* RouterCopy::UnreadablePart(int32_t index) const
{
    const auto it = entries.find(index);
    return it != entries.end() && it->second.state == State::Unreadable ? &it->second.unreadable : nullptr;
}

const PolicyRecord* RouterCopy::UnreadableAsRead(int32_t index) const
{
    const auto it = entries.find(index);
    return it != entries.end() && it->second.state == State::Unreadable ? &it->second.policy : nullptr;
}

std::vector<PolicyRecord> RouterCopy::HeldPolicies() const
{
    std::vector<PolicyRecord> held;
    for (const auto& [index, entry] : entries) {
        if (entry.state == State::Held)
            held.push_back(entry.policy);
    }
    return held;
}

bool RouterCopy::FitsUsedList(const std::vector<int32_t>& used) const
{
    if (!listKnown)
        return false;
    // The set drops duplicates and order, so {4, 2, 2} counts as {2, 4}.
    const std::unordered_set<int32_t> listed(used.begin(), used.end());
    for (const int32_t index : listed) {
        if (!entries.contains(index))
            return false;
    }
    for (const auto& [index, entry] : entries) {
        // Example with entries 2 Held and 4 Unknown: {2} fits; {4} fails because 2 is missing; {2,
        // 4, 6} fails because 6 has no entry.
        if ((entry.state == State::Held || entry.state == State::Unreadable) && !listed.contains(index))
            return false;
    }
    return true;
}

void RouterCopy::SettleUnknownAbsent(const std::vector<int32_t>& used)
{
    const std::unordered_set<int32_t> listed(used.begin(), used.end());
    std::erase_if(entries, [&listed](const auto& item) {
        return item.second.state == State::Unknown && !listed.contains(item.first);
    });
    // The version moves even when nothing was erased.
    version = ChangeStamp::Next();
}
