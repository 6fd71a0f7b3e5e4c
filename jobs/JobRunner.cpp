#include "jobs/JobRunner.h"

#include "connection/CTelnetSocket.h"
#include "connection/TelnetSession.h"
#include "jobs/ApplyReadBack.h"
#include "jobs/RouterLock.h"
#include "jobs/RouterReads.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/ApplySettlement.h"
#include "model/IndexedPolicyFile.h"
#include "jobs/JobProgress.h"
#include "jobs/MemoryPerCharacterRouters.h"
#include "jobs/ProgressMeter.h"
#include "model/LineReader.h"
#include "model/PolicyCsv.h"
#include "model/PolicyDifference.h"
#include "model/PolicyListParser.h"
#include "model/PolicyRecord.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterCommands.h"
#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"
#include "model/TableReadCheck.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using RangeForm = ProgressMeter::RangeForm;

std::filesystem::path FilePath(const QString& text)
{
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

// The per-character routers of the jobs whose request names none.
MemoryPerCharacterRouters& ProcessPerCharacterRouters()
{
    static MemoryPerCharacterRouters routers;
    return routers;
}

} // namespace

JobRunner::JobRunner(RouterConfig& config, const LanguageTable& language)
    : JobRunner(
        config, language, [] { return std::make_unique<CTelnetSocket>(); }, RouterTiming())
{
}

JobRunner::JobRunner(RouterConfig& config, const LanguageTable& language, ConnectionFactory connect,
                     const RouterTiming& timing)
    : config(config),
      language(language),
      connect(std::move(connect)),
      timing(timing)
{
}

JobResult JobRunner::Run(const JobRequest& job, JobProgress* progress)
{
    request = &job;
    result = JobResult();
    meter = ProgressMeter(progress);
    switch (job.kind) {
    case JobKind::Load:
    case JobKind::Apply: result.outcome = RunRouterJob(); break;
    case JobKind::LoadFile: result.outcome = LoadFile(); break;
    case JobKind::SaveFile: result.outcome = SaveFile(); break;
    }
    meter = ProgressMeter();
    cancelRequested = false;
    request = nullptr;
    return std::move(result);
}

std::string JobRunner::UiText(const char* key) const
{
    return language.GetUiText(key).toStdString();
}

// An apply changes the router, so it runs only under the router's lock, held
// from before it connects until it has ended; a load changes nothing and
// takes no lock. The lock is keyed by the address the host name or address
// reaches, and the apply's connections go to that very address, so every
// spelling of one router shares one lock.
JobOutcome JobRunner::RunRouterJob()
{
    cancelled = false;
    connectAddress = request->address;
    if (request->kind == JobKind::Load)
        return RunLocked();
    connectAddress = RouterLock::ReachedAddress(request->address, timing.connectMs);
    if (connectAddress.isEmpty())
        return JobConnectFailed;
    const QString folder = request->lockFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : request->lockFolder;
    RouterLock lock(folder, connectAddress, request->port);
    switch (lock.TryLock()) {
    case RouterLock::Locked: return RunLocked();
    case RouterLock::HeldElsewhere: result.failureDetail = lock.FilePath(); return JobRouterLocked;
    case RouterLock::CannotCreate: break;
    }
    result.failureDetail = lock.FilePath();
    return JobLockFailed;
}

// Connects, logs in and runs the job. Typed ahead, a line the session could
// not show erased closes the connection without a carriage return; the job
// then runs once more on a new connection, typed per character (the router
// is remembered as per-character by then). Nothing was lost: the load starts
// again, and an apply checks the router's table again and sends what is
// still needed.
JobOutcome JobRunner::RunLocked()
{
    routerMac = request->kind == JobKind::Apply ? QString::fromStdString(config.routerInfo.macAddress) : QString();
    echoCheckFailed = false;
    applied = ApplyOutcome();
    readBackDue = false;
    bool lineAbandoned = false;
    JobOutcome outcome = RunSession(lineAbandoned);
    if (lineAbandoned && !cancelled)
        outcome = RunSession(lineAbandoned);
    return readBackDue ? ReadBackOnNewConnection(outcome) : outcome;
}

