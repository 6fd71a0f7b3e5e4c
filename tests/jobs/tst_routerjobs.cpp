// The router jobs against the scripted CLI: the commands they type, the
// progress they show, what they make of lost connections, failed reads and
// unconfirmed commands, and what an apply leaves pending. Nothing waits: a
// time-out or a pause only moves the CLI's clock, so the jobs run with the
// program's own timing and each case still takes milliseconds.

#include "jobs/JobRunner.h"

#include "jobs/MemoryPerCharacterRouters.h"
#include "jobs/RouterLock.h"
#include "jobs/SnapshotStore.h"
#include "model/IndexedPolicyFile.h"

#include "connection/CTelnetSocket.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/ApplySettlement.h"
#include "model/RouterCommands.h"
#include "model/RouterConfig.h"
#include "model/TableReadCheck.h"
#include "tests/jobs/JobTestSupport.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyBuilder.h"
#include "tests/support/PolicyText.h"
#include "tests/support/SampleRouter.h"
#include "tests/support/ScriptedCli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

using CliSetup = std::function<void(ScriptedCli&)>;
using Indices = std::vector<int32_t>;
using PolicyText::Describe;
using PolicyText::Unread;

constexpr int32_t kTopIndex = std::numeric_limits<int32_t>::max();
const QString kAddress = QStringLiteral("192.0.2.1");
// The pauses after connecting and after the user name: every job that logs in pays them.
constexpr qint64 kLoginPausesMs = 1500 + 500;

CliSetup CloseAfter(int commands)
{
    return [commands](ScriptedCli& cli) { cli.closeAfterCommands = commands; };
}

CliSetup NoPromptAfter(int commands)
{
    return [commands](ScriptedCli& cli) { cli.noPromptAfterCommands = commands; };
}

CliSetup LoseEchoOf(int typed)
{
    return [typed](ScriptedCli& cli) { cli.echo = ScriptedCli::LoseEchoOf(typed); };
}

QStringList Commands(std::initializer_list<int> which)
{
    const QStringList all = SampleRouter::EditCommands();
    QStringList picked;
    for (int i : which)
        picked << all.at(i);
    return picked;
}

// An apply first reads the router's used list, then types its plan.
const QString kCheck = QStringLiteral("network policy -used");

QStringList Checked(const QStringList& commands)
{
    return QStringList{kCheck} + commands;
}

QStringList PlanCommands(const RouterConfig& config)
{
    QStringList commands;
    for (const ApplyPlan::Step& step : ApplyPlan::Build(config).steps)
        commands << QString::fromStdString(step.command);
    return commands;
}

// The indices the next apply writes, in table order.
Indices PendingIndices(const RouterConfig& config)
{
    Indices pending;
    for (const auto& record : config.policies) {
        if (Pending(config, record->index))
            pending.push_back(record->index);
    }
    return pending;
}

// One line per report row: index, why, what the router shows, and whether
// its value may be accepted.
QStringList ReportLines(const ApplyReport& report)
{
    QStringList lines;
    for (const ApplyReport::Row& row : report.rows) {
        const char* router = !row.routerKnown ? "unknown" : row.routerShows ? "held" : "nothing";
        lines << QStringLiteral("%1 %2 %3%4")
                     .arg(row.index)
                     .arg(QString::fromLatin1(ApplyReport::WhyText(row.why)), QString::fromLatin1(router),
                          row.canAccept ? QStringLiteral(" accept") : QString());
    }
    return lines;
}

// The indices the next apply deletes or writes, in plan order.
Indices PlannedIndices(const RouterConfig& config)
{
    Indices planned;
    for (const ApplyPlan::Step& step : ApplyPlan::Build(config).steps) {
        if (step.kind != ApplyPlan::Commit)
            planned.push_back(step.index);
    }
    return planned;
}

// The sample's pending edits as the router took them.
std::vector<PolicyRecord> EditedTable()
{
    auto table = SampleRouter::Table();
    table[1].wan = 4;
    table[2] = PolicyBuilder(7)
                   .Source("192.168.1.0", "255.255.255.0")
                   .Ports(1, 65535)
                   .Wan(2)
                   .Destination("10.0.0.0", "255.0.0.0")
                   .Record();
    return table;
}

// The commands typed ahead: sent in one write with at least their first word.
int TypedAhead(const ScriptedCli& cli)
{
    return int(std::count_if(cli.sends.begin(), cli.sends.end(), [](const QByteArray& send) {
        return send.contains("network") || send.contains("system");
    }));
}

// Mangles every echo of `typed` into `shown`: a router whose echo differs
// from the line it holds.
ScriptedCli::EchoPolicy MangleEchoOf(char typed, char shown)
{
    return [typed, shown](const QByteArray& echo, int) {
        QByteArray mangled = echo;
        mangled.replace(typed, shown);
        return ScriptedCli::Packets{mangled};
    };
}

const QString kSampleMac = QStringLiteral("00:1A:2B:3C:4D:5E");

} // namespace

Q_DECLARE_METATYPE(CliSetup)
Q_DECLARE_METATYPE(std::vector<JobStage>)
Q_DECLARE_METATYPE(PolicyRecord)
Q_DECLARE_METATYPE(std::function<void(RouterConfig&)>)

class TestRouterJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init()
    {
        readBack = false;
        perCharacter = true;
    }
    void load_data();
    void load();
    void loadKeepsTheRouterCopy_data();
    void loadKeepsTheRouterCopy();
    void apply_data();
    void apply();
    void unknownCopiesAreReadAgain_data();
    void unknownCopiesAreReadAgain();
    void unreadablePolicyIsNoChangeOfTheTable_data();
    void unreadablePolicyIsNoChangeOfTheTable();
    void restoredSnapshotLeavesAnUnreadablePolicy_data();
    void restoredSnapshotLeavesAnUnreadablePolicy();
    void cancelStopsAfterTheCommandBeingTyped_data();
    void cancelStopsAfterTheCommandBeingTyped();
    void failedEchoCheckIsRememberedForTheRouter();
    void loadLeftoversTakeTheRouterValue_data();
    void loadLeftoversTakeTheRouterValue();
    void echoCheckFailedOnAReadIsLearned();
    void typingStartsFromWhatIsRemembered_data();
    void typingStartsFromWhatIsRemembered();
    void lostConnectionTypedAheadEndsTheJob_data();
    void lostConnectionTypedAheadEndsTheJob();
    void echoWrongTwiceEndsTheApply_data();
    void echoWrongTwiceEndsTheApply();
    void refusedCommitLeavesEveryChangePending_data();
    void refusedCommitLeavesEveryChangePending();
    void applyMovesTheBarOncePerPolicy_data();
    void applyMovesTheBarOncePerPolicy();
    void countRunsOnceAcrossStages_data();
    void countRunsOnceAcrossStages();
    void cancelledLoadLeavesTheTable_data();
    void cancelledLoadLeavesTheTable();
    void failuresBeforeTheLoginSendNoCommand_data();
    void failuresBeforeTheLoginSendNoCommand();
    void everyPauseAndTimeOutComesFromTheTiming();
    void settleKeepsWhatRouterDoesNotHold_data();
    void settleKeepsWhatRouterDoesNotHold();
    void readBackAfterTheCommit_data();
    void readBackAfterTheCommit();
    void routerValueMayBeAcceptedAfterTwoApplies_data();
    void routerValueMayBeAcceptedAfterTwoApplies();
    void cancelStopsTheReadBack();
    void readBackReportsWhatNobodyAskedFor_data();
    void readBackReportsWhatNobodyAskedFor();
    void readBackRetriesAReadWhoseEchoFailed_data();
    void readBackRetriesAReadWhoseEchoFailed();
    void oneLockPerRouterHoweverItsAddressIsWritten_data();
    void oneLockPerRouterHoweverItsAddressIsWritten();
    void snapshotBeforeTheFirstChange_data();
    void snapshotBeforeTheFirstChange();

private:
    JobOutcome Run(ScriptedCli& cli, RouterConfig& config, JobKind kind, const RouterTiming& timing = RouterTiming());
    // Sets up the CLI, fills the table with the sample's pending edits and runs the job.
    JobOutcome RunOnPendingEdits(ScriptedCli& cli, const CliSetup& setup, RouterConfig& config, JobKind kind);

    LanguageTable language;
    RecordingProgress progress;
    // The cases about what is sent leave reading back to its own cases: the
    // scripted router does not keep what it is sent unless told to.
    bool readBack = false;
    // Most cases count the characters typed and their echoes one by one:
    // they ask for per-character typing; the cases about typing ahead do not.
    bool perCharacter = true;
    QTemporaryDir snapshots;
    SnapshotStore snapshotStore{snapshots.path()};
    ApplyReport report;
    QString snapshotFailure;
};

void TestRouterJobs::initTestCase()
{
    // Snapshots of an apply go to a test folder, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(language.LoadLanguage(LanguageTable::English));
}

JobOutcome TestRouterJobs::Run(ScriptedCli& cli, RouterConfig& config, JobKind kind, const RouterTiming& timing)
{
    progress = RecordingProgress();
    JobRunner runner(
        config, language, [&cli] { return cli.Connection(); }, timing);
    JobRequest request = RouterRequest(kind, kAddress);
    request.readBack = readBack;
    request.perCharacter = perCharacter;
    request.snapshots = snapshotStore;
    const JobResult result = runner.Run(request, &progress);
    report = result.report;
    snapshotFailure = result.failureDetail;
    return result.outcome;
}

