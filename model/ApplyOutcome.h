#pragma once

#include "model/PolicyRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the router confirmed during one apply, as the job collected it from
// the replies. A change is confirmed when its own reply carried no error
// text; it holds for good only once the commit after it is confirmed too.
struct ApplyOutcome
{
    std::vector<int32_t> deleted;      // deletions answered without error
    std::vector<PolicyRecord> written; // writes answered without error, as sent
    std::vector<int32_t> unconfirmed;  // indices sent, or partly typed, without a clean answer
    std::vector<int32_t> refused;      // of those, the ones the router answered with an error
    size_t notSendable = 0;
    bool committed = false;
};