// Creates the connection, connects and logs in. The connection closes when
// the returned value goes, on every path.
JobRunner::OpenSession JobRunner::Open(bool showLogin)
{
    OpenSession opened;
    opened.connection = connect();
    if (!opened.connection || !opened.connection->Create()) {
        opened.outcome = JobNoSocket;
        return opened;
    }
    if (showLogin)
        meter.SetStatus(UiText("Login"));
    if (!opened.connection->ConnectTo(connectAddress, request->port, timing.connectMs)) {
        opened.outcome = JobConnectFailed;
        return opened;
    }
    opened.connection->PauseWithMessages(timing.afterConnectMs);

    opened.session = std::make_unique<TelnetSession>(*opened.connection, timing);
    const int login = opened.session->Login(request->password.toLocal8Bit(), request->user.toLocal8Bit(),
                                            timing.loginMs);
    if (login == TelnetSession::LoginRefused)
        opened.outcome = JobLoginRefused;
    else if (login != TelnetSession::LoginOk)
        opened.outcome = JobLoginFailed;
    else
        ChooseTyping(*opened.session);
    return opened;
}

// One connection, closed on every path.
JobOutcome JobRunner::RunSession(bool& lineAbandoned)
{
    lineAbandoned = false;
    OpenSession opened = Open(true);
    if (opened.outcome != JobOk)
        return opened.outcome;
    RouterConnection& connection = *opened.connection;
    TelnetSession& session = *opened.session;

    meter.Show();
    meter.Reset();
    meter.SetRange(100, RangeForm::Bits32);

    const JobOutcome outcome = request->kind == JobKind::Load ? LoadConfiguration(connection, session)
                                                              : ApplyChanges(connection, session);
    // Remembered again once a later connection of the job has read the MAC address.
    echoCheckFailed = echoCheckFailed || session.EchoCheckFailed();
    if (echoCheckFailed)
        TypingStore().Remember(routerMac, request->address);
    // A line left unerased because the router closed is a lost connection:
    // nothing is run again.
    lineAbandoned = session.LastResult() == TelnetSession::CommandResult::LineNotErased && !connection.ConnectionLost();
    connection.Close();
    return outcome;
}

// The read-back logs in anew once the apply's connection has ended, so it
// sees what the router kept: a router whose commit failed, whatever it
// answered, drops the changes with that connection, and they show here as
// not taken and stay pending. The price is one more login. A stop, or a
// connection or login that fails, leaves what was not read as not verified;
// the commit itself stays done.
JobOutcome JobRunner::ReadBackOnNewConnection(JobOutcome settled)
{
    readBackDue = false;
    ApplySettlement::Findings findings;
    ApplyReport unasked;
    const OpenSession opened = cancelRequested ? OpenSession{nullptr, nullptr, JobCancelled} : Open(false);
    if (opened.outcome == JobOk) {
        RouterConnection& connection = *opened.connection;
        const TelnetSession& session = *opened.session;
        const auto stop = [this, &connection, &session] {
            return SessionCannotGoOn(connection, session) || cancelRequested;
        };
        meter.EnterStage(JobStage::ReadingBack);
        const int64_t before = meter.CountDone();
        meter.PlanRest(1 + static_cast<int64_t>(applied.written.size()));
        const auto counted = [this, before](int64_t read, int64_t reads) {
            meter.Count(before + read - meter.CountDone());
            meter.PlanRest(reads - read);
        };
        findings = ApplyReadBack::Verify(*opened.session, config, applied, stop, counted, unasked);
        if (!stop())
            meter.EndCount();
        if (opened.session->EchoCheckFailed()) {
            echoCheckFailed = true;
            TypingStore().Remember(routerMac, request->address);
        }
        connection.Close();
    } else {
        findings = ApplySettlement::SettleReadBack(config, applied, ApplySettlement::ReadBack());
    }
    if (!cancelRequested)
        meter.MoveTo(meter.Range());
    // A router table that changed beyond the apply is no table it left as sent.
    if (settled == JobOk && (!findings.empty() || !unasked.appeared.empty() || !unasked.vanished.empty()))
        settled = JobReadBackDiffers;
    result.report = ApplySettlement::BuildReport(config, applied, findings, true);
    result.report.appeared = std::move(unasked.appeared);
    result.report.vanished = std::move(unasked.vanished);
    return settled;
}