JobOutcome TestRouterJobs::RunOnPendingEdits(ScriptedCli& cli, const CliSetup& setup, RouterConfig& config,
                                             JobKind kind)
{
    setup(cli);
    SampleRouter::FillPendingEdits(config);
    return Run(cli, config, kind);
}

void TestRouterJobs::load_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("commandsSeen");
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("model");
    QTest::addColumn<qint64>("clockMs");

    const CliSetup sample = [](ScriptedCli&) {};
    const QStringList read = Describe(SampleRouter::Table());
    const QStringList firstRead{read[0], Unread(2), Unread(5)};
    // The router answers six reads: identity, LAN, used indices, policies 1, 2 and 5.
    QTest::newRow("sample router") << sample << int(JobOk) << 6 << read << "R5500" << kLoginPausesMs;
    QTest::newRow("router without policies") << CliSetup([](ScriptedCli& cli) { cli.ServeTable({}); }) << int(JobOk)
                                             << 3 << QStringList() << "R5500" << kLoginPausesMs;
    const PolicyRecord top =
        PolicyBuilder(kTopIndex).Protocol(8).Ports(0, 65535).Wan(3).Destination("1.2.3.0", "255.255.255.0").Record();
    QTest::newRow("gaps and the top index") << CliSetup([top](ScriptedCli& cli) {
        cli.ServeTable({SampleRouter::Table()[0], top});
    }) << int(JobOk) << 5 << QStringList{read[0], Describe(top)}
                                            << "R5500" << kLoginPausesMs;

    // A lost connection ends the load at once, without a time-out; the
    // policies not read stay in the table with only their index.
    const int incomplete = JobLoadIncomplete;
    QTest::newRow("closed before the first read")
        << CloseAfter(0) << incomplete << 0 << QStringList() << "" << kLoginPausesMs;
    QTest::newRow("closed after the identity")
        << CloseAfter(1) << incomplete << 1 << QStringList() << "R5500" << kLoginPausesMs;
    QTest::newRow("closed before the used indices")
        << CloseAfter(2) << incomplete << 2 << QStringList() << "R5500" << kLoginPausesMs;
    QTest::newRow("closed after the first policy")
        << CloseAfter(4) << incomplete << 4 << firstRead << "R5500" << kLoginPausesMs;
    QTest::newRow("closed after the last read")
        << CloseAfter(6) << int(JobOk) << 6 << read << "R5500" << kLoginPausesMs;

    // A read that fails on a live connection is skipped; the rest are read.
    const int readFailed = JobLoadReadFailed;
    const CliSetup oversized = [](ScriptedCli& cli) {
        cli.replies["system status"] = QByteArray(2 * 1024 * 1024, 'x') + "\r\n";
    };
    QTest::newRow("2 MB identity reply") << oversized << readFailed << 6 << read << "" << kLoginPausesMs;
    QTest::newRow("no prompt after the last policy")
        << NoPromptAfter(5) << readFailed << 6 << QStringList{read[0], read[1], Unread(5)} << "R5500"
        << kLoginPausesMs + 3000;
    // A router that stopped answering ends the load after one time-out, not
    // one per policy left.
    QTest::newRow("silent from the first policy")
        << NoPromptAfter(3) << readFailed << 4 << QStringList{Unread(1), Unread(2), Unread(5)} << "R5500"
        << kLoginPausesMs + 3000;
}

// Whatever the router does, the load replaces the table in memory, pending
// deletions included, and the bar ends full.
void TestRouterJobs::load()
{
    QFETCH(CliSetup, setup);
    QFETCH(int, expected);
    QFETCH(int, commandsSeen);
    QFETCH(QStringList, table);
    QFETCH(QString, model);
    QFETCH(qint64, clockMs);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(int(RunOnPendingEdits(cli, setup, config, JobKind::Load)), expected);

    const QStringList reads{"system status", "network lan ip_nat -s", "network policy -used"};
    QCOMPARE(cli.commands.mid(0, 3), reads.mid(0, std::min(commandsSeen, 3)));
    QCOMPARE(cli.commands.size(), commandsSeen);
    QCOMPARE(Describe(config), table);
    Indices inTable;
    for (const auto& record : config.policies)
        inTable.push_back(record->index);
    QCOMPARE(config.usedIndices, inTable);
    QCOMPARE(config.lastIndex, inTable.empty() ? 0 : inTable.back());
    QVERIFY(config.deletedIndices.empty());
    QCOMPARE(QString::fromStdString(config.routerInfo.model), model);
    QCOMPARE(cli.clockMs, clockMs);
    QVERIFY(cli.closed);
    QCOMPARE(progress.statuses, QStringList({"Auto login...", "Loading configuration..."}));
    QCOMPARE(progress.positions.back(), progress.ranges.back().upper);
}

void TestRouterJobs::loadKeepsTheRouterCopy_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<Indices>("held");
    QTest::addColumn<Indices>("unknown");
    QTest::addColumn<bool>("listKnown");
    QTest::addColumn<QStringList>("unreadable");

    const QByteArray show2 = "network policy -s 2";
    // Policy 5 has a host mask, 255.255.255.255: a real value, not a failed read.
    QTest::newRow("sample router") << CliSetup([](ScriptedCli&) {}) << Indices{1, 2, 5} << Indices{} << true
                                   << QStringList();
    QTest::newRow("a label missing") << CliSetup(
        [show2](ScriptedCli& cli) { cli.replies[show2].replace("Dest Port End: ", "Dest Port Stop: "); })
                                     << Indices{1, 5} << Indices{2} << true << QStringList();
    // Every field shown, one in a form Brisel cannot read: the router holds
    // a policy there, and the user is told what could not be read.
    QTest::newRow("an address that is no address") << CliSetup([show2](ScriptedCli& cli) {
        cli.replies[show2].replace("Dest IP: 172.16.0.0", "Dest IP: 172.16.0.x");
    }) << Indices{1, 5} << Indices{} << true << QStringList{"policy 2: Dest IP: 172.16.0.x"};
    QTest::newRow("an unknown protocol word")
        << CliSetup([show2](ScriptedCli& cli) { cli.replies[show2].replace("Protocol: UDP", "Protocol: GRE"); })
        << Indices{1, 5} << Indices{} << true << QStringList{"policy 2: Protocol: GRE"};
    QTest::newRow("a control character in the value")
        << CliSetup([show2](ScriptedCli& cli) { cli.replies[show2].replace("Protocol: UDP", "Protocol: G\x1b[2JRE"); })
        << Indices{1, 5} << Indices{} << true << QStringList{"policy 2: Protocol: G?[2JRE"};
    QTest::newRow("a read without its prompt")
        << NoPromptAfter(5) << Indices{1, 2} << Indices{5} << true << QStringList();
    QTest::newRow("used list cut short") << CliSetup(
        [](ScriptedCli& cli) { cli.replies["network policy -used"] = "Used Index:1,2,0,5\r\n"; })
                                         << Indices{1, 2} << Indices{} << false << QStringList();
}

void TestRouterJobs::loadKeepsTheRouterCopy()
{
    QFETCH(CliSetup, setup);
    QFETCH(Indices, held);
    QFETCH(Indices, unknown);
    QFETCH(bool, listKnown);
    QFETCH(QStringList, unreadable);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    RunOnPendingEdits(cli, setup, config, JobKind::Load);

    Indices heldNow;
    for (const int32_t index : config.routerCopy.Indices()) {
        if (const PolicyRecord* policy = config.routerCopy.HeldPolicy(index)) {
            heldNow.push_back(index);
            QCOMPARE(Describe(*policy), Describe(*config.PolicyAt(index)));
        }
    }
    QCOMPARE(heldNow, held);
    QCOMPARE(config.routerCopy.UnknownIndices(), unknown);
    QCOMPARE(config.routerCopy.ListKnown(), listKnown);
    QStringList unreadableNow;
    for (const std::string& line : TableReadCheck::Unreadable(config.routerCopy))
        unreadableNow << QString::fromStdString(line);
    QCOMPARE(unreadableNow, unreadable);
    QCOMPARE(TableReadCheck::Incomplete(config.routerCopy).empty(), unknown.empty() && listKnown);
    // A fresh load leaves nothing to send.
    if (unknown.empty() && listKnown)
        QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
}

