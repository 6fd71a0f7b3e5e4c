#pragma once

#include "model/PolicyRecord.h"

#include <cstdint>
#include <string>

// Every command line Brisel types to the router, without its carriage
// return: the reads of a load, of the check before an apply and of its
// read-back, and the apply's changes. The jobs, the apply plan and the
// review all take their texts from here.
class RouterCommands
{
public:
    // Reads.
    static std::string SystemStatus();
    static std::string LanSettings();
    static std::string UsedList();
    static std::string ShowPolicy(int32_t index);

    // Changes, fields separated by one blank.
    static std::string DeletePolicy(int32_t index);
    static std::string WritePolicy(const PolicyRecord& record);
    static std::string Commit();
};