void JobRunner::ForgetEchoFailures()
{
    ProcessPerCharacterRouters().Clear();
}

PerCharacterRouters& JobRunner::TypingStore() const
{
    if (request->perCharacterRouters)
        return *request->perCharacterRouters;
    return ProcessPerCharacterRouters();
}

// Typed ahead unless the user asked for one character at a time or the
// router is known to need it. Once the echo check failed in this job it stays
// per character.
void JobRunner::ChooseTyping(TelnetSession& session) const
{
    const bool perCharacter = request->perCharacter || echoCheckFailed || session.EchoCheckFailed()
        || TypingStore().Contains(routerMac, request->address);
    session.SetTyping(perCharacter ? TelnetSession::Typing::PerCharacter : TelnetSession::Typing::TypeAhead);
}

// Nothing more can be had from this connection: it is lost, the session sends
// nothing more on it, or the router stopped answering (one time-out is enough;
// waiting once more for each command left would take hours).
bool JobRunner::SessionCannotGoOn(const RouterConnection& connection, const TelnetSession& session)
{
    return connection.ConnectionLost() || session.Ended() || session.RouterNotAnswering();
}

// Reads the router's configuration into a table of its own, and puts it in
// place of the one in memory once the reading has ended. A load the user
// cancels leaves the table, its pending changes and the router's copy as they
// were; the table shown never is a half-read one while the load runs.
JobOutcome JobRunner::LoadConfiguration(RouterConnection& connection, TelnetSession& session)
{
    RouterConfig loaded;
    StageLoad(loaded);
    const JobOutcome outcome = ReadConfiguration(loaded, connection, session);
    if (outcome == JobCancelled) {
        cancelled = true;
        return outcome;
    }
    TakeLoaded(loaded);
    return outcome;
}

// What the load starts from: the router's identity as last read (a failed
// first read leaves it), the quick-set defaults and the WANs they matched.
// Copying them costs little next to the reads; the policies are not copied.
void JobRunner::StageLoad(RouterConfig& staged) const
{
    staged.routerInfo = config.routerInfo;
    staged.defaultEntries.reserve(config.defaultEntries.size());
    for (const auto& entry : config.defaultEntries)
        staged.defaultEntries.push_back(std::make_unique<PolicyRecord>(*entry));
    staged.matchedDefaults = config.matchedDefaults;
    staged.cncWan = config.cncWan;
    staged.otherWan = config.otherWan;
}

// The router's table replaces the one in memory, pending deletions included:
// they would otherwise delete policies the reloaded table shows.
void JobRunner::TakeLoaded(RouterConfig& loaded)
{
    config.routerInfo = std::move(loaded.routerInfo);
    config.usedIndices.swap(loaded.usedIndices);
    config.policies.swap(loaded.policies);
    config.deletedIndices.clear();
    config.appliesDiffering.clear();
    config.routerCopy = std::move(loaded.routerCopy);
    config.defaultEntries.swap(loaded.defaultEntries);
    config.matchedDefaults = loaded.matchedDefaults;
    config.cncWan = loaded.cncWan;
    config.otherWan = loaded.otherWan;
    config.lastIndex = loaded.lastIndex;
    config.TableChanged();
}