void TestRouterJobs::apply_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<Indices>("deleted");
    QTest::addColumn<Indices>("pending");
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<qint64>("clockMs");

    // The edits owe the router "-d 5", "-v 2", "-v 7" and the commit.
    const QStringList all = SampleRouter::EditCommands();
    const QList<int> login{1500, 500};
    QTest::newRow("all confirmed") << CliSetup([](ScriptedCli&) {}) << int(JobOk) << Checked(all) << Indices{}
                                   << Indices{} << login << kLoginPausesMs;

    // Nothing is on the router for good before the commit is confirmed: every
    // edit stays pending. A lost connection costs no time-out and no pause.
    const int incomplete = JobApplyIncomplete;
    const Indices deleted{5};
    const Indices pending{2, 7};
    QTest::newRow("closed right after the login")
        << CloseAfter(0) << incomplete << QStringList() << deleted << pending << login << kLoginPausesMs;
    QTest::newRow("closed after the check")
        << CloseAfter(1) << incomplete << QStringList{kCheck} << deleted << pending << login << kLoginPausesMs;
    QTest::newRow("closed after the deletion")
        << CloseAfter(2) << incomplete << Checked(Commands({0})) << deleted << pending << login << kLoginPausesMs;
    QTest::newRow("closed before the commit")
        << CloseAfter(4) << incomplete << Checked(Commands({0, 1, 2})) << deleted << pending << login << kLoginPausesMs;
    // A commit whose prompt never came may have taken effect: resending is
    // harmless, losing the edits is not. A router that stopped answering
    // ends the apply after its one 5 s prompt wait: no pause, nothing more sent.
    QTest::newRow("commit never confirmed")
        << NoPromptAfter(4) << incomplete << Checked(all) << deleted << pending << login << kLoginPausesMs + 5000;
    QTest::newRow("silent from the second write on") << NoPromptAfter(3) << incomplete << Checked(Commands({0, 1, 2}))
                                                     << deleted << pending << login << kLoginPausesMs + 5000;

    // An unconfirmed deletion or write stays pending after the commit; the
    // broken command is erased from the router's line, never run. The check
    // has 20 characters and the deletion 19, so the 45th is inside "-v 2".
    QTest::newRow("echo lost in the deletion")
        << LoseEchoOf(25) << incomplete << Checked(Commands({1, 2, 3})) << deleted << Indices{}
        << QList<int>{1500, 500, 2000} << kLoginPausesMs + 2000 + 2000;
    QTest::newRow("echo lost in the first write")
        << LoseEchoOf(45) << incomplete << Checked(Commands({0, 2, 3})) << Indices{} << Indices{2}
        << QList<int>{1500, 500, 2000} << kLoginPausesMs + 2000 + 2000;

    // A refused change is not confirmed, whatever its prompt says.
    QTest::newRow("error reply to a write")
        << CliSetup([all](ScriptedCli& cli) { cli.replies[all[2].toLatin1()] = "Error: invalid parameter\r\n"; })
        << incomplete << Checked(all) << Indices{} << Indices{7} << login << kLoginPausesMs;

    // Someone else changed the router: nothing is sent after the check.
    QTest::newRow("router gained a policy") << CliSetup([](ScriptedCli& cli) {
        auto table = SampleRouter::Table();
        table.push_back(PolicyBuilder(3).Record());
        cli.ServeTable(table);
    }) << int(JobStaleTable) << QStringList{kCheck}
                                            << deleted << pending << login << kLoginPausesMs;
    QTest::newRow("router lost a policy") << CliSetup([](ScriptedCli& cli) {
        cli.ServeTable({SampleRouter::Table()[0], SampleRouter::Table()[2]});
    }) << int(JobStaleTable) << QStringList{kCheck}
                                          << deleted << pending << login << kLoginPausesMs;
    QTest::newRow("used list cut short") << CliSetup([](ScriptedCli& cli) {
        cli.replies["network policy -used"] = "Used Index:1,x,5\r\n";
    }) << int(JobStaleTable) << QStringList{kCheck}
                                         << deleted << pending << login << kLoginPausesMs;
}

void TestRouterJobs::apply()
{
    QFETCH(CliSetup, setup);
    QFETCH(int, expected);
    QFETCH(QStringList, commands);
    QFETCH(Indices, deleted);
    QFETCH(Indices, pending);
    QFETCH(QList<int>, pauses);
    QFETCH(qint64, clockMs);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(int(RunOnPendingEdits(cli, setup, config, JobKind::Apply)), expected);

    QCOMPARE(cli.commands, commands);
    QCOMPARE(config.deletedIndices, deleted);
    QCOMPARE(PendingIndices(config), pending);
    QCOMPARE(config.usedIndices, (Indices{1, 2, 7}));
    QCOMPARE(cli.pauses, pauses);
    QCOMPARE(cli.clockMs, clockMs);
    QVERIFY(cli.closed);
}

void TestRouterJobs::cancelStopsAfterTheCommandBeingTyped_data()
{
    QTest::addColumn<int>("cancelInCommand");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<Indices>("unknown");

    const QStringList all = SampleRouter::EditCommands();
    // Cancel pressed while the check's echo is awaited: nothing is changed.
    QTest::newRow("during the check") << 0 << QStringList{kCheck} << Indices{};
    QTest::newRow("during the deletion") << 1 << Checked(Commands({0})) << Indices{5};
    QTest::newRow("during the last write") << 3 << Checked(Commands({0, 1, 2})) << Indices{2, 5, 7};
}

// The command being typed is finished, then nothing more is sent: no commit.
// Every edit stays pending, and what was sent is unknown on the router.
void TestRouterJobs::cancelStopsAfterTheCommandBeingTyped()
{
    QFETCH(int, cancelInCommand);
    QFETCH(QStringList, commands);
    QFETCH(Indices, unknown);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    JobRunner runner(
        config, language, [&cli] { return cli.Connection(); }, RouterTiming());
    // The echo of the command's first character presses Cancel.
    cli.echo = [&](const QByteArray& echo, int) {
        if (cli.commands.size() == cancelInCommand && cli.UnfinishedLine().size() == 1)
            runner.RequestCancel();
        return ScriptedCli::Packets{echo};
    };

    // Cancel is pressed on the echo of the command's first character alone.
    JobRequest request = RouterRequest(JobKind::Apply, kAddress);
    request.perCharacter = true;
    const JobResult result = runner.Run(request);
    QCOMPARE(result.outcome, JobCancelled);

    QCOMPARE(cli.commands, commands);
    QCOMPARE(config.routerCopy.UnknownIndices(), unknown);
    QCOMPARE(config.deletedIndices, Indices{5});
    QCOMPARE(PendingIndices(config), (Indices{2, 7}));
    QCOMPARE(PlanCommands(config), SampleRouter::EditCommands());
    QCOMPARE(result.summary.written, size_t(0));
    QVERIFY(cli.closed);
}

// After a router failed the echo check, later jobs type to it per character.
void TestRouterJobs::failedEchoCheckIsRememberedForTheRouter()
{
    JobRunner::ForgetEchoFailures();
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    const auto apply = [&](ScriptedCli& cli) {
        JobRunner runner(
            config, language, [&cli] { return cli.Connection(); }, RouterTiming());
        JobRequest request = RouterRequest(JobKind::Apply, kAddress);
        request.perCharacter = false;
        request.readBack = false;
        return runner.Run(request).outcome;
    };
    ScriptedCli dropping;
    dropping.dropTypeAhead = true;
    QCOMPARE(apply(dropping), JobOk);
    QCOMPARE(dropping.commands, Checked(SampleRouter::EditCommands()));

    // Per character: no send holds more than one character of a command.
    ScriptedCli healthy;
    std::vector<PolicyRecord> applied;
    for (const auto& record : config.policies)
        applied.push_back(*record);
    healthy.ServeTable(applied);
    QCOMPARE(apply(healthy), JobOk);
    QCOMPARE(healthy.commands, QStringList({kCheck, "network policy -commit"}));
    QVERIFY(std::none_of(healthy.sends.begin(), healthy.sends.end(),
                         [](const QByteArray& send) { return send.contains("ne"); }));
    JobRunner::ForgetEchoFailures();
}

// A load types ahead from its first read. A router whose echo fails the
// check is found out on that read, which is erased and read once more per
// character; the rest of the load is per character, and the router is
// remembered by its MAC address and its address, so the next job starts per
// character.
void TestRouterJobs::echoCheckFailedOnAReadIsLearned()
{
    const auto routers = std::make_shared<MemoryPerCharacterRouters>();
    RouterConfig config{RouterConfig::NoDefaults{}};
    const auto run = [&](ScriptedCli& cli, JobKind kind) {
        JobRunner runner(
            config, language, [&cli] { return cli.Connection(); }, RouterTiming());
        JobRequest request = RouterRequest(kind, kAddress);
        request.readBack = false;
        request.snapshots = snapshotStore;
        request.perCharacterRouters = routers;
        return runner.Run(request).outcome;
    };
    ScriptedCli dropping;
    dropping.dropTypeAhead = true;
    QCOMPARE(run(dropping, JobKind::Load), JobOk);
    QCOMPARE(Describe(config), Describe(SampleRouter::Table()));
    QCOMPARE(dropping.commands.count("system status"), 1);
    QCOMPARE(TypedAhead(dropping), 1);
    QCOMPARE(routers->Entries(),
             (QSet<QString>{PerCharacterRouters::MacKey(kSampleMac), PerCharacterRouters::AddressKey(kAddress)}));

    ScriptedCli healthy;
    config.PolicyAt(1)->wan = 3;
    QCOMPARE(run(healthy, JobKind::Apply), JobOk);
    QCOMPARE(healthy.commands.size(), 3);
    QCOMPARE(TypedAhead(healthy), 0);
}

