#pragma once

#include <atomic>
#include <cstdint>

// Stamps for versions of mutable model state. Every stamp is new for the
// whole program, so a version copied from another object (an assigned copy of
// the router's table, say) never equals a stamp some reader saw for another state.
namespace ChangeStamp {

inline uint64_t Next()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace ChangeStamp
