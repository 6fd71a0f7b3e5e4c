#pragma once

#include <cstdint>
#include <vector>

// The deleted-index bookkeeping of inserting policies in front of others.
//
// Inserting L policies at index n renumbers the policies that follow once per
// inserted line: each time, every following policy in table order has its
// index added to the deleted list, moves up by one and has its new index
// taken out of the list again; then the new policy's index is taken out.
// Done step by step that is L x k list operations, each one a scan of the
// list, which takes hours for large files. This class computes the same list,
// in the same order, from what finally becomes of each index.
class PolicyInsertion
{
public:
    // The deleted list after inserting `lineCount` policies at index `first`
    // in front of the policies whose indices are `following`, in table order.
    // The caller makes sure that no index passes the 32-bit range.
    static std::vector<int32_t> DeletedAfterInsert(const std::vector<int32_t>& deleted,
                                                   const std::vector<int32_t>& following, int32_t first,
                                                   int32_t lineCount);

private:
    // For a well-formed table: following indices strictly ascending, no
    // index twice in the deleted list. Costs O(touched indices x log k).
    static std::vector<int32_t> FromFinalStates(const std::vector<int32_t>& deleted,
                                                const std::vector<int32_t>& following, int64_t first,
                                                int64_t lineCount);
    // Any table: replays every step against a hashed list. O(L x k).
    static std::vector<int32_t> ByReplay(const std::vector<int32_t>& deleted, const std::vector<int32_t>& following,
                                         int64_t first, int64_t lineCount);
};
