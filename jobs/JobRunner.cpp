#include "jobs/JobRunner.h"

#include "connection/CTelnetSocket.h"
#include "connection/TelnetSession.h"
#include "jobs/ApplyReadBack.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/JobProgress.h"
#include "model/PolicyCsv.h"
#include "model/PolicyDifference.h"
#include "model/PolicyListParser.h"
#include "model/PolicyRecord.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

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

// Runs a read. A typed-ahead line whose echo failed was erased, and the
// session now types per character: the read runs once more.
bool RunRead(TelnetSession& session, QByteArray& reply, const QByteArray& command)
{
    if (session.RunCommand(reply, command))
        return true;
    return session.LastResult() == TelnetSession::CommandResult::EchoFailedLineErased
        && session.RunCommand(reply, command);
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

// The routers (by address) whose echo check failed in this process.
QSet<QString>& EchoFailedRouters()
{
    static QSet<QString> routers;
    return routers;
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

// Connects, logs in and runs the job. With type-ahead, a line the session
// could not show erased closes the connection without a carriage return; the
// job then runs once more on a new connection, typed per character. Nothing
// was lost: the load starts again, and an apply checks the router's table
// again and sends what is still needed.
JobResult JobRunner::RunRouterJob(JobKind kind, const QString& address, const QString& password,
                                  const QString& userName)
{
    cancelRequested = false;
    cancelled = false;
    if (kind == JobApply) {
        applySummary = ApplySummary();
        applyReport = ApplyReport();
        snapshotFailure.clear();
    }
    routerAddress = address;
    bool lineAbandoned = false;
    const JobResult result = RunSession(kind, address, password, userName, lineAbandoned);
    if (!lineAbandoned || cancelled)
        return result;
    return RunSession(kind, address, password, userName, lineAbandoned);
}

// One connection: its destructor closes it on every path.
JobResult JobRunner::RunSession(JobKind kind, const QString& address, const QString& password,
                                const QString& userName, bool& lineAbandoned)
{
    lineAbandoned = false;
    const std::unique_ptr<RouterConnection> connection = connect();
    if (!connection || !connection->Create())
        return JobNoSocket;
    config.SetStatus(UiText("Login"));
    if (!connection->ConnectTo(address, CTelnetSocket::TelnetPort(), timing.connectMs))
        return JobConnectFailed;
    connection->PauseWithMessages(timing.afterConnectMs);

    TelnetSession session(*connection, timing);
    const int login = session.Login(password.toLocal8Bit(), userName.toLocal8Bit(), timing.loginMs);
    if (login == TelnetSession::LoginRefused)
        return JobLoginRefused;
    if (login != TelnetSession::LoginOk)
        return JobLoginFailed;
    if (typeAhead && !EchoFailedRouters().contains(address))
        session.SetTyping(TelnetSession::Typing::TypeAhead);

    config.ShowProgress();
    config.progressPos = 0;
    config.SetProgressRange(100, RangeForm::Bits32);

    const JobResult result =
        kind == JobLoad ? LoadConfiguration(*connection, session) : ApplyChanges(*connection, session);
    if (session.EchoCheckFailed())
        EchoFailedRouters().insert(address);
    lineAbandoned = session.LastResult() == TelnetSession::CommandResult::LineNotErased;
    connection->Close();
    return result;
}

void JobRunner::ForgetEchoFailures()
{
    EchoFailedRouters().clear();
}

// Reads identity, LAN settings, the used indices and every policy, then
// matches the quick-set defaults. The router's table replaces the one in
// memory, pending deletions included: they would otherwise delete policies the
// reloaded table shows. What was read also becomes the router's copy; an
// index whose read failed or could not be parsed whole is unknown there.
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
    config.routerCopy.Clear();
    config.appliesDiffering.clear();
    config.lastIndex = 0;

    QByteArray reply;
    bool cutShort = false;
    bool readFailed = false;
    auto read = [&](const QByteArray& command) {
        reply.clear();
        if (cutShort)
            return false;
        if (RunRead(session, reply, command))
            return true;
        cutShort = connection.ConnectionLost()
            || session.LastResult() == TelnetSession::CommandResult::LineNotErased;
        readFailed = true;
        return false;
    };

    if (read("system status"))
        RouterInfoParser::ParseSystemStatus(config, ReplyText(reply));
    if (read("network lan ip_nat -s"))
        RouterInfoParser::ParseLanSettings(config, ReplyText(reply));
    if (read("network policy -used")) {
        PolicyListParser::ParseUsedIndices(config, ReplyText(reply));
        std::vector<int32_t> listed;
        config.routerCopy.SetListKnown(PolicyListParser::ReadUsedList(ReplyText(reply), listed)
                                       && listed == config.usedIndices);
    }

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
        config.routerCopy.SetUnknown(stored.index);
        if (read(ReadPolicyCommand(stored.index))) {
            PolicyListParser::ParsePolicy(config, ReplyText(reply), stored);
            config.AdvanceProgress(3 * defaults);
            if (PolicyListParser::ShowsWholePolicy(ReplyText(reply)))
                config.routerCopy.SetHeld(stored);
        }
    }

    // The records were filled in place.
    config.TableChanged();
    // Local work only: the quick-set state must match whatever table we have.
    QuickSetDefaults::PrepareDefaults(config);
    config.MoveProgressTo(config.progressRange);
    if (cutShort)
        return JobLoadIncomplete;
    return readFailed ? JobLoadReadFailed : JobOk;
}