// Reads identity, LAN settings, the used indices and every policy into
// `target`, then matches the quick-set defaults. What was read also becomes
// the router's copy; an index whose read failed or could not be parsed whole
// is unknown there. A cancel stops the reading after the read being made.
//
// A read that fails on a live connection is skipped, and the user is told:
// a policy left in its initial state looks real, and editing it would write
// its blank fields over the router's policy. A lost connection stops the
// reading at once: the policies not read stay in the table in their initial
// state, as a failed read leaves them, so `policies` keeps running parallel
// to `usedIndices`. A router that stopped answering stops it too, after one
// time-out; the connection is still there, so the load counts as a failed
// read. A router that closes after the last reply has still given the whole
// configuration.
//
// The first read tells the router's MAC address: a router remembered as
// per-character by it is typed to per character from the second read on.
JobOutcome JobRunner::ReadConfiguration(RouterConfig& target, RouterConnection& connection, TelnetSession& session)
{
    meter.SetStatus(UiText("Loading"));
    meter.EnterStage(JobStage::Reading);
    // Three reads, then one per policy: the table in memory is the guess of
    // how many until the router's list says.
    meter.PlanRest(3 + static_cast<int64_t>(config.usedIndices.size()));

    QByteArray reply;
    bool cutShort = false;
    bool silent = false;
    bool readFailed = false;
    bool stopped = false;
    auto read = [&](const std::string& command) {
        reply.clear();
        stopped = stopped || cancelRequested;
        if (cutShort || silent || stopped)
            return false;
        const bool answered = RouterReads::Run(session, reply, command);
        meter.Count();
        if (answered)
            return true;
        cutShort = connection.ConnectionLost() || session.Ended()
            || session.LastResult() == TelnetSession::CommandResult::LineNotErased;
        silent = session.RouterNotAnswering();
        readFailed = true;
        return false;
    };

    // Each reply read moves the bar one step.
    if (read(RouterCommands::SystemStatus())) {
        RouterInfoParser::ParseSystemStatus(target, RouterReads::Text(reply));
        meter.Advance();
        routerMac = QString::fromStdString(target.routerInfo.macAddress);
        ChooseTyping(session);
    }
    if (read(RouterCommands::LanSettings())) {
        RouterInfoParser::ParseLanSettings(target, RouterReads::Text(reply));
        meter.Advance();
    }
    if (read(RouterCommands::UsedList())) {
        PolicyListParser::ParseUsedIndices(target, RouterReads::Text(reply));
        meter.Advance();
        std::vector<int32_t> listed;
        target.routerCopy.SetListKnown(PolicyListParser::ReadUsedList(RouterReads::Text(reply), listed)
                                       && listed == target.usedIndices);
    }
    meter.PlanRest(static_cast<int64_t>(target.usedIndices.size()));

    const int64_t defaults = static_cast<int64_t>(target.defaultEntries.size());
    const int64_t used = static_cast<int64_t>(target.usedIndices.size());
    meter.SetRange(4 * defaults * used, RangeForm::Bits32);

    // The record goes into the table before its read, so a failed read leaves
    // it there in its initial state. usedIndices already holds its index.
    for (size_t i = 0; i < target.usedIndices.size(); ++i) {
        auto record = std::make_unique<PolicyRecord>();
        record->index = target.usedIndices[i];
        PolicyRecord& stored = *record;
        target.policies.push_back(std::move(record));
        target.routerCopy.SetUnknown(stored.index);
        if (read(RouterCommands::ShowPolicy(stored.index))) {
            // A reply without a policy is one step more; each policy read
            // counts as three comparisons per quick-set default.
            if (PolicyListParser::ParsePolicy(target, RouterReads::Text(reply), stored) == 0)
                meter.Advance();
            meter.Advance(3 * defaults);
            KeepRouterPolicy(target.routerCopy, stored, RouterReads::Text(reply));
        }
    }

    // The records were filled in place.
    target.TableChanged();
    // Local work only: the quick-set state must match whatever table we have.
    if (const int64_t steps = QuickSetDefaults::PrepareDefaults(target); steps > 0)
        meter.Advance(steps);
    // A cancel that came with the last read still leaves the table as it was.
    if (stopped || cancelRequested)
        return JobCancelled;
    meter.MoveTo(meter.Range());
    if (!cutShort && !silent)
        meter.EndCount();
    if (cutShort)
        return JobLoadIncomplete;
    return readFailed ? JobLoadReadFailed : JobOk;
}

