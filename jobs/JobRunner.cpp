#include "jobs/JobRunner.h"

#include "connection/CTelnetSocket.h"
#include "connection/TelnetSession.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/PolicyCsv.h"
#include "model/PolicyListParser.h"
#include "model/PolicyRecord.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"

#include <QFile>

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using RangeForm = RouterConfig::RangeForm;

// The parsers read the reply as C text: up to its first zero byte.
std::string_view ReplyText(const QByteArray& reply)
{
    return std::string_view(reply.constData(), qstrnlen(reply.constData(), reply.size()));
}

QByteArray ReadPolicyCommand(int32_t index)
{
    return QByteArrayLiteral("network policy -s ") + QByteArray::number(index);
}

std::filesystem::path FilePath(const QString& text)
{
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

} // namespace

JobRunner::JobRunner(RouterConfig& config, const LanguageTable& language)
    : JobRunner(config, language, [] { return std::make_unique<CTelnetSocket>(); }, RouterTiming())
{
}

JobRunner::JobRunner(RouterConfig& config, const LanguageTable& language, ConnectionFactory connect,
                     const RouterTiming& timing)
    : config(config), language(language), connect(std::move(connect)), timing(timing)
{
}

JobResult JobRunner::RunJob(JobKind kind, const QString& text1, const QString& text2, const QString& text3)
{
    switch (kind) {
    case JobLoad:
    case JobApply:
        return RunRouterJob(kind, text1, text2, text3);
    case JobLoadFile:
        return LoadFile(text1, text2);
    case JobSaveFile:
        return SaveFile(text1);
    }
    return JobOk;
}

std::string JobRunner::UiText(const char* key) const
{
    return language.GetUiText(key).toStdString();
}

// Connects, logs in and hands over to the load or the apply. The connection
// lives only for this call; its destructor closes it on every path.
JobResult JobRunner::RunRouterJob(JobKind kind, const QString& address, const QString& password,
                                  const QString& userName)
{
    const std::unique_ptr<RouterConnection> connection = connect();
    if (!connection || !connection->Create())
        return JobNoSocket;
    config.SetStatus(UiText("Login"));
    if (!connection->ConnectTo(address, CTelnetSocket::TelnetPort(), timing.connectMs))
        return JobConnectFailed;
    connection->PauseWithMessages(timing.afterConnectMs);

    TelnetSession session(*connection, timing);
    if (session.Login(password.toLocal8Bit(), userName.toLocal8Bit(), timing.loginMs) != TelnetSession::LoginOk)
        return JobLoginFailed;

    config.ShowProgress();
    config.progressPos = 0;
    config.SetProgressRange(100, RangeForm::Bits32);

    const JobResult result =
        kind == JobLoad ? LoadConfiguration(*connection, session) : ApplyChanges(*connection, session);
    connection->Close();
    return result;
}

// Reads identity, LAN settings, the used indices and every policy, then
// matches the quick-set defaults. The router's table replaces the one in
// memory, pending deletions included: they would otherwise delete policies the
// reloaded table shows.
//
// A read that fails on a live connection is skipped, and the user is told:
// a policy left in its initial state looks real, and editing it would write
// its blank fields over the router's policy. A lost connection stops the
// reading at once: the policies not read stay in the table in their initial
// state, as a failed read leaves them, so `policies` keeps running parallel
// to `usedIndices`. A router that closes after the last reply has still given
// the whole configuration.
JobResult JobRunner::LoadConfiguration(RouterConnection& connection, TelnetSession& session)
{
    config.SetStatus(UiText("Loading"));
    config.policies.clear();
    config.usedIndices.clear();
    config.deletedIndices.clear();
    config.lastIndex = 0;

    QByteArray reply;
    bool cutShort = false;
    bool readFailed = false;
    auto read = [&](const QByteArray& command) {
        reply.clear();
        if (cutShort)
            return false;
        if (session.RunCommand(reply, command))
            return true;
        cutShort = connection.ConnectionLost();
        readFailed = true;
        return false;
    };

    if (read("system status"))
        RouterInfoParser::ParseSystemStatus(config, ReplyText(reply));
    if (read("network lan ip_nat -s"))
        RouterInfoParser::ParseLanSettings(config, ReplyText(reply));
    if (read("network policy -used"))
        PolicyListParser::ParseUsedIndices(config, ReplyText(reply));

    const int64_t defaults = static_cast<int64_t>(config.defaultEntries.size());
    const int64_t used = static_cast<int64_t>(config.usedIndices.size());
    config.SetProgressRange(4 * defaults * used, RangeForm::Bits32);

    // The record goes into the table before its read, so a failed read leaves
    // it there in its initial state. usedIndices already holds its index.
    for (size_t i = 0; i < config.usedIndices.size(); ++i) {
        auto record = std::make_unique<PolicyRecord>();
        record->index = config.usedIndices[i];
        PolicyRecord& stored = *record;
        config.policies.push_back(std::move(record));
        if (read(ReadPolicyCommand(stored.index))) {
            PolicyListParser::ParsePolicy(config, ReplyText(reply), stored);
            config.AdvanceProgress(3 * defaults);
        }
    }

    // Local work only: the quick-set state must match whatever table we have.
    QuickSetDefaults::PrepareDefaults(config);
    config.MoveProgressTo(config.progressRange);
    if (cutShort)
        return JobLoadIncomplete;
    return readFailed ? JobLoadReadFailed : JobOk;
}