void TestRouterJobs::typingStartsFromWhatIsRemembered_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("rememberedMac");
    QTest::addColumn<QString>("rememberedAddress");
    QTest::addColumn<bool>("perCharacter");
    QTest::addColumn<int>("typedAhead");

    const int load = int(JobKind::Load);
    const int apply = int(JobKind::Apply);
    const QString elsewhere = QStringLiteral("198.51.100.9");
    const QString otherMac = QStringLiteral("02:00:00:00:00:01");
    // The load reads six times, the apply sends the check, one write and the commit.
    QTest::newRow("load, nothing remembered") << load << QString() << QString() << false << 6;
    QTest::newRow("load, asked for per character") << load << QString() << QString() << true << 0;
    QTest::newRow("load, this router remembered") << load << kSampleMac << kAddress << false << 0;
    // The MAC address is known from the first read on, and then decides.
    QTest::newRow("load, remembered at another address") << load << kSampleMac << elsewhere << false << 1;
    QTest::newRow("load, another router remembered here") << load << otherMac << kAddress << false << 5;
    QTest::newRow("apply, nothing remembered") << apply << QString() << QString() << false << 3;
    QTest::newRow("apply, remembered at another address") << apply << kSampleMac << elsewhere << false << 0;
    QTest::newRow("apply, another router remembered here") << apply << otherMac << kAddress << false << 3;
}

void TestRouterJobs::typingStartsFromWhatIsRemembered()
{
    QFETCH(int, kind);
    QFETCH(QString, rememberedMac);
    QFETCH(QString, rememberedAddress);
    QFETCH(bool, perCharacter);
    QFETCH(int, typedAhead);

    const auto routers = std::make_shared<MemoryPerCharacterRouters>();
    routers->Remember(rememberedMac, rememberedAddress);
    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    for (const PolicyRecord& record : SampleRouter::Table())
        config.AppendPolicy(std::make_unique<PolicyRecord>(record));
    KnowRouterHolds(config, SampleRouter::Table());
    config.routerInfo.macAddress = kSampleMac.toStdString();
    config.PolicyAt(1)->wan = 3;
    JobRunner runner(
        config, language, [&cli] { return cli.Connection(); }, RouterTiming());
    JobRequest request = RouterRequest(JobKind(kind), kAddress);
    request.readBack = false;
    request.snapshots = snapshotStore;
    request.perCharacter = perCharacter;
    request.perCharacterRouters = routers;

    QCOMPARE(runner.Run(request).outcome, JobOk);
    QCOMPARE(TypedAhead(cli), typedAhead);
    QCOMPARE(cli.commands.size(), kind == int(JobKind::Load) ? 6 : 3);
}

void TestRouterJobs::lostConnectionTypedAheadEndsTheJob_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("closeAfter");
    QTest::addColumn<int>("expected");
    for (const int closeAfter : {0, 1, 3}) {
        QTest::addRow("load, closed after %d", closeAfter)
            << int(JobKind::Load) << closeAfter << int(JobLoadIncomplete);
        QTest::addRow("apply, closed after %d", closeAfter)
            << int(JobKind::Apply) << closeAfter << int(JobApplyIncomplete);
    }
}

// The router closes while a typed-ahead line is on its way: the line's echo
// never comes, and nothing is known of it. That is a lost connection, not a
// line to retype per character: the job ends on its one connection, and
// every edit stays pending.
void TestRouterJobs::lostConnectionTypedAheadEndsTheJob()
{
    QFETCH(int, kind);
    QFETCH(int, closeAfter);
    QFETCH(int, expected);

    ScriptedCli cli;
    cli.closeAfterCommands = closeAfter;
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    perCharacter = false;
    QCOMPARE(int(Run(cli, config, JobKind(kind))), expected);

    QCOMPARE(cli.commands.size(), closeAfter);
    QCOMPARE(cli.connections, 1);
    if (kind == int(JobKind::Apply))
        QCOMPARE(PlanCommands(config), SampleRouter::EditCommands());
}

void TestRouterJobs::echoWrongTwiceEndsTheApply_data()
{
    QTest::addColumn<bool>("perCharacter");
    QTest::newRow("per character") << true;
    QTest::newRow("typed ahead, then per character") << false;
}

// The router echoes every "v" as "w": the first write's line is erased and
// typed once more, differs again, and the session ends. Nothing more is
// sent, no new connection is made, and every edit stays pending and reported.
void TestRouterJobs::echoWrongTwiceEndsTheApply()
{
    QFETCH(bool, perCharacter);

    ScriptedCli cli;
    cli.echo = MangleEchoOf('v', 'w');
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    this->perCharacter = perCharacter;
    QCOMPARE(Run(cli, config, JobKind::Apply), JobApplyIncomplete);

    QCOMPARE(cli.commands, Checked(Commands({0})));
    QCOMPARE(cli.connections, 1);
    QVERIFY(cli.closed);
    QCOMPARE(config.deletedIndices, Indices{5});
    QCOMPARE(PendingIndices(config), (Indices{2, 7}));
    QCOMPARE(PlanCommands(config), SampleRouter::EditCommands());
    QCOMPARE(ReportLines(report), (QStringList{"5 cut unknown", "2 cut unknown", "7 not sent nothing"}));
}

void TestRouterJobs::refusedCommitLeavesEveryChangePending_data()
{
    QTest::addColumn<bool>("perCharacter");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("typed ahead, read-back on") << false << true;
    QTest::newRow("per character, read-back off") << true << false;
}

// The router answers the commit with an error and keeps nothing: every
// change of the apply stays pending and is reported, nothing is read back,
// and the next apply reads what it sent and sends it all again.
void TestRouterJobs::refusedCommitLeavesEveryChangePending()
{
    QFETCH(bool, perCharacter);
    QFETCH(bool, readBack);

    ScriptedCli refusing;
    refusing.RefuseCommit();
    refusing.ServeTableAfterCommit(EditedTable());
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    this->perCharacter = perCharacter;
    this->readBack = readBack;
    QCOMPARE(Run(refusing, config, JobKind::Apply), JobApplyIncomplete);

    QCOMPARE(refusing.commands, Checked(SampleRouter::EditCommands()));
    QCOMPARE(config.deletedIndices, Indices{5});
    QCOMPARE(PendingIndices(config), (Indices{2, 7}));
    QCOMPARE(ReportLines(report), (QStringList{"5 cut unknown", "2 cut unknown", "7 cut unknown"}));
    QCOMPARE(PlannedIndices(config), (Indices{5, 2, 7}));

    ScriptedCli next;
    QCOMPARE(Run(next, config, JobKind::Apply), readBack ? JobReadBackDiffers : JobOk);
    const QStringList reread{"network policy -s 2", "network policy -s 5"};
    QCOMPARE(next.commands.mid(0, 3 + 4), QStringList{kCheck} + reread + SampleRouter::EditCommands());
}

void TestRouterJobs::unknownCopiesAreReadAgain_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("commands");

    // An earlier apply sent "-v 2" and "-v 7" and was cut before its commit:
    // the router may hold either. Both are read before anything is sent.
    const QStringList all = SampleRouter::EditCommands();
    const QString read2 = QStringLiteral("network policy -s 2");
    const QString read7 = QStringLiteral("network policy -s 7");
    QTest::newRow("the router took both writes") << CliSetup([](ScriptedCli& cli) {
        RouterConfig edited{RouterConfig::NoDefaults{}};
        SampleRouter::FillPendingEdits(edited);
        cli.ServeTable({*edited.PolicyAt(1), *edited.PolicyAt(2), SampleRouter::Table()[2], *edited.PolicyAt(7)});
    }) << int(JobOk) << QStringList{kCheck, read2, read7, all[0], all[3]};
    QTest::newRow("the router took neither")
        << CliSetup([](ScriptedCli&) {}) << int(JobOk) << QStringList{kCheck, read2} + all;
    QTest::newRow("a copy still cannot be read")
        << CliSetup([](ScriptedCli& cli) { cli.replies["network policy -s 2"] = "Policy 2\r\nProtocol: UDP\r\n"; })
        << int(JobStaleTable) << QStringList{kCheck, read2};
}

void TestRouterJobs::unknownCopiesAreReadAgain()
{
    QFETCH(CliSetup, setup);
    QFETCH(int, expected);
    QFETCH(QStringList, commands);

    ScriptedCli cli;
    setup(cli);
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    config.routerCopy.SetUnknown(2);
    config.routerCopy.SetUnknown(7);

    QCOMPARE(int(Run(cli, config, JobKind::Apply)), expected);

    QCOMPARE(cli.commands, commands);
    if (expected == JobOk)
        QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
}

void TestRouterJobs::loadLeftoversTakeTheRouterValue_data()
{
    QTest::addColumn<PolicyRecord>("entry");
    QTest::addColumn<bool>("takesRouterValue");
    QTest::addColumn<bool>("written");

    PolicyRecord blank;
    blank.index = 2;
    PolicyRecord halfRead = blank;
    halfRead.protocol = 1; // the reply ended after the protocol
    PolicyRecord edited = SampleRouter::Table()[1];
    edited.wan = 4;
    PolicyRecord fromFile = SampleRouter::Table()[1];
    fromFile.wan = 9;
    fromFile.fieldFaults = 1u << 5; // the WAN field, as a file line gave it
    QTest::newRow("blank from a failed read") << blank << true << false;
    QTest::newRow("half read") << halfRead << true << false;
    QTest::newRow("edited") << edited << false << true;
    QTest::newRow("file line that cannot be sent") << fromFile << false << false;
}