// Before anything is changed: the router's used list must fit the copy Brisel
// holds (someone else may have changed the router since the load), and every
// index whose copy is unknown is read again. Nothing has been sent when this
// fails, so every edit stays pending.
JobResult JobRunner::CheckRouterTable(RouterConnection& connection, TelnetSession& session)
{
    QByteArray reply;
    if (!RunRead(session, reply, "network policy -used"))
        return JobApplyIncomplete;
    std::vector<int32_t> used;
    RouterCopy& copy = config.routerCopy;
    if (!PolicyListParser::ReadUsedList(ReplyText(reply), used) || !copy.FitsUsedList(used))
        return JobStaleTable;
    copy.SettleUnknownAbsent(used);
    for (const int32_t index : copy.UnknownIndices()) {
        if (cancelRequested)
            return JobCancelled;
        if (!RereadPolicy(session, index)) {
            const bool lost = connection.ConnectionLost()
                || session.LastResult() == TelnetSession::CommandResult::LineNotErased;
            return lost ? JobApplyIncomplete : JobStaleTable;
        }
    }
    return JobOk;
}

// Reads one policy into the router's copy. A table entry still blank from a
// failed load read takes what the router shows: it was never edited, and
// leaving it blank would keep it from ever being sent.
bool JobRunner::RereadPolicy(TelnetSession& session, int32_t index)
{
    QByteArray reply;
    if (!RunRead(session, reply, ReadPolicyCommand(index)))
        return false;
    if (!PolicyListParser::ShowsWholePolicy(ReplyText(reply)))
        return false;
    PolicyRecord read;
    read.index = index;
    PolicyListParser::ParsePolicy(config, ReplyText(reply), read);
    config.routerCopy.SetHeld(read);
    PolicyRecord* entry = config.PolicyAt(index);
    if (entry && !entry->changed && !PolicyDifference::Sendable(*entry)) {
        entry->CopyFrom(read);
        config.TableChanged();
    }
    return true;
}

// Checks the router's table, then types the apply plan: its deletions, then
// its writes while walking the table (the bar moves one step per policy,
// written or not), then the commit. A cancel stops it after the command being
// typed, without the commit. The model is settled only at the end
// (SettleApply), from what the router confirmed.
JobResult JobRunner::ApplyChanges(RouterConnection& connection, TelnetSession& session)
{
    config.SetStatus(UiText("Updating"));
    // A stop asked for during the login ends the job before anything is sent.
    if (cancelRequested) {
        cancelled = true;
        return JobCancelled;
    }
    if (const JobResult checked = CheckRouterTable(connection, session); checked != JobOk) {
        cancelled = checked == JobCancelled;
        return checked;
    }
    if (!WriteSnapshot())
        return JobSnapshotFailed;
    const ApplyPlan plan = ApplyPlan::Build(config);
    applySummary.unchanged = plan.unchanged;
    applySummary.notSendable = plan.notSendable.size();
    auto step = plan.steps.begin();
    const int64_t deletionCount = static_cast<int64_t>(plan.Count(ApplyPlan::Delete));
    const int64_t total = static_cast<int64_t>(plan.steps.size());
    int64_t done = 0;
    config.SetProgressRange(2 * deletionCount, RangeForm::Bits16);
    CountCommand(done, total);

    // A lost connection ends the job at once: what was not sent stays pending,
    // without a time-out or a pause per command.
    ApplyOutcome outcome;
    outcome.notSendable = plan.notSendable.size();
    bool stopped = false;
    const auto send = [&](const ApplyPlan::Step& planned) {
        if (stopped || connection.ConnectionLost() || cancelRequested) {
            stopped = true;
            return false;
        }
        const Sent sent = RunApplyCommand(connection, session, planned.command);
        CountCommand(++done, total);
        if (sent == Sent::Confirmed)
            return true;
        if (planned.kind != ApplyPlan::Commit)
            outcome.unconfirmed.push_back(planned.index);
        if (planned.kind != ApplyPlan::Commit && sent == Sent::Refused)
            outcome.refused.push_back(planned.index);
        stopped = sent == Sent::LineAbandoned;
        return false;
    };

    for (; step->kind == ApplyPlan::Delete; ++step) {
        if (send(*step))
            outcome.deleted.push_back(step->index);
        if (!stopped && !connection.ConnectionLost())
            config.AdvanceProgress();
    }

    const int64_t used = static_cast<int64_t>(config.usedIndices.size());
    config.SetProgressRange(deletionCount + used, RangeForm::Bits16);
    for (size_t position = 0; position < plan.tablePositions && !stopped && !connection.ConnectionLost(); ++position) {
        config.AdvanceProgress();
        if (step->kind != ApplyPlan::Write || step->position != position)
            continue;
        if (send(*step))
            outcome.written.push_back(step->policy);
        ++step;
    }

    if (!stopped && !connection.ConnectionLost() && !cancelRequested) {
        config.SetStatus("Commit ...");
        outcome.committed = send(*step);
    }
    if (!stopped && !connection.ConnectionLost() && !cancelRequested)
        config.MoveProgressTo(config.progressRange);
    JobResult settled = SettleApply(config, outcome);
    if (outcome.committed) {
        applySummary.written = outcome.written.size();
        applySummary.deleted = outcome.deleted.size();
    }

    // Read back only what a confirmed commit made permanent, and only when
    // the apply changed something: an apply that sent only the commit reads nothing.
    ApplyReadBack::Findings findings;
    const bool verify = readBack && outcome.committed && (!outcome.written.empty() || !outcome.deleted.empty());
    if (verify) {
        const auto stop = [this, &connection] { return connection.ConnectionLost() || cancelRequested; };
        findings = ApplyReadBack::Verify(session, config, outcome, stop,
                                         [this](int64_t read, int64_t reads) { CountCommand(read, reads); });
        if (settled == JobOk && !findings.empty())
            settled = JobReadBackDiffers;
    }
    applyReport = ApplyReadBack::BuildReport(config, outcome, findings, verify);

    cancelled = cancelRequested && !outcome.committed;
    return cancelled ? JobCancelled : settled;
}

