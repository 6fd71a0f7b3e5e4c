#include "model/PolicyInsertion.h"

#include <algorithm>
#include <unordered_map>

namespace {

// What the step-by-step renumbering finally does to an index v at or above
// first + L. The policy starting at f adds v in step v - f (for f in
// [v-L+1, v]) and takes it out in step v - f - 1 (for f in [v-L, v-1]); within
// a step the policies go in table order. So the last removal of v comes from
// the lowest following index a in [v-L, v-1], and v is back in the list when
// some policy adds it after that: the one starting at a + 1 in the same step,
// or else the one starting at a in the next step.
struct Fate
{
    enum Kind { Untouched, AddedOnly, Absent, Appended } kind = Untouched;
    // When v was (last) appended: step x k + position in the following block.
    int64_t time = 0;
};

Fate FateOf(int64_t v, const std::vector<int32_t>& following, int64_t lineCount)
{
    const auto k = static_cast<int64_t>(following.size());
    const auto it = std::lower_bound(following.begin(), following.end(), v - lineCount,
                                     [](int32_t index, int64_t value) { return index < value; });
    if (it == following.end() || *it > v)
        return {};
    const auto pos = static_cast<int64_t>(it - following.begin());
    const int64_t a = *it;
    if (a == v) // Only the policy starting at v touches it, adding it in step 0.
        return {Fate::AddedOnly, pos};
    if (pos + 1 < k && following[pos + 1] == a + 1)
        return {Fate::Appended, (v - a - 1) * k + pos + 1};
    if (a >= v - lineCount + 1)
        return {Fate::Appended, (v - a) * k + pos};
    return {Fate::Absent, 0};
}

// The deleted list with the step-by-step semantics: an index is appended
// unless present, and a removal takes its first occurrence.
class ReplayList
{
public:
    explicit ReplayList(const std::vector<int32_t>& initial)
    {
        for (int32_t index : initial)
            Append(index);
    }
    void Add(int32_t index)
    {
        auto& at = where[index];
        if (at.empty())
            Append(index);
    }
    void Remove(int32_t index)
    {
        const auto it = where.find(index);
        if (it == where.end() || it->second.empty())
            return;
        alive[it->second.front()] = false;
        it->second.erase(it->second.begin());
    }
    std::vector<int32_t> Result() const
    {
        std::vector<int32_t> out;
        for (size_t i = 0; i < sequence.size(); ++i) {
            if (alive[i])
                out.push_back(sequence[i]);
        }
        return out;
    }

private:
    void Append(int32_t index)
    {
        where[index].push_back(sequence.size());
        sequence.push_back(index);
        alive.push_back(true);
    }

    std::vector<int32_t> sequence;
    std::vector<bool> alive;
    std::unordered_map<int32_t, std::vector<size_t>> where;
};

} // namespace

std::vector<int32_t> PolicyInsertion::DeletedAfterInsert(const std::vector<int32_t>& deleted,
                                                         const std::vector<int32_t>& following, int32_t first,
                                                         int32_t lineCount)
{
    if (lineCount <= 0)
        return deleted;
    const bool ascending = std::adjacent_find(following.begin(), following.end(), std::greater_equal<>())
        == following.end();
    std::vector<int32_t> sorted = deleted;
    std::sort(sorted.begin(), sorted.end());
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    const bool fromFirst = following.empty() || following.front() >= first;
    if (ascending && distinct && fromFirst)
        return FromFinalStates(deleted, following, first, lineCount);
    return ByReplay(deleted, following, first, lineCount);
}

std::vector<int32_t> PolicyInsertion::FromFinalStates(const std::vector<int32_t>& deleted,
                                                      const std::vector<int32_t>& following, int64_t first,
                                                      int64_t lineCount)
{
    // Below `first` nothing is touched; the new policies' own indices
    // [first, first + L) all end up out of the list.
    const int64_t firstMoved = first + lineCount;
    std::vector<int32_t> result;
    result.reserve(deleted.size());
    for (int32_t index : deleted) {
        if (index < first) {
            result.push_back(index);
        } else if (index >= firstMoved) {
            const Fate::Kind kind = FateOf(index, following, lineCount).kind;
            if (kind == Fate::Untouched || kind == Fate::AddedOnly)
                result.push_back(index);
        }
    }

    std::vector<int32_t> sorted = deleted;
    std::sort(sorted.begin(), sorted.end());
    // An add event (step, position) puts following[position] + step into the
    // list, so its time alone identifies the index appended.
    std::vector<int64_t> appendTimes;
    // Only indices in some [f, f + L] are touched; walk their union once.
    int64_t next = firstMoved;
    for (int32_t start : following) {
        const int64_t end = int64_t{start} + lineCount;
        for (int64_t v = std::max<int64_t>(start, next); v <= end; ++v) {
            const Fate fate = FateOf(v, following, lineCount);
            const bool adds = fate.kind == Fate::Appended
                || (fate.kind == Fate::AddedOnly && !std::binary_search(sorted.begin(), sorted.end(), v));
            if (adds)
                appendTimes.push_back(fate.time);
        }
        next = std::max(next, end + 1);
    }
    std::sort(appendTimes.begin(), appendTimes.end());
    const auto k = static_cast<int64_t>(following.size());
    for (int64_t time : appendTimes)
        result.push_back(static_cast<int32_t>(following[static_cast<size_t>(time % k)] + time / k));
    return result;
}

std::vector<int32_t> PolicyInsertion::ByReplay(const std::vector<int32_t>& deleted,
                                               const std::vector<int32_t>& following, int64_t first, int64_t lineCount)
{
    ReplayList list(deleted);
    for (int64_t step = 0; step < lineCount; ++step) {
        for (int32_t start : following) {
            list.Add(static_cast<int32_t>(start + step));
            list.Remove(static_cast<int32_t>(start + step + 1));
        }
        list.Remove(static_cast<int32_t>(first + step));
    }
    return list.Result();
}