// Types the apply plan: its deletions, then its writes while walking the
// table (the bar moves one step per policy, written or not), then the commit.
// The model is settled only at the end (SettleApply), from what the router
// confirmed.
JobResult JobRunner::ApplyChanges(RouterConnection& connection, TelnetSession& session)
{
    config.SetStatus(UiText("Updating"));
    const ApplyPlan plan = ApplyPlan::Build(config);
    auto step = plan.steps.begin();
    const int64_t deletionCount = static_cast<int64_t>(plan.Count(ApplyPlan::Delete));
    config.SetProgressRange(2 * deletionCount, RangeForm::Bits16);

    // A lost connection ends the job at once: what was not sent stays pending,
    // without a time-out or a pause per command.
    ApplyOutcome outcome;
    for (; step->kind == ApplyPlan::Delete; ++step) {
        if (connection.ConnectionLost() || !RunApplyCommand(connection, session, step->command))
            outcome.unconfirmedDeletions.push_back(step->index);
        if (!connection.ConnectionLost())
            config.AdvanceProgress();
    }

    const int64_t used = static_cast<int64_t>(config.usedIndices.size());
    config.SetProgressRange(deletionCount + used, RangeForm::Bits16);
    for (size_t position = 0; position < plan.tablePositions && !connection.ConnectionLost(); ++position) {
        config.AdvanceProgress();
        if (step->kind != ApplyPlan::Write || step->position != position)
            continue;
        if (RunApplyCommand(connection, session, step->command))
            outcome.confirmedWrites.push_back(config.policies[position].get());
        else
            outcome.writeFailed = true;
        ++step;
    }

    if (!connection.ConnectionLost()) {
        config.SetStatus("Commit ...");
        outcome.committed = RunApplyCommand(connection, session, step->command);
    }
    if (!connection.ConnectionLost())
        config.MoveProgressTo(config.progressRange);
    return SettleApply(config, outcome);
}

// Types one command of the apply and waits for its prompt. A command the
// router did not confirm is followed by a pause while the connection stays.
bool JobRunner::RunApplyCommand(RouterConnection& connection, TelnetSession& session, const std::string& command)
{
    if (session.RunCommandNoReply(QByteArray::fromStdString(command)))
        return true;
    if (!connection.ConnectionLost())
        connection.PauseWithMessages(timing.afterFailedCommandMs);
    return false;
}

// An edit leaves the model only once the router has it for good, and nothing
// sent is permanent before the commit is confirmed. Without that confirmation
// the model keeps every edit and the next apply sends them all again (a commit
// whose prompt never came may still have taken effect; resending is harmless,
// losing edits is not). After a confirmed commit, a confirmed deletion leaves
// `deletedIndices` and a confirmed write clears `changed`; the rest stays. A
// policy whose index still has a pending deletion is marked changed again:
// the next apply sends that deletion first, so the policy must follow it.
JobResult JobRunner::SettleApply(RouterConfig& config, const ApplyOutcome& outcome)
{
    if (!outcome.committed)
        return JobApplyIncomplete;
    for (PolicyRecord* record : outcome.confirmedWrites)
        record->changed = 0;
    config.deletedIndices = outcome.unconfirmedDeletions;
    for (int32_t index : outcome.unconfirmedDeletions) {
        if (PolicyRecord* record = config.PolicyAt(index))
            record->changed = 1;
    }
    const bool complete = outcome.unconfirmedDeletions.empty() && !outcome.writeFailed;
    return complete ? JobOk : JobApplyIncomplete;
}

JobResult JobRunner::LoadFile(const QString& path, const QString& indexText)
{
    const std::string index = indexText.toStdString();
    switch (PolicyCsv::LoadPolicyFile(config, FilePath(path), index)) {
    case PolicyCsv::Loaded:
        return JobOk;
    case PolicyCsv::LoadCannotOpen:
        return JobFileOpenFailed;
    case PolicyCsv::LoadRefused:
        return JobIndexOverflow;
    }
    return JobOk;
}

JobResult JobRunner::SaveFile(const QString& path)
{
    return PolicyCsv::SavePolicyFile(config, FilePath(path)) ? JobOk : JobFileOpenFailed;
}
