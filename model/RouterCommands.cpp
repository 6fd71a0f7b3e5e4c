/*
 * Builds each router command as plain text. Only the policy commands take arguments: decimal
 * numbers and dotted addresses joined by single blanks.
 */
#include "model/RouterCommands.h"

#include "model/TextConvert.h"

namespace {

std::string Dotted(uint32_t addr)
{
    return TextConvert::AddrToDotted(addr);
}

} // namespace

std::string RouterCommands::SystemStatus()
{
    return "system status";
}

std::string RouterCommands::LanSettings()
{
    return "network lan ip_nat -s";
}

std::string RouterCommands::UsedList()
{
    return "network policy -used";
}

std::string RouterCommands::ShowPolicy(int32_t index)
{
    return "network policy -s " + std::to_string(index);
}

std::string RouterCommands::DeletePolicy(int32_t index)
{
    return "network policy -d " + std::to_string(index);
}

std::string RouterCommands::WritePolicy(const PolicyRecord& record)
{
    std::string command = "network policy -v ";
    // The field order sent is index, protocol, source address and mask, port range, WAN, then
    // destination address and mask, which is not the record's member order.
    command += std::to_string(record.index) + ' ' + std::to_string(record.protocol) + ' ';
    command += Dotted(record.srcAddr) + ' ' + Dotted(record.srcMask) + ' ';
    command += std::to_string(record.portStart) + ' ' + std::to_string(record.portEnd) + ' ';
    // A WAN never set keeps its reset value and is written as 65535.
    command += std::to_string(record.wan) + ' ';
    command += Dotted(record.dstAddr) + ' ' + Dotted(record.dstMask);
    return command;
}

std::string RouterCommands::Commit()
{
    return "network policy -commit";
}
