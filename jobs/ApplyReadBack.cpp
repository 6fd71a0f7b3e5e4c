/*
 * After an apply, reads the router's used policy list, then each policy that
 * ApplySettlement::ReadBackIndices selects. The collected ReadBack goes to
 * ApplySettlement::SettleReadBack. FindUnasked compares the list with the router copy only when it
 * was read and parsed. Read checks `stop` before each read and reports progress through the
 * optional counter.
 */
#include "jobs/ApplyReadBack.h"

#include "jobs/RouterReads.h"
#include "model/PolicyListParser.h"
#include "model/RouterConfig.h"
#include "model/RouterCommands.h"

#include <QByteArray>

#include <algorithm>
#include <set>

ApplySettlement::Findings ApplyReadBack::Verify(TelnetSession& session, RouterConfig& config,
                                                const ApplyOutcome& outcome, const std::function<bool()>& stop,
                                                const Counter& counted, ApplyReport& unasked)
{
    const ApplySettlement::ReadBack read = Read(session, config, outcome, stop, counted);
    if (read.listRead)
        FindUnasked(config.routerCopy, outcome, read.used, unasked);
    return ApplySettlement::SettleReadBack(config, outcome, read);
}

void ApplyReadBack::FindUnasked(const RouterCopy& copy, const ApplyOutcome& outcome, const std::vector<int32_t>& used,
                                ApplyReport& unasked)
{
    // Touched means deleted, unconfirmed or written by this apply; only other indices can count as
    // unasked.
    std::set<int32_t> touched(outcome.deleted.begin(), outcome.deleted.end());
    touched.insert(outcome.unconfirmed.begin(), outcome.unconfirmed.end());
    for (const PolicyRecord& sent : outcome.written)
        touched.insert(sent.index);
    const std::set<int32_t> listed(used.begin(), used.end());
    // Appeared: now listed, untouched and not held in the copy. For example, with used {3, 7}, 3
    // held and nothing touched, only 7 is added.
    for (const int32_t index : listed) {
        if (!touched.contains(index) && copy.StateOf(index) == RouterCopy::State::NotHeld)
            unasked.appeared.push_back(index);
    }
    // Vanished: held or unreadable in the copy, untouched, and missing from the used list.
    for (const int32_t index : copy.Indices()) {
        const RouterCopy::State state = copy.StateOf(index);
        const bool held = state == RouterCopy::State::Held || state == RouterCopy::State::Unreadable;
        if (held && !touched.contains(index) && !listed.contains(index))
            unasked.vanished.push_back(index);
    }
}

ApplySettlement::ReadBack ApplyReadBack::Read(TelnetSession& session, RouterConfig& config, const ApplyOutcome& outcome,
                                              const std::function<bool()>& stop, const Counter& counted)
{
    ApplySettlement::ReadBack read;
    QByteArray reply;
    // The total counts one list read plus one per written policy. ReadBackIndices may yield a
    // different number, so the counter is given max(total, done) to keep the total no smaller than
    // done.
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
        // operator[] creates an empty entry for each index attempted, so a policy that gave no
        // answer or only part of a policy stays as nullopt; indices skipped after a stop get no
        // entry.
        std::optional<PolicyRecord>& shown = read.policies[index];
        if (!answered || !PolicyListParser::ShowsWholePolicy(RouterReads::Text(reply)))
            continue;
        shown.emplace();
        shown->index = index;
        PolicyListParser::ParsePolicy(config, RouterReads::Text(reply), *shown);
    }
    return read;
}