// Before anything is changed: the router's used list must fit the copy Brisel
// holds (someone else may have changed the router since the load), and every
// index whose copy is unknown is read again. Nothing has been sent when this
// fails, so every edit stays pending.
JobOutcome JobRunner::CheckRouterTable(RouterConnection& connection, TelnetSession& session)
{
    QByteArray reply;
    meter.EnterStage(JobStage::Checking);
    const int64_t changesAhead = CommandsAhead(ApplyPlan::Build(config));
    meter.PlanRest(1 + static_cast<int64_t>(config.routerCopy.UnknownIndices().size()) + changesAhead);
    const bool listAnswered = RouterReads::Run(session, reply, RouterCommands::UsedList());
    meter.Count();
    if (!listAnswered)
        return JobApplyIncomplete;
    std::vector<int32_t> used;
    RouterCopy& copy = config.routerCopy;
    if (!PolicyListParser::ReadUsedList(RouterReads::Text(reply), used) || !copy.ListKnown()) {
        result.failureDetail = QString::fromStdString(TableReadCheck::UsedListUnreadable());
        return JobStaleTable;
    }
    if (!copy.FitsUsedList(used))
        return JobStaleTable;
    copy.SettleUnknownAbsent(used);
    const std::vector<int32_t> unknown = copy.UnknownIndices();
    meter.PlanRest(static_cast<int64_t>(unknown.size()) + changesAhead);
    if (!unknown.empty())
        meter.EnterStage(JobStage::Rereading);
    for (const int32_t index : unknown) {
        if (cancelRequested)
            return JobCancelled;
        const bool reread = RereadPolicy(session, index);
        meter.Count();
        if (!reread) {
            const bool lost = SessionCannotGoOn(connection, session)
                || session.LastResult() == TelnetSession::CommandResult::LineNotErased;
            if (lost)
                return JobApplyIncomplete;
            result.failureDetail = QString::fromStdString(TableReadCheck::NotShown({index}));
            return JobStaleTable;
        }
    }
    return JobOk;
}

// Reads one policy into the router's copy. A table entry still blank (or half
// filled) from a failed load read takes what the router shows; leaving it so
// would keep it from ever being sent. Such an entry is told apart by what it
// holds: every edit leaves a policy the router can take, and a file line that
// cannot be taken carries its field faults.
// A policy shown in a form Brisel cannot read counts as read.
bool JobRunner::RereadPolicy(TelnetSession& session, int32_t index)
{
    QByteArray reply;
    if (!RouterReads::Run(session, reply, RouterCommands::ShowPolicy(index)))
        return false;
    PolicyRecord read;
    read.index = index;
    PolicyListParser::ParsePolicy(config, RouterReads::Text(reply), read);
    if (KeepRouterPolicy(config.routerCopy, read, RouterReads::Text(reply)) == RouterCopy::State::Unknown)
        return false;
    PolicyRecord* entry = config.PolicyAt(index);
    if (entry && !PolicyDifference::Sendable(*entry) && entry->fieldFaults == 0) {
        entry->CopyFrom(read);
        config.TableChanged();
    }
    return true;
}

// Puts a policy the router showed into its copy: held when it was shown
// whole; unreadable when every field was shown but one holds a value Brisel
// cannot read (a protocol outside the ten it knows, an address that is not
// one). A reply that lacks a field leaves the index unknown: the read failed.
// Returns the state the index now has.
RouterCopy::State JobRunner::KeepRouterPolicy(RouterCopy& copy, const PolicyRecord& read, std::string_view reply)
{
    bool everyLabel = false;
    const std::string unreadable = PolicyListParser::UnreadablePart(reply, everyLabel);
    if (unreadable.empty()) {
        copy.SetHeld(read);
        return RouterCopy::State::Held;
    }
    if (!everyLabel)
        return RouterCopy::State::Unknown;
    copy.SetUnreadable(read, unreadable);
    return RouterCopy::State::Unreadable;
}