// Saves the router's table as Brisel knows it, before the first change. The
// check before it has read every unknown copy again, so the held policies
// are the whole table; one still unknown would leave the snapshot incomplete.
bool JobRunner::WriteSnapshot()
{
    const RouterCopy& copy = config.routerCopy;
    if (!copy.UnknownIndices().empty()) {
        snapshotFailure = QStringLiteral("the router's table is not known whole");
        return false;
    }
    const SnapshotStore store = snapshotStore.value_or(SnapshotStore());
    const SnapshotStore::WriteResult written =
        store.Write(QString::fromStdString(config.routerInfo.macAddress), routerAddress, copy.HeldPolicies(),
                    QDateTime::currentDateTimeUtc());
    if (written.Ok())
        return true;
    snapshotFailure = written.reason;
    return false;
}

// Types one command of the apply and waits for its prompt. A command the
// router did not confirm is followed by a pause while the connection stays.
// A typed-ahead line whose echo failed was erased; the session types per
// character from then on and the command runs once more.
JobRunner::Sent JobRunner::RunApplyCommand(RouterConnection& connection, TelnetSession& session,
                                           const std::string& command)
{
    using Result = TelnetSession::CommandResult;
    const QByteArray text = QByteArray::fromStdString(command);
    bool refused = false;
    bool answered = session.RunChangeCommand(text, refused);
    if (!answered && session.LastResult() == Result::EchoFailedLineErased)
        answered = session.RunChangeCommand(text, refused);
    if (answered)
        return refused ? Sent::Refused : Sent::Confirmed;
    if (session.LastResult() == Result::LineNotErased)
        return Sent::LineAbandoned;
    if (!connection.ConnectionLost())
        connection.PauseWithMessages(timing.afterFailedCommandMs);
    return Sent::Unanswered;
}

void JobRunner::CountCommand(int64_t done, int64_t total) const
{
    if (config.progress)
        config.progress->SetCommandCount(done, total);
}

// An edit leaves the model only once the router has it for good, and nothing
// sent is permanent before the commit is confirmed. Without that confirmation
// every index sent becomes unknown in the router's copy, and the next apply
// reads it again and sends what is still needed (a commit whose prompt never
// came may still have taken effect; resending is harmless, losing edits is
// not). After a confirmed commit the copy takes every confirmed deletion and
// write; refused or unanswered ones are unknown. Policies the router now holds
// as the table has them are no longer marked changed, and pending deletions
// of indices the router does not hold are dropped.
JobResult JobRunner::SettleApply(RouterConfig& config, const ApplyOutcome& outcome)
{
    RouterCopy& copy = config.routerCopy;
    if (outcome.committed) {
        for (const int32_t index : outcome.deleted)
            copy.SetNotHeld(index);
        for (const PolicyRecord& record : outcome.written)
            copy.SetHeld(record);
    } else {
        for (const int32_t index : outcome.deleted)
            copy.SetUnknown(index);
        for (const PolicyRecord& record : outcome.written)
            copy.SetUnknown(record.index);
    }
    for (const int32_t index : outcome.unconfirmed)
        copy.SetUnknown(index);

    for (const auto& record : config.policies) {
        const PolicyRecord* held = copy.HeldPolicy(record->index);
        if (held && !PolicyDifference::Differs(*held, *record))
            record->changed = 0;
    }
    std::erase_if(config.deletedIndices,
                  [&copy](int32_t index) { return copy.StateOf(index) == RouterCopy::State::NotHeld; });
    const bool complete = outcome.committed && outcome.unconfirmed.empty() && outcome.notSendable == 0;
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