// The apply reads an index whose copy is unknown again. A table entry the
// load left blank or half read takes what the router shows there; an edit,
// or a file line the router cannot take, stays as the user has it.
void TestRouterJobs::loadLeftoversTakeTheRouterValue()
{
    QFETCH(PolicyRecord, entry);
    QFETCH(bool, takesRouterValue);
    QFETCH(bool, written);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillTable(config);
    *config.PolicyAt(2) = entry;
    config.routerCopy.SetUnknown(2);

    Run(cli, config, JobKind::Apply);

    QCOMPARE(cli.commands.mid(0, 2), (QStringList{kCheck, QStringLiteral("network policy -s 2")}));
    QCOMPARE(Describe(*config.PolicyAt(2)), Describe(takesRouterValue ? SampleRouter::Table()[1] : entry));
    const auto writesTwo = [](const QString& command) { return command.startsWith("network policy -v 2 "); };
    QCOMPARE(std::any_of(cli.commands.begin(), cli.commands.end(), writesTwo), written);
}

using TableEdit = std::function<void(RouterConfig&)>;

void TestRouterJobs::unreadablePolicyIsNoChangeOfTheTable_data()
{
    QTest::addColumn<TableEdit>("edit");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<RouterCopy::State>("routerHolds");

    // The router shows policy 2 with the protocol "GRE".
    const TableEdit wan4On1 = [](RouterConfig& config) { config.PolicyAt(1)->wan = 4; };
    auto one = SampleRouter::Table()[0];
    one.wan = 4;
    QTest::newRow("left as it is") << wan4On1 << QStringList{QString::fromStdString(RouterCommands::WritePolicy(one))}
                                   << RouterCopy::State::Unreadable;
    QTest::newRow("deleted") << TableEdit([](RouterConfig& config) { config.RemovePolicy(2); })
                             << QStringList{"network policy -d 2"} << RouterCopy::State::NotHeld;
    QTest::newRow("overwritten") << TableEdit([](RouterConfig& config) {
        config.PolicyAt(2)->protocol = 1;
    }) << QStringList{QString::fromStdString(RouterCommands::WritePolicy(SampleRouter::Table()[1]))}
                                 << RouterCopy::State::Held;
}

// A policy the router shows in a form Brisel cannot read is the router's, not
// a change of its table: the apply goes ahead, leaves it alone, or deletes or
// overwrites it when the user asks.
void TestRouterJobs::unreadablePolicyIsNoChangeOfTheTable()
{
    QFETCH(TableEdit, edit);
    QFETCH(QStringList, sent);
    QFETCH(RouterCopy::State, routerHolds);

    ScriptedCli cli;
    cli.replies["network policy -s 2"].replace("Protocol: UDP", "Protocol: GRE");
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(Run(cli, config, JobKind::Load), JobOk);
    QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
    edit(config);
    const qsizetype loaded = cli.commands.size();

    QCOMPARE(Run(cli, config, JobKind::Apply), JobOk);

    QCOMPARE(cli.commands.mid(loaded), Checked(sent + QStringList{"network policy -commit"}));
    QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
    QCOMPARE(config.routerCopy.StateOf(2), routerHolds);
}

void TestRouterJobs::restoredSnapshotLeavesAnUnreadablePolicy_data()
{
    QTest::addColumn<bool>("deleted");

    // The router shows policy 2 with the protocol "GRE"; the apply changes
    // policy 1, and in the second case deletes policy 2 as well.
    QTest::newRow("still on the router") << false;
    QTest::newRow("deleted since") << true;
}

// The snapshot before the apply keeps policy 2 by its index and text; its
// restore sends policy 1 back and neither writes nor deletes policy 2.
void TestRouterJobs::restoredSnapshotLeavesAnUnreadablePolicy()
{
    QFETCH(bool, deleted);

    QTemporaryDir folder;
    snapshotStore = SnapshotStore(folder.path());
    ScriptedCli cli;
    cli.replies["network policy -s 2"].replace("Protocol: UDP", "Protocol: GRE");
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(Run(cli, config, JobKind::Load), JobOk);
    config.PolicyAt(1)->wan = 4;
    if (deleted)
        config.RemovePolicy(2);
    QCOMPARE(Run(cli, config, JobKind::Apply), JobOk);
    if (deleted) {
        std::vector<PolicyRecord> now = SampleRouter::Table();
        now[0].wan = 4;
        now.erase(now.begin() + 1);
        cli.ServeTable(now);
    }
    const QList<SnapshotStore::Entry> saved = snapshotStore.List(QString::fromStdString(config.routerInfo.macAddress),
                                                                 kAddress);
    snapshotStore = SnapshotStore(snapshots.path());
    QCOMPARE(saved.size(), 1);
    const auto snapshot = SnapshotStore::Read(saved.front().path);
    QVERIFY(snapshot && snapshot->flagged.empty());
    QCOMPARE(IndexedPolicyFile::Describe(snapshot->unreadable), std::string("2 (Protocol: GRE)"));
    QCOMPARE(Describe(snapshot->policies),
             (QStringList{Describe(SampleRouter::Table())[0], Describe(SampleRouter::Table())[2]}));

    IndexedPolicyFile::LoadInto(config, snapshot->policies, snapshot->UnreadableIndices());
    const qsizetype before = cli.commands.size();
    QCOMPARE(Run(cli, config, JobKind::Apply), JobOk);

    const QStringList sent = cli.commands.mid(before);
    const QString restoreOne = QString::fromStdString(RouterCommands::WritePolicy(SampleRouter::Table()[0]));
    QCOMPARE(sent, Checked({restoreOne, "network policy -commit"}));
    QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
}

void TestRouterJobs::applyMovesTheBarOncePerPolicy_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<std::vector<int32_t>>("positions");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("counts");

    // One deletion (range 2), then the range becomes 1 + 3 policies: the bar
    // steps for policy 1 too, which is not written, and ends full.
    const QStringList updating{"Auto login...", "Updating configuration..."};
    // One count for the whole apply: the check's read of the used list, then
    // the plan's commands, the commit included; a command counts once sent,
    // confirmed or not.
    const QStringList allCounted{"0/5", "1/5", "2/5", "3/5", "4/5", "5/5"};
    QTest::newRow("all confirmed") << CliSetup([](ScriptedCli&) {}) << std::vector<int32_t>{1, 2, 3, 4, 4}
                                   << updating + QStringList{"Commit ..."} << allCounted;
    QTest::newRow("a write unconfirmed") << LoseEchoOf(45) << std::vector<int32_t>{1, 2, 3, 4, 4}
                                         << updating + QStringList{"Commit ..."} << allCounted;
    // The bar stops where the connection was lost.
    QTest::newRow("closed after the deletion")
        << CloseAfter(2) << std::vector<int32_t>{} << updating << QStringList{"0/5", "1/5", "2/5"};
    QTest::newRow("closed after the first write")
        << CloseAfter(3) << std::vector<int32_t>{1, 2, 3} << updating << QStringList{"0/5", "1/5", "2/5", "3/5"};
}

void TestRouterJobs::applyMovesTheBarOncePerPolicy()
{
    QFETCH(CliSetup, setup);
    QFETCH(std::vector<int32_t>, positions);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, counts);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    RunOnPendingEdits(cli, setup, config, JobKind::Apply);

    QCOMPARE(progress.positions, positions);
    QCOMPARE(progress.statuses, statuses);
    QCOMPARE(progress.commandCounts, counts);
    std::vector<int32_t> uppers;
    for (const RecordingProgress::Range& range : progress.ranges)
        uppers.push_back(range.upper);
    QCOMPARE(uppers, (std::vector<int32_t>{100, 2, 4}));
    QVERIFY(progress.visible);
}

void TestRouterJobs::countRunsOnceAcrossStages_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("pendingEdits");
    QTest::addColumn<bool>("withReadBack");
    QTest::addColumn<Indices>("unknown");
    QTest::addColumn<std::vector<JobStage>>("stages");
    QTest::addColumn<int>("total");

    using S = JobStage;
    const CliSetup sample = [](ScriptedCli&) {};
    const CliSetup edited = [](ScriptedCli& cli) { cli.ServeTableAfterCommit(EditedTable()); };
    const int load = int(JobKind::Load);
    const int apply = int(JobKind::Apply);
    // A load reads identity, LAN, the used list and each policy; the table
    // in memory is its first guess of how many, too small or too large.
    QTest::newRow("load into an empty table")
        << sample << load << false << false << Indices{} << std::vector<S>{S::Reading} << 6;
    QTest::newRow("reload over a larger table")
        << sample << load << true << false << Indices{} << std::vector<S>{S::Reading} << 6;
    QTest::newRow("load of a router without policies") << CliSetup([](ScriptedCli& cli) { cli.ServeTable({}); }) << load
                                                       << true << false << Indices{} << std::vector<S>{S::Reading} << 3;
    // An apply: the used list, one deletion, two writes and the commit...
    QTest::newRow("apply") << sample << apply << true << false << Indices{}
                           << std::vector<S>{S::Checking, S::Sending, S::Committing} << 5;
    // ... then the used list and the two policies written, read back ...
    QTest::newRow("apply read back") << edited << apply << true << true << Indices{}
                                     << std::vector<S>{S::Checking, S::Sending, S::Committing, S::ReadingBack} << 8;
    // ... and policy 2 read again first (7 is not on the router: nothing to read).
    QTest::newRow("apply with copies read again")
        << edited << apply << true << true << Indices{2, 7}
        << std::vector<S>{S::Checking, S::Rereading, S::Sending, S::Committing, S::ReadingBack} << 9;
    QTest::newRow("apply with nothing to send")
        << sample << apply << false << true << Indices{} << std::vector<S>{S::Checking, S::Committing} << 2;
}

