#include "jobs/ApplyReadBack.h"

#include "jobs/RouterReads.h"
#include "model/PolicyListParser.h"
#include "model/RouterCommands.h"

#include <QByteArray>

#include <algorithm>

ApplySettlement::Findings ApplyReadBack::Verify(TelnetSession& session, RouterConfig& config,
                                               const ApplyOutcome& outcome, const std::function<bool()>& stop,
                                               const Counter& counted)
{
    return ApplySettlement::SettleReadBack(config, outcome, Read(session, config, outcome, stop, counted));
}

ApplySettlement::ReadBack ApplyReadBack::Read(TelnetSession& session, RouterConfig& config,
                                              const ApplyOutcome& outcome, const std::function<bool()>& stop,
                                              const Counter& counted)
{
    ApplySettlement::ReadBack read;
    QByteArray reply;
    const int64_t total = 1 + static_cast<int64_t>(outcome.written.size());
    int64_t done = 0;
    const auto count = [&] {
        if (counted)
            counted(++done, std::max(total, done));
    };
    read.listRead = !stop() && RouterReads::Run(session, reply, RouterCommands::UsedList())
        && PolicyListParser::ReadUsedList(RouterReads::Text(reply), read.used);
    count();
    if (!read.listRead)
        return read;

    for (const int32_t index : ApplySettlement::ReadBackIndices(outcome, read.used)) {
        reply.clear();
        if (stop())
            break;
        const bool answered = RouterReads::Run(session, reply, RouterCommands::ShowPolicy(index));
        count();
        std::optional<PolicyRecord>& shown = read.policies[index];
        if (!answered || !PolicyListParser::ShowsWholePolicy(RouterReads::Text(reply)))
            continue;
        shown.emplace();
        shown->index = index;
        PolicyListParser::ParsePolicy(config, RouterReads::Text(reply), *shown);
    }
    return read;
}