// Checks the router's table, then types the apply plan: its deletions, then
// its writes while walking the table (the bar moves one step per policy,
// written or not), then the commit. A cancel stops it after the command being
// typed, without the commit. The model is settled only at the end
// (SettleApply), from what the router confirmed.
JobOutcome JobRunner::ApplyChanges(RouterConnection& connection, TelnetSession& session)
{
    meter.SetStatus(UiText("Updating"));
    // A stop asked for during the login ends the job before anything is sent.
    if (cancelRequested) {
        cancelled = true;
        return JobCancelled;
    }
    if (const JobOutcome checked = CheckRouterTable(connection, session); checked != JobOk) {
        cancelled = checked == JobCancelled;
        return checked;
    }
    if (!WriteSnapshot())
        return JobSnapshotFailed;
    const ApplyPlan plan = ApplyPlan::Build(config);
    result.summary.unchanged = plan.unchanged;
    result.summary.notSendable = plan.notSendable.size();
    auto step = plan.steps.begin();
    const int64_t deletionCount = static_cast<int64_t>(plan.Count(ApplyPlan::Delete));
    meter.SetRange(2 * deletionCount, RangeForm::Bits16);
    if (plan.steps.size() > 1)
        meter.EnterStage(JobStage::Sending);
    meter.PlanRest(CommandsAhead(plan));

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
        meter.Count();
        if (sent == Sent::Confirmed)
            return true;
        if (planned.kind != ApplyPlan::Commit)
            outcome.unconfirmed.push_back(planned.index);
        if (planned.kind != ApplyPlan::Commit && sent == Sent::Refused)
            outcome.refused.push_back(planned.index);
        stopped = sent == Sent::LineAbandoned || sent == Sent::RouterSilent;
        return false;
    };

    for (; step->kind == ApplyPlan::Delete; ++step) {
        if (send(*step))
            outcome.deleted.push_back(step->index);
        if (!stopped && !connection.ConnectionLost())
            meter.Advance();
    }

    const int64_t used = static_cast<int64_t>(config.usedIndices.size());
    meter.SetRange(deletionCount + used, RangeForm::Bits16);
    for (size_t position = 0; position < plan.tablePositions && !stopped && !connection.ConnectionLost(); ++position) {
        meter.Advance();
        if (step->kind != ApplyPlan::Write || step->position != position)
            continue;
        if (send(*step))
            outcome.written.push_back(step->policy);
        ++step;
    }

    if (!stopped && !connection.ConnectionLost() && !cancelRequested) {
        meter.SetStatus("Commit ...");
        meter.EnterStage(JobStage::Committing);
        outcome.committed = send(*step);
    }
    const bool verify = request->readBack && outcome.committed
        && (!outcome.written.empty() || !outcome.deleted.empty());
    if (!stopped && !connection.ConnectionLost() && !cancelRequested && !verify) {
        meter.MoveTo(meter.Range());
        meter.EndCount();
    }
    const JobOutcome settled = ApplySettlement::Settle(config, outcome) ? JobOk : JobApplyIncomplete;
    result.committed = outcome.committed;
    result.unverified = outcome.committed && !request->readBack
        && (!outcome.written.empty() || !outcome.deleted.empty());
    if (outcome.committed) {
        result.summary.written = outcome.written.size();
        result.summary.deleted = outcome.deleted.size();
    }
    applied = std::move(outcome);

    // Read back only what a confirmed commit made permanent, and only when
    // the apply changed something: an apply that sent only the commit reads
    // nothing. The read-back runs once this connection has ended.
    if (verify) {
        readBackDue = true;
        return settled;
    }
    result.report = ApplySettlement::BuildReport(config, applied, {}, false);
    cancelled = cancelRequested && !applied.committed;
    return cancelled ? JobCancelled : settled;
}