// One count for the whole job: it never goes back, never passes its total,
// and ends at the total of every stage; the stages come in the job's order.
void TestRouterJobs::countRunsOnceAcrossStages()
{
    QFETCH(CliSetup, setup);
    QFETCH(int, kind);
    QFETCH(bool, pendingEdits);
    QFETCH(bool, withReadBack);
    QFETCH(Indices, unknown);
    QFETCH(std::vector<JobStage>, stages);
    QFETCH(int, total);

    ScriptedCli cli;
    setup(cli);
    RouterConfig config{RouterConfig::NoDefaults{}};
    if (pendingEdits) {
        SampleRouter::FillPendingEdits(config);
    } else {
        SampleRouter::FillTable(config);
        KnowRouterHolds(config, SampleRouter::Table());
    }
    for (const int32_t index : unknown)
        config.routerCopy.SetUnknown(index);
    readBack = withReadBack;

    QCOMPARE(Run(cli, config, JobKind(kind)), JobOk);

    QVERIFY(!progress.commandCounts.isEmpty());
    int64_t last = 0;
    for (const QString& count : progress.commandCounts) {
        const int64_t done = count.section('/', 0, 0).toLongLong();
        const int64_t of = count.section('/', 1, 1).toLongLong();
        QVERIFY2(done >= last, qPrintable(progress.commandCounts.join(' ')));
        QVERIFY2(done <= of, qPrintable(progress.commandCounts.join(' ')));
        last = done;
    }
    QCOMPARE(progress.commandCounts.back(), QStringLiteral("%1/%1").arg(total));
    QCOMPARE(qsizetype(total), cli.commands.size());
    QCOMPARE(progress.stages, stages);
}

void TestRouterJobs::cancelledLoadLeavesTheTable_data()
{
    QTest::addColumn<int>("cancelAfterReads");

    QTest::newRow("before the first read") << 0;
    QTest::newRow("after the identity") << 1;
    QTest::newRow("after the used list") << 3;
    QTest::newRow("after the first policy") << 4;
    QTest::newRow("with the last policy") << 6;
}

// A cancelled reload leaves the table, its pending edits and deletions, the
// router's copy and the router's identity as they were; nothing more is read.
void TestRouterJobs::cancelledLoadLeavesTheTable()
{
    QFETCH(int, cancelAfterReads);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    config.routerCopy.SetUnknown(1);
    config.routerInfo.model = "before";
    const QStringList table = Describe(config);
    const Indices pending = PendingIndices(config);
    const Indices deleted = config.deletedIndices;
    const QStringList plan = PlanCommands(config);
    const uint64_t tableVersion = config.TableVersion();
    const uint64_t copyVersion = config.routerCopy.Version();

    JobRunner runner(
        config, language, [&cli] { return cli.Connection(); }, RouterTiming());
    JobRequest request = RouterRequest(JobKind::Load, kAddress);
    request.perCharacter = true;
    struct CancelAfter : RecordingProgress
    {
        std::function<void(int64_t)> counted;
        void SetCommandCount(int64_t done, int64_t) override { counted(done); }
    } cancelling;
    cancelling.counted = [&runner, cancelAfterReads](int64_t done) {
        if (done >= cancelAfterReads)
            runner.RequestCancel();
    };
    if (cancelAfterReads == 0)
        runner.RequestCancel();

    QCOMPARE(runner.Run(request, &cancelling).outcome, JobCancelled);

    QCOMPARE(cli.commands.size(), cancelAfterReads);
    QCOMPARE(Describe(config), table);
    QCOMPARE(PendingIndices(config), pending);
    QCOMPARE(config.deletedIndices, deleted);
    QCOMPARE(PlanCommands(config), plan);
    QCOMPARE(config.routerCopy.StateOf(1), RouterCopy::State::Unknown);
    QCOMPARE(config.routerInfo.model, std::string("before"));
    QCOMPARE(config.TableVersion(), tableVersion);
    QCOMPARE(config.routerCopy.Version(), copyVersion);
}

void TestRouterJobs::failuresBeforeTheLoginSendNoCommand_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<qint64>("clockMs");

    const QStringList login{"Auto login..."};
    QTest::newRow("load without a socket") << CliSetup([](ScriptedCli& cli) { cli.createFails = true; })
                                           << int(JobKind::Load) << int(JobNoSocket) << QStringList() << qint64(0);
    QTest::newRow("apply, connection refused") << CliSetup([](ScriptedCli& cli) { cli.refuseConnection = true; })
                                               << int(JobKind::Apply) << int(JobConnectFailed) << login << qint64(0);
    // The router asks for the login again: the job ends at once, no wait runs out.
    QTest::newRow("apply with a wrong password")
        << CliSetup([](ScriptedCli& cli) { cli.password = "other"; }) << int(JobKind::Apply) << int(JobLoginRefused)
        << login << kLoginPausesMs;
}

