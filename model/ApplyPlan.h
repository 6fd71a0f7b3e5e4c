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
        int32_t index = 0;    // the policy deleted or written; 0 for the commit
        size_t position = 0;  // Write: the policy's position in the table
        PolicyRecord policy;  // Write: the policy as the router gets it
        std::string command;  // the CLI line, without its carriage return
    };

    // Every pending deletion in the order it was made, then every policy
    // marked changed in table order, then the commit. The commit is always
    // there, even when nothing else is.
    static ApplyPlan Build(const RouterConfig& config);

    // How many steps are of `kind`.
    size_t Count(Kind kind) const;

    // The router's commands, fields separated by one blank.
    static std::string DeleteCommand(int32_t index);
    static std::string WriteCommand(const PolicyRecord& record);
    static std::string CommitCommand();

    std::vector<Step> steps;
    // The table positions the apply walks through (the policies that have an
    // index); the job moves its bar one step for each, written or not.
    size_t tablePositions = 0;
};
