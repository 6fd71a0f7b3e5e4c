#pragma once

#include "model/PolicyRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RouterConfig;

// What an apply sends the router, in order, decided from the table alone (no
// I/O): the main window's counts, a command-line diff and a review list all
// print this same plan, and the apply job types it. The rule that picks the
// steps lives in Build alone.
class ApplyPlan
{
public:
    enum Kind { Delete, Write, Commit };

    struct Step
    {
        Kind kind = Commit;
        int32_t index = 0;   // the policy deleted or written; 0 for the commit
        size_t position = 0; // Write: the policy's position in the table
        PolicyRecord policy; // Write: the policy as the router gets it
        std::string command; // the CLI line, without its carriage return
    };

    // Only what the router needs, judged against its copy (RouterCopy):
    // a deletion for every index the router holds (or may hold) that the
    // table lacks, pending deletions first in the order they were made, the
    // rest ascending; then, in table order, a write for every policy whose
    // copy is missing, unknown or different (PolicyDifference); then the
    // commit, which is always there. A policy the router cannot take, or one
    // loaded with fields that could not be kept as written (fieldFaults), is
    // never written; it is listed in notSendable instead.
    static ApplyPlan Build(const RouterConfig& config);

    // How many steps are of `kind`.
    size_t Count(Kind kind) const;

    std::vector<Step> steps;
    // The table positions the apply walks through (the policies that have an
    // index); the job moves its bar one step for each, written or not.
    size_t tablePositions = 0;
    // Table policies the router holds as they are: nothing is sent for them.
    size_t unchanged = 0;
    // Table positions of policies that need writing but cannot be sent.
    std::vector<size_t> notSendable;

private:
    void AddDeletions(const RouterConfig& config);
    void AddWrites(const RouterConfig& config);
};