// None of them may touch the table: the edits stay for the next attempt.
void TestRouterJobs::failuresBeforeTheLoginSendNoCommand()
{
    QFETCH(CliSetup, setup);
    QFETCH(int, kind);
    QFETCH(int, expected);
    QFETCH(QStringList, statuses);
    QFETCH(qint64, clockMs);

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(int(RunOnPendingEdits(cli, setup, config, JobKind(kind))), expected);

    QVERIFY(cli.commands.isEmpty());
    RouterConfig untouched{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(untouched);
    QCOMPARE(Describe(config), Describe(untouched));
    QCOMPARE(config.deletedIndices, Indices{5});
    QCOMPARE(progress.statuses, statuses);
    QVERIFY(!progress.visible);
    QCOMPARE(cli.clockMs, clockMs);
    QVERIFY(cli.closed);
}

// The jobs wait and pause only as their timing says: here every value is
// shrunk to a few milliseconds, each one different.
void TestRouterJobs::everyPauseAndTimeOutComesFromTheTiming()
{
    RouterTiming timing;
    timing.afterConnectMs = 11;
    timing.afterUserNameMs = 12;
    timing.afterFailedCommandMs = 13;
    timing.loginMs = 21;
    timing.afterPasswordMs = 22;
    timing.promptMs = 23;
    timing.echoMs = 24;
    timing.replyMs = 25;
    timing.noReplyMs = 26;

    // A load whose last read gets no prompt, then an apply whose commit gets none.
    ScriptedCli loadCli;
    loadCli.noPromptAfterCommands = 5;
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(Run(loadCli, config, JobKind::Load, timing), JobLoadReadFailed);
    ScriptedCli applyCli;
    // The check and the read of policy 5 are answered; the write's echo is
    // lost (its line is erased, then the pause), the commit gets no prompt.
    applyCli.noPromptAfterCommands = 2;
    applyCli.echo = ScriptedCli::LoseEchoOf(int(QByteArray("network policy -used").size())
                                            + int(QByteArray("network policy -s 5").size()) + 3);
    config.PolicyAt(1)->wan = 3;
    QCOMPARE(Run(applyCli, config, JobKind::Apply, timing), JobApplyIncomplete);

    QCOMPARE(loadCli.pauses, (QList<int>{11, 12}));
    QCOMPARE(applyCli.pauses, (QList<int>{11, 12, 13}));
    QList<int> waits = loadCli.waits + applyCli.waits;
    std::sort(waits.begin(), waits.end());
    waits.erase(std::unique(waits.begin(), waits.end()), waits.end());
    QCOMPARE(waits, (QList<int>{21, 22, 23, 24, 25, 26}));
    QCOMPARE(loadCli.port, CTelnetSocket::TelnetPort());
    QCOMPARE(loadCli.host, kAddress);
}

void TestRouterJobs::settleKeepsWhatRouterDoesNotHold_data()
{
    QTest::addColumn<bool>("committed");
    QTest::addColumn<Indices>("deletedOk");
    QTest::addColumn<Indices>("writtenOk");
    QTest::addColumn<Indices>("unconfirmed");
    QTest::addColumn<int>("expected");
    QTest::addColumn<Indices>("expectedDeleted");
    QTest::addColumn<Indices>("expectedPending");
    QTest::addColumn<QStringList>("nextApply");

    using V = Indices;
    // The edits owe the router "-d 5", "-v 2", "-v 7" and the commit.
    const QStringList all = SampleRouter::EditCommands();
    const QString commit = all.back();
    QTest::newRow("all confirmed") << true << V{5} << V{2, 7} << V{} << int(JobOk) << V{} << V{} << QStringList{commit};
    // The router may have taken each change at once: all of them are unknown,
    // and sent again.
    QTest::newRow("cut before the commit")
        << false << V{5} << V{2, 7} << V{} << int(JobApplyIncomplete) << V{5} << V{2, 7} << all;
    QTest::newRow("nothing sent") << false << V{} << V{} << V{} << int(JobApplyIncomplete) << V{5} << V{2, 7} << all;
    QTest::newRow("error reply to a write")
        << true << V{5} << V{2} << V{7} << int(JobApplyIncomplete) << V{} << V{7} << QStringList{all[2], commit};
    QTest::newRow("error reply to the deletion")
        << true << V{} << V{2, 7} << V{5} << int(JobApplyIncomplete) << V{5} << V{} << QStringList{all[0], commit};
}

void TestRouterJobs::settleKeepsWhatRouterDoesNotHold()
{
    QFETCH(bool, committed);
    QFETCH(Indices, deletedOk);
    QFETCH(Indices, writtenOk);
    QFETCH(Indices, unconfirmed);
    QFETCH(int, expected);
    QFETCH(Indices, expectedDeleted);
    QFETCH(Indices, expectedPending);
    QFETCH(QStringList, nextApply);

    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    ApplyOutcome outcome;
    outcome.committed = committed;
    outcome.deleted = deletedOk;
    for (int32_t index : writtenOk)
        outcome.written.push_back(*config.PolicyAt(index));
    outcome.unconfirmed = unconfirmed;

    QCOMPARE(int(ApplySettlement::Settle(config, outcome) ? JobOk : JobApplyIncomplete), expected);

    QCOMPARE(config.deletedIndices, expectedDeleted);
    QCOMPARE(PendingIndices(config), expectedPending);
    QCOMPARE(PlanCommands(config), nextApply);
}

void TestRouterJobs::readBackAfterTheCommit_data()
{
    QTest::addColumn<CliSetup>("setup");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("hostBits");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("readBackCommands");
    QTest::addColumn<Indices>("deleted");
    QTest::addColumn<Indices>("pending");
    QTest::addColumn<QStringList>("reportLines");

    // The edits owe the router "-d 5", "-v 2", "-v 7" and the commit; the
    // read-back reads the used list and the two written policies.
    const QStringList reads{kCheck, "network policy -s 2", "network policy -s 7"};
    const auto after = [](std::vector<PolicyRecord> table) {
        return CliSetup([table](ScriptedCli& cli) { cli.ServeTableAfterCommit(table); });
    };
    const std::vector<PolicyRecord> edited = EditedTable();
    QTest::newRow("router took every change")
        << after(edited) << true << false << int(JobOk) << reads << Indices{} << Indices{} << QStringList();
    // Equal by the difference rule, written otherwise: the table takes the
    // router's form and nothing stays pending.
    QTest::newRow("router cleared host bits")
        << after(edited) << true << true << int(JobOk) << reads << Indices{} << Indices{} << QStringList();
    QTest::newRow("router dropped a write")
        << after({edited[0], edited[1]}) << true << false << int(JobReadBackDiffers) << reads.mid(0, 2) << Indices{}
        << Indices{7} << QStringList{"7 differs nothing"};
    auto oldTwo = edited;
    oldTwo[1] = SampleRouter::Table()[1];
    QTest::newRow("router kept the old policy") << after(oldTwo) << true << false << int(JobReadBackDiffers) << reads
                                                << Indices{} << Indices{2} << QStringList{"2 differs held"};
    auto stillFive = edited;
    stillFive.push_back(SampleRouter::Table()[2]);
    QTest::newRow("deleted index still used")
        << after(stillFive) << true << false << int(JobReadBackDiffers) << reads + QStringList{"network policy -s 5"}
        << Indices{5} << Indices{} << QStringList{"5 still used held"};
    // The check, the three changes, the commit and the used list are answered;
    // the router is silent from the read of 2 on, so 7 is not read at all.
    const CliSetup timesOut = [edited](ScriptedCli& cli) {
        cli.ServeTableAfterCommit(edited);
        cli.noPromptAfterCommands = 6;
    };
    QTest::newRow("reads time out") << timesOut << true << false << int(JobReadBackDiffers) << reads.mid(0, 2)
                                    << Indices{} << Indices{2, 7}
                                    << QStringList{"2 not verified unknown", "7 not verified unknown"};
    // The commit is answered without "Error:" but fails: the router drops the
    // changes when the apply's connection ends, and the read-back, on a
    // connection of its own, finds the table of before.
    for (const QByteArray& answer : {ScriptedCli::kSilentCommitFailure, QByteArray()}) {
        const CliSetup fails = [edited, answer](ScriptedCli& cli) {
            cli.ServeTableAfterCommit(edited);
            cli.FailCommitSilently(answer);
        };
        QTest::newRow(answer.isEmpty() ? "commit fails with no answer" : "commit fails with a warning")
            << fails << true << false << int(JobReadBackDiffers)
            << QStringList{kCheck, "network policy -s 2", "network policy -s 5"} << Indices{5} << Indices{2, 7}
            << QStringList{"5 still used held", "2 differs held", "7 differs nothing"};
    }
    QTest::newRow("read-back off") << after({}) << false << false << int(JobOk) << QStringList() << Indices{}
                                   << Indices{} << QStringList();
    // An error reply and a cut are reported, and never read back.
    QTest::newRow("error reply to a write") << CliSetup([edited](ScriptedCli& cli) {
        cli.replies[SampleRouter::EditCommands()[2].toLatin1()] = "Error: invalid parameter\r\n";
        cli.ServeTableAfterCommit({edited[0], edited[1]});
    }) << true << false << int(JobApplyIncomplete)
                                            << reads.mid(0, 2) << Indices{} << Indices{7}
                                            << QStringList{"7 error reply nothing"};
    QTest::newRow("cut before the commit")
        << CloseAfter(3) << true << false << int(JobApplyIncomplete) << QStringList() << Indices{5} << Indices{2, 7}
        << QStringList{"5 cut unknown", "2 cut unknown", "7 not sent nothing"};
}

// The model after the read-back is what the router shows: the report lists
// exactly what the next apply sends.
void TestRouterJobs::readBackAfterTheCommit()
{
    QFETCH(CliSetup, setup);
    QFETCH(bool, on);
    QFETCH(bool, hostBits);
    QFETCH(int, expected);
    QFETCH(QStringList, readBackCommands);
    QFETCH(Indices, deleted);
    QFETCH(Indices, pending);
    QFETCH(QStringList, reportLines);

    ScriptedCli cli;
    setup(cli);
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    if (hostBits)
        config.PolicyAt(7)->srcAddr = PolicyBuilder(7).Source("192.168.1.77", "255.255.255.0").Record().srcAddr;
    readBack = on;
    QCOMPARE(int(Run(cli, config, JobKind::Apply)), expected);

    const int sent = cli.commands.indexOf("network policy -commit") + 1;
    QCOMPARE(cli.commands.mid(sent > 0 ? sent : cli.commands.size()), readBackCommands);
    // The read-back logs in again once the apply's connection has ended.
    QCOMPARE(cli.connections, readBackCommands.isEmpty() ? 1 : 2);
    QCOMPARE(config.deletedIndices, deleted);
    QCOMPARE(PendingIndices(config), pending);
    QCOMPARE(ReportLines(report), reportLines);
    Indices reported;
    for (const ApplyReport::Row& row : report.rows)
        reported.push_back(row.index);
    QCOMPARE(reported, PlannedIndices(config));
    if (hostBits)
        QCOMPARE(Describe(*config.PolicyAt(7)), Describe(EditedTable()[2]));
}

void TestRouterJobs::routerValueMayBeAcceptedAfterTwoApplies_data()
{
    QTest::addColumn<std::vector<PolicyRecord>>("routerAfter");
    QTest::addColumn<int32_t>("index");
    QTest::addColumn<QStringList>("table");

    const std::vector<PolicyRecord> edited = EditedTable();
    const auto sample = SampleRouter::Table();
    // The router keeps its old policy 2: accepting puts it into the table.
    QTest::newRow("write not kept") << std::vector<PolicyRecord>{edited[0], sample[1], edited[2]} << 2
                                    << Describe({edited[0], sample[1], edited[2]});
    // The router keeps policy 5: accepting brings it back into the table.
    QTest::newRow("deletion not kept") << std::vector<PolicyRecord>{edited[0], edited[1], sample[2], edited[2]} << 5
                                       << Describe({edited[0], edited[1], sample[2], edited[2]});
    // The router never holds 7: accepting removes it from the table.
    QTest::newRow("new policy never held")
        << std::vector<PolicyRecord>{edited[0], edited[1]} << 7 << Describe({edited[0], edited[1]});
}

void TestRouterJobs::routerValueMayBeAcceptedAfterTwoApplies()
{
    QFETCH(std::vector<PolicyRecord>, routerAfter);
    QFETCH(int32_t, index);
    QFETCH(QStringList, table);

    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    readBack = true;
    const auto acceptable = [this, index] {
        for (const ApplyReport::Row& row : report.rows) {
            if (row.index == index)
                return row.canAccept;
        }
        return false;
    };
    ScriptedCli first;
    first.ServeTableAfterCommit(routerAfter);
    QCOMPARE(Run(first, config, JobKind::Apply), JobReadBackDiffers);
    QVERIFY(!acceptable());
    // The second apply finds the router as the first one left it.
    ScriptedCli second;
    second.ServeTable(routerAfter);
    QCOMPARE(Run(second, config, JobKind::Apply), JobReadBackDiffers);
    QVERIFY(acceptable());

    QVERIFY(ApplySettlement::AcceptRouterValue(config, index));
    QCOMPARE(Describe(config), table);
    QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
    QVERIFY(PendingIndices(config).empty());
    QVERIFY(config.deletedIndices.empty());
}

// Cancel pressed once the commit is confirmed: nothing more is read, and
// every confirmed change stays pending as not verified.
void TestRouterJobs::cancelStopsTheReadBack()
{
    struct CancelAfterCommit : RecordingProgress
    {
        std::function<void()> counted;
        void SetCommandCount(int64_t, int64_t) override { counted(); }
    };
    ScriptedCli cli;
    cli.ServeTableAfterCommit(EditedTable());
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    JobRunner runner(
        config, language, [&cli] { return cli.Connection(); }, RouterTiming());
    JobRequest request = RouterRequest(JobKind::Apply, kAddress);
    request.snapshots = snapshotStore;
    CancelAfterCommit cancelling;
    cancelling.counted = [&cli, &runner] {
        if (cli.commands.contains("network policy -commit"))
            runner.RequestCancel();
    };

    const JobResult result = runner.Run(request, &cancelling);

    QCOMPARE(result.outcome, JobReadBackDiffers);
    QCOMPARE(cli.commands, Checked(SampleRouter::EditCommands()));
    QCOMPARE(ReportLines(result.report),
             (QStringList{"5 not verified unknown", "2 not verified unknown", "7 not verified unknown"}));
    QCOMPARE(config.deletedIndices, Indices{5});
    QCOMPARE(PendingIndices(config), (Indices{2, 7}));
}

void TestRouterJobs::readBackReportsWhatNobodyAskedFor_data()
{
    QTest::addColumn<std::vector<PolicyRecord>>("routerAfter");
    QTest::addColumn<Indices>("appeared");
    QTest::addColumn<Indices>("vanished");

    // The apply deletes 5 and writes 2 and 7; 1 is not touched.
    const std::vector<PolicyRecord> edited = EditedTable();
    QTest::newRow("nothing else changed") << edited << Indices{} << Indices{};
    QTest::newRow("someone deleted 1") << std::vector<PolicyRecord>{edited[1], edited[2]} << Indices{} << Indices{1};
    auto added = edited;
    added.push_back(PolicyBuilder(9)
                        .Source("10.9.0.0", "255.255.0.0")
                        .Ports(1, 65535)
                        .Wan(1)
                        .Destination("0.0.0.0", "0.0.0.0")
                        .Record());
    QTest::newRow("someone added 9") << added << Indices{9} << Indices{};
}

// Every index the read-back's used list shows added or removed beyond the
// apply is reported, and the router's copy is not patched over it: the next
// apply finds the table changed and asks for it to be read again.
void TestRouterJobs::readBackReportsWhatNobodyAskedFor()
{
    QFETCH(std::vector<PolicyRecord>, routerAfter);
    QFETCH(Indices, appeared);
    QFETCH(Indices, vanished);

    ScriptedCli cli;
    cli.ServeTableAfterCommit(routerAfter);
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    readBack = true;
    const bool unasked = !appeared.empty() || !vanished.empty();
    QCOMPARE(Run(cli, config, JobKind::Apply), unasked ? JobReadBackDiffers : JobOk);

    QCOMPARE(report.appeared, appeared);
    QCOMPARE(report.vanished, vanished);
    QCOMPARE(ReportLines(report), QStringList());
    ScriptedCli next;
    next.ServeTable(routerAfter);
    QCOMPARE(Run(next, config, JobKind::Apply), unasked ? JobStaleTable : JobOk);
}

void TestRouterJobs::readBackRetriesAReadWhoseEchoFailed_data()
{
    QTest::addColumn<int>("lostInRead"); // which read of the read-back loses an echo; -1: none
    QTest::newRow("no echo lost") << -1;
    QTest::newRow("echo lost in the used list") << 0;
    QTest::newRow("echo lost in the first policy") << 1;
    QTest::newRow("echo lost in the last policy") << 2;
}

// Typed ahead, a read whose echo failed was erased and runs again per
// character: the read-back sees what the router shows, and the apply ends
// exactly as it does when every echo comes back.
void TestRouterJobs::readBackRetriesAReadWhoseEchoFailed()
{
    QFETCH(int, lostInRead);

    const QStringList reads{kCheck, "network policy -s 2", "network policy -s 7"};
    int typedBefore = 0;
    for (const QString& command : Checked(SampleRouter::EditCommands()))
        typedBefore += int(command.size());
    for (int read = 0; read < lostInRead; ++read)
        typedBefore += int(reads[read].size());

    JobRunner::ForgetEchoFailures();
    ScriptedCli cli;
    cli.ServeTableAfterCommit(EditedTable());
    if (lostInRead >= 0)
        cli.echo = ScriptedCli::LoseEchoOf(typedBefore + 3);
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    readBack = true;
    perCharacter = false;
    const JobOutcome outcome = Run(cli, config, JobKind::Apply);
    JobRunner::ForgetEchoFailures();

    QCOMPARE(outcome, JobOk);
    QCOMPARE(cli.commands, Checked(SampleRouter::EditCommands()) + reads);
    QCOMPARE(ReportLines(report), QStringList());
    QCOMPARE(config.deletedIndices, Indices{});
    QCOMPARE(PendingIndices(config), Indices{});
    QCOMPARE(config.routerCopy.UnknownIndices(), Indices{});
    QCOMPARE(PlanCommands(config), QStringList{"network policy -commit"});
}

void TestRouterJobs::oneLockPerRouterHoweverItsAddressIsWritten_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<bool>("sameRouter");

    QTest::newRow("dotted") << "127.0.0.1" << true;
    QTest::newRow("short form") << "127.1" << true;
    QTest::newRow("name") << "localhost" << true;
    QTest::newRow("one number") << "2130706433" << true;
    QTest::newRow("spaces around") << " 127.0.0.1 " << true;
    QTest::newRow("IPv4 in IPv6") << "::ffff:127.0.0.1" << true;
    QTest::newRow("another router") << "127.0.0.2" << false;
}

