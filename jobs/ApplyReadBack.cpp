#include "jobs/ApplyReadBack.h"

#include "connection/TelnetSession.h"
#include "model/ApplyPlan.h"
#include "model/PolicyDifference.h"
#include "model/PolicyListParser.h"
#include "model/RouterConfig.h"

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

using Why = ApplyReport::Why;

std::string_view ReplyText(const QByteArray& reply)
{
    return std::string_view(reply.constData(), qstrnlen(reply.constData(), reply.size()));
}

bool Contains(const std::vector<int32_t>& list, int32_t index)
{
    return std::find(list.begin(), list.end(), index) != list.end();
}

} // namespace

ApplyReadBack::Findings ApplyReadBack::Verify(TelnetSession& session, RouterConfig& config,
                                             const JobRunner::ApplyOutcome& outcome,
                                             const std::function<bool()>& stop, const Counter& counted)
{
    Findings findings;
    RouterCopy& copy = config.routerCopy;
    QByteArray reply;
    std::vector<int32_t> used;
    const int64_t total = 1 + static_cast<int64_t>(outcome.written.size());
    int64_t done = 0;
    const auto count = [&] {
        if (counted)
            counted(++done, std::max(total, done));
    };
    const bool listRead = !stop() && session.RunCommand(reply, "network policy -used")
        && PolicyListParser::ReadUsedList(ReplyText(reply), used);
    count();

    // One policy as the router shows it now: its copy is set from it.
    // Returns false when it could not be read whole.
    const auto readPolicy = [&](int32_t index, PolicyRecord& read) {
        reply.clear();
        if (stop())
            return false;
        const bool answered =
            session.RunCommand(reply, QByteArrayLiteral("network policy -s ") + QByteArray::number(index));
        count();
        if (!answered || !PolicyListParser::ShowsWholePolicy(ReplyText(reply)))
            return false;
        read.index = index;
        PolicyListParser::ParsePolicy(config, ReplyText(reply), read);
        return true;
    };

    for (const PolicyRecord& sent : outcome.written) {
        PolicyRecord read;
        if (listRead && !Contains(used, sent.index)) {
            copy.SetNotHeld(sent.index);
            findings[sent.index] = Why::Differs;
        } else if (!listRead || !readPolicy(sent.index, read)) {
            copy.SetUnknown(sent.index);
            findings[sent.index] = Why::NotVerified;
        } else {
            copy.SetHeld(read);
            if (PolicyDifference::Differs(sent, read))
                findings[sent.index] = Why::Differs;
        }
    }
    for (const int32_t index : outcome.deleted) {
        if (!listRead) {
            copy.SetUnknown(index);
            findings[index] = Why::NotVerified;
        } else if (Contains(used, index)) {
            PolicyRecord read;
            if (readPolicy(index, read))
                copy.SetHeld(read);
            else
                copy.SetUnknown(index);
            findings[index] = Why::StillUsed;
        }
    }
    // A change the router did not confirm is unknown; one missing from the
    // used list is not held.
    for (const int32_t index : outcome.unconfirmed) {
        if (listRead && !Contains(used, index))
            copy.SetNotHeld(index);
    }
    Settle(config, outcome, findings);
    return findings;
}

// The table follows what was read: an equal policy takes the router's form
// and is no longer pending; a change that did not take is pending again.
void ApplyReadBack::Settle(RouterConfig& config, const JobRunner::ApplyOutcome& outcome, const Findings& findings)
{
    const RouterCopy& copy = config.routerCopy;
    for (const PolicyRecord& sent : outcome.written) {
        PolicyRecord* entry = config.PolicyAt(sent.index);
        const auto found = findings.find(sent.index);
        if (found == findings.end()) {
            config.appliesDiffering.erase(sent.index);
            const PolicyRecord* held = copy.HeldPolicy(sent.index);
            if (entry && held && !PolicyDifference::Differs(*entry, *held)) {
                entry->CopyFrom(*held);
                entry->changed = 0;
            }
            continue;
        }
        if (entry)
            entry->changed = 1;
        if (found->second == Why::Differs)
            ++config.appliesDiffering[sent.index];
    }
    for (const int32_t index : outcome.deleted) {
        const auto found = findings.find(index);
        if (found == findings.end()) {
            config.appliesDiffering.erase(index);
            continue;
        }
        if (!config.PolicyAt(index))
            config.AddDeleted(index);
        if (found->second == Why::StillUsed)
            ++config.appliesDiffering[index];
    }
    config.TableChanged();
}

ApplyReport ApplyReadBack::BuildReport(const RouterConfig& config, const JobRunner::ApplyOutcome& outcome,
                                       const Findings& findings, bool readBack)
{
    ApplyReport report;
    report.readBack = readBack;
    const RouterCopy& copy = config.routerCopy;
    const ApplyPlan next = ApplyPlan::Build(config);
    const auto describeRouter = [&copy](ApplyReport::Row& row) {
        switch (copy.StateOf(row.index)) {
        case RouterCopy::State::Held:
            row.routerShows = *copy.HeldPolicy(row.index);
            row.routerKnown = true;
            break;
        case RouterCopy::State::NotHeld:
            row.routerKnown = true;
            break;
        case RouterCopy::State::Unknown:
            break;
        }
    };

    for (const ApplyPlan::Step& step : next.steps) {
        if (step.kind == ApplyPlan::Commit)
            continue;
        ApplyReport::Row row;
        row.index = step.index;
        if (step.kind == ApplyPlan::Write)
            row.sent = step.policy;
        describeRouter(row);
        if (const auto found = findings.find(step.index); found != findings.end())
            row.why = found->second;
        else if (Contains(outcome.refused, step.index))
            row.why = Why::ErrorReply;
        const auto differing = config.appliesDiffering.find(step.index);
        row.canAccept = (row.why == Why::Differs || row.why == Why::StillUsed) && row.routerKnown
            && differing != config.appliesDiffering.end() && differing->second >= 2;
        report.rows.push_back(std::move(row));
    }
    for (const size_t position : next.notSendable) {
        ApplyReport::Row row;
        row.sent = *config.policies[position];
        row.index = row.sent->index;
        row.why = Why::NotSendable;
        describeRouter(row);
        report.rows.push_back(std::move(row));
    }
    return report;
}

bool ApplyReadBack::AcceptRouterValue(RouterConfig& config, int32_t index)
{
    const RouterCopy& copy = config.routerCopy;
    const RouterCopy::State state = copy.StateOf(index);
    if (state == RouterCopy::State::Unknown)
        return false;
    if (state == RouterCopy::State::Held) {
        const PolicyRecord& held = *copy.HeldPolicy(index);
        if (PolicyRecord* entry = config.PolicyAt(index)) {
            entry->CopyFrom(held);
        } else {
            auto record = std::make_unique<PolicyRecord>(held);
            config.InsertPolicy(std::move(record));
        }
        config.PolicyAt(index)->changed = 0;
    } else {
        config.RemovePolicy(index);
    }
    config.RemoveDeleted(index);
    config.appliesDiffering.erase(index);
    config.TableChanged();
    return true;
}
