#pragma once

#include "model/ChangeStamp.h"
#include "model/PolicyRecord.h"

#include <cstdint>
#include <map>
#include <vector>

// The router's policy table as Brisel last knew it, per index: held with a
// known policy (read by the load, or sent by an apply the router confirmed),
// held or not with an unknown policy (a read that failed or could not be
// parsed, or a change sent in an apply that was not confirmed: a router may
// take a write before its commit), or not held at all.
class RouterCopy
{
public:
    enum class State { NotHeld, Held, Unknown };

    // Forgets everything; the list of used indices is not known.
    void Clear();
    void SetHeld(const PolicyRecord& record);
    void SetUnknown(int32_t index);
    void SetNotHeld(int32_t index);
    // Whether the list of used indices was read whole; only then can a fresh
    // list show that someone else changed the router.
    void SetListKnown(bool known)
    {
        listKnown = known;
        version = ChangeStamp::Next();
    }
    bool ListKnown() const { return listKnown; }

    State StateOf(int32_t index) const;
    // The known policy of a held index, else null.
    const PolicyRecord* HeldPolicy(int32_t index) const;
    // Held or unknown indices, ascending.
    std::vector<int32_t> Indices() const;
    std::vector<int32_t> UnknownIndices() const;
    // The known policies of the held indices, ascending.
    std::vector<PolicyRecord> HeldPolicies() const;

    // True when the router's list `used` (ascending or not) fits what is known:
    // the list is known, every held index is in it and every index in it is
    // held or unknown. An unknown index may be in it or not.
    bool FitsUsedList(const std::vector<int32_t>& used) const;
    // After a fitting list: unknown indices missing from `used` are not held.
    void SettleUnknownAbsent(const std::vector<int32_t>& used);

    // A stamp that changes with every change above.
    uint64_t Version() const { return version; }

private:
    struct Entry
    {
        State state = State::Unknown;
        PolicyRecord policy;
    };
    std::map<int32_t, Entry> entries;
    bool listKnown = false;
    uint64_t version = ChangeStamp::Next();
};