// Another run holds the lock of 127.0.0.1 on port 23: every spelling of that
// router finds it held and sends nothing; another router is not held by it.
// The apply connects to the address its lock names.
void TestRouterJobs::oneLockPerRouterHoweverItsAddressIsWritten()
{
    QFETCH(QString, spelling);
    QFETCH(bool, sameRouter);

    QTemporaryDir folder;
    const QString held = RouterLock::FilePathFor(folder.path(), "127.0.0.1", 23);
    QVERIFY(QDir().mkpath(QFileInfo(held).absolutePath()));
    QLockFile other(held);
    QVERIFY(other.tryLock(0));

    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    JobRunner runner(
        config, language, [&cli] { return cli.Connection(); }, RouterTiming());
    JobRequest request = RouterRequest(JobKind::Apply, spelling);
    request.lockFolder = folder.path();
    request.snapshots = snapshotStore;
    request.readBack = false;
    const JobResult result = runner.Run(request);

    QCOMPARE(result.outcome, sameRouter ? JobRouterLocked : JobOk);
    QCOMPARE(cli.connections, sameRouter ? 0 : 1);
    if (!sameRouter)
        QCOMPARE(cli.host, spelling);
    const QStringList locks = QDir(QFileInfo(held).absolutePath()).entryList({"*.lock"});
    QCOMPARE(locks, QStringList{QFileInfo(held).fileName()});
}

void TestRouterJobs::snapshotBeforeTheFirstChange_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("saved, then the changes") << true << int(JobOk) << Checked(SampleRouter::EditCommands());
    QTest::newRow("folder cannot be written") << false << int(JobSnapshotFailed) << QStringList{kCheck};
}

// The router's table before the apply is saved whole; when it cannot be,
// nothing is sent and every edit stays pending.
void TestRouterJobs::snapshotBeforeTheFirstChange()
{
    QFETCH(bool, writable);
    QFETCH(int, expected);
    QFETCH(QStringList, commands);

    QTemporaryDir dir;
    QString root = dir.filePath("snapshots");
    if (!writable) {
        // A file where the folder should be.
        QFile blocker(root);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        root += "/inner";
    }
    snapshotStore = SnapshotStore(root);
    ScriptedCli cli;
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.routerInfo.macAddress = "00:11:22:33:44:55";
    SampleRouter::FillPendingEdits(config);

    QCOMPARE(int(Run(cli, config, JobKind::Apply)), expected);
    snapshotStore = SnapshotStore(snapshots.path());

    QCOMPARE(cli.commands, commands);
    const QList<SnapshotStore::Entry> saved = SnapshotStore(root).List("00:11:22:33:44:55", kAddress);
    QCOMPARE(saved.size(), writable ? 1 : 0);
    QCOMPARE(snapshotFailure.isEmpty(), writable);
    if (!writable) {
        QCOMPARE(config.deletedIndices, Indices{5});
        QCOMPARE(PendingIndices(config), (Indices{2, 7}));
        return;
    }
    auto read = SnapshotStore::Read(saved.front().path);
    QVERIFY(read);
    QCOMPARE(Describe(read->policies), Describe(SampleRouter::Table()));
}

QTEST_GUILESS_MAIN(TestRouterJobs)
#include "tst_routerjobs.moc"