// Saves the router's table as Brisel knows it, before the first change. The
// check before it has read every unknown copy again, so the held policies
// are the whole table; one still unknown would leave the snapshot incomplete.
bool JobRunner::WriteSnapshot()
{
    const RouterCopy& copy = config.routerCopy;
    if (!copy.UnknownIndices().empty()) {
        result.failureDetail = QStringLiteral("the router's table is not known whole");
        return false;
    }
    // A policy the router shows in a form Brisel cannot read is kept by its
    // index and text: a restore then leaves it on the router as it is.
    std::vector<IndexedPolicyFile::Unreadable> unreadable;
    for (const int32_t index : copy.UnreadableIndices())
        unreadable.push_back({index, *copy.UnreadablePart(index)});
    const SnapshotStore store = request->snapshots.value_or(SnapshotStore());
    const SnapshotStore::WriteResult written = store.Write(QString::fromStdString(config.routerInfo.macAddress),
                                                           request->address, copy.HeldPolicies(),
                                                           QDateTime::currentDateTimeUtc(), unreadable);
    if (written.Ok())
        return true;
    result.failureDetail = written.reason;
    return false;
}

// Types one command of the apply and waits for its prompt. A command the
// router did not confirm is followed by a pause while the connection stays
// and the router still answers. A typed-ahead line whose echo failed was
// erased; the session types per character from then on and the command runs
// once more. A session that sends nothing more (a line not shown erased, a
// per-character echo wrong twice) ends the apply as a lost connection does; a
// router that stopped answering ends it after this one time-out.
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
    if (session.Ended() || session.LastResult() == Result::LineNotErased)
        return Sent::LineAbandoned;
    if (session.RouterNotAnswering())
        return Sent::RouterSilent;
    if (!connection.ConnectionLost())
        connection.PauseWithMessages(timing.afterFailedCommandMs);
    return Sent::Unanswered;
}

// The commands an apply of `plan` has still to type: its own, and the
// read-back of a plan that changes something (the used list and each policy
// written).
int64_t JobRunner::CommandsAhead(const ApplyPlan& plan) const
{
    const int64_t commands = static_cast<int64_t>(plan.steps.size());
    if (!request->readBack || commands <= 1)
        return commands;
    return commands + 1 + static_cast<int64_t>(plan.Count(ApplyPlan::Write));
}

JobOutcome JobRunner::LoadFile()
{
    std::string content;
    if (request->fileContent)
        content = request->fileContent->toStdString();
    else if (!LineReader::ReadFile(FilePath(request->filePath), content))
        return JobFileOpenFailed;
    if (request->keepIndices)
        return LoadIndexedFile(content);
    switch (PolicyCsv::LoadPolicyText(config, content, request->insertAt)) {
    case PolicyCsv::Loaded: return JobOk;
    case PolicyCsv::LoadCannotOpen: return JobFileOpenFailed;
    case PolicyCsv::LoadRefused: return JobIndexOverflow;
    }
    return JobOk;
}

// A file with lines that do not read as policies is not loaded at all: the
// table would lose the indices those lines held, and Apply would delete them.
JobOutcome JobRunner::LoadIndexedFile(const std::string& content)
{
    IndexedPolicyFile::Result file = IndexedPolicyFile::Read(content);
    if (!file.flagged.empty())
        return JobFileOpenFailed;
    IndexedPolicyFile::LoadInto(config, std::move(file.policies), file.UnreadableIndices());
    return JobOk;
}

JobOutcome JobRunner::SaveFile()
{
    if (request->keepIndices) {
        std::ofstream out(FilePath(request->filePath), std::ios::binary | std::ios::trunc);
        if (!out)
            return JobFileOpenFailed;
        const std::string text = IndexedPolicyFile::Format(config);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        return out.fail() ? JobFileOpenFailed : JobOk;
    }
    return PolicyCsv::SavePolicyFile(config, FilePath(request->filePath)) ? JobOk : JobFileOpenFailed;
}
