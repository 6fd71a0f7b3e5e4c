#pragma once

#include "model/ChangeStamp.h"
#include "model/PolicyRecord.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The router's policy table as Brisel last knew it, per index: held with a
// known policy (read by the load, or sent by an apply the router confirmed),
// held or not with an unknown policy (a read that failed or could not be
// parsed, or a change sent in an apply that was not confirmed: a router may
// take a write before its commit), held in a form Brisel cannot read (shown
// whole, but with a value outside what it knows), or not held at all.
class RouterCopy
{
public:
    enum class State { NotHeld, Held, Unknown, Unreadable };

    // Forgets everything; the list of used indices is not known.
    void Clear();
    void SetHeld(const PolicyRecord& record);
    void SetUnknown(int32_t index);
    void SetNotHeld(int32_t index);
    // The router shows a policy at `asRead.index` that Brisel cannot read:
    // `shown` is the part it could not read, `asRead` what was read of it.
    void SetUnreadable(const PolicyRecord& asRead, const std::string& shown);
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
    std::vector<int32_t> UnreadableIndices() const;
    // What the router shows of an unreadable index that Brisel could not
    // read, and what it did read of it; null for any other index.
    const std::string* UnreadablePart(int32_t index) const;
    const PolicyRecord* UnreadableAsRead(int32_t index) const;
    // The known policies of the held indices, ascending.
    std::vector<PolicyRecord> HeldPolicies() const;

    // True when the router's list `used` (ascending or not) fits what is known:
    // the list is known, every held or unreadable index is in it and every
    // index in it is held, unreadable or unknown. An unknown index may be in
    // it or not.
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
        std::string unreadable; // what could not be read (Unreadable)
    };
    std::map<int32_t, Entry> entries;
    bool listKnown = false;
    uint64_t version = ChangeStamp::Next();
};
