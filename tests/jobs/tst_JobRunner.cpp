// End-to-end runs of the router jobs over telnet against the router
// simulator, and the two file jobs. The job behaviour in detail is tested
// against the scripted CLI (tst_routerjobs); these runs show that it holds
// over a real connection. The pauses are shortened: the simulator needs none.

#include "jobs/JobRunner.h"

#include "connection/CTelnetSocket.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"
#include "tests/jobs/JobTestSupport.h"
#include "tests/support/LocalTiming.h"
#include "tests/support/RouterSimProcess.h"
#include "tests/support/SampleRouter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <optional>

namespace {

const QString kAddress = QStringLiteral("127.0.0.1");
const QString kUser = QStringLiteral("korvex");
const QString kPassword = QStringLiteral("r5500");

// Points the jobs at a running simulator; false when it did not start.
bool Serving(const RouterSimProcess& sim)
{
    if (!sim.isRunning())
        return false;
    sim.exportPort();
    return true;
}

std::vector<int32_t> Indices(const RouterConfig& config)
{
    std::vector<int32_t> indices;
    for (const auto& record : config.policies)
        indices.push_back(record->index);
    return indices;
}

void VerifyEditsPending(const RouterConfig& config)
{
    QCOMPARE(config.deletedIndices, std::vector<int32_t>{5});
    QVERIFY(!Pending(config, 1));
    QVERIFY(Pending(config, 2));
    QVERIFY(Pending(config, 7));
}

} // namespace

class TestJobRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadReadsIdentityTableAndQuickSetState();
    void applySendsDeletionsWritesAndCommitInOrder();
    void routerFailuresSendNoCommand_data();
    void routerFailuresSendNoCommand();
    void applyClosedMidwayKeepsEditsPending();
    void slowEchoesStillComplete();
    void typeAheadNeverEndsAGarbledLine_data();
    void typeAheadNeverEndsAGarbledLine();
    void readBackEndsWhereTheRouterDoes_data();
    void readBackEndsWhereTheRouterDoes();
    void fileJobsReportTheirResult_data();
    void fileJobsReportTheirResult();

private:
    JobOutcome Run(RouterConfig& config, JobKind kind, const QString& password = kPassword,
                   const QString& userName = kUser, const RouterTiming& timing = LocalTiming(),
                   bool perCharacter = true);

    LanguageTable language;
    RecordingProgress progress;
    QTemporaryDir snapshots;
    ApplyReport report;
};

void TestJobRunner::initTestCase()
{
    // Snapshots of an apply go to a test folder, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(language.LoadLanguage(LanguageTable::English));
}

JobOutcome TestJobRunner::Run(RouterConfig& config, JobKind kind, const QString& password, const QString& userName,
                              const RouterTiming& timing, bool perCharacter)
{
    progress = RecordingProgress();
    JobRunner runner(
        config, language, [] { return std::make_unique<CTelnetSocket>(); }, timing);
    JobRequest request;
    request.kind = kind;
    request.address = kAddress;
    request.port = CTelnetSocket::TelnetPort();
    request.user = userName;
    request.password = password;
    request.perCharacter = perCharacter;
    request.snapshots = SnapshotStore(snapshots.path());
    JobResult result = runner.Run(request, &progress);
    report = result.report;
    return result.outcome;
}

void TestJobRunner::loadReadsIdentityTableAndQuickSetState()
{
    QTemporaryDir dir;
    {
        QFile table(dir.filePath("table.csv"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write("8,192.168.1.0,255.255.255.0,0,0,3,10.0.0.0,255.0.0.0\r\n"
                    "0,192.168.1.0,255.255.255.0,1,65535,2,172.16.0.0,255.240.0.0\r\n"
                    "8,192.168.1.10,255.255.255.255,0,0,4,203.0.113.0,255.255.255.0\r\n");
    }
    RouterSimProcess sim(QStringList{"--policies", dir.filePath("table.csv"), "--indices", "1,2,12"});
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));

    RouterConfig config{RouterConfig::NoDefaults{}};
    // Two of the three defaults stand in the table: group 1 through WAN 3, group 2 through WAN 4.
    config.defaultEntries.push_back(MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 1, "10.0.0.0", "255.0.0.0"));
    config.defaultEntries.push_back(MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 2, "203.0.113.0", "255.255.255.0"));
    config.defaultEntries.push_back(MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 2, "198.51.100.0", "255.255.255.0"));

    QCOMPARE(Run(config, JobKind::Load), JobOk);

    QCOMPARE(sim.logLines(),
             QStringList({"system status", "network lan ip_nat -s", "network policy -used", "network policy -s 1",
                          "network policy -s 2", "network policy -s 12"}));
    QCOMPARE(config.routerInfo.model, std::string("R5500"));
    QCOMPARE(config.routerInfo.firmwareVersion, std::string("2.14.3"));
    QCOMPARE(config.routerInfo.ipAddress, std::string("192.168.1.1"));
    QCOMPARE(config.routerInfo.subnetAddress, std::string("255.255.255.0"));
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{1, 2, 12}));
    QCOMPARE(Indices(config), (std::vector<int32_t>{1, 2, 12}));
    QCOMPARE(config.lastIndex, 12);

    const PolicyRecord& second = *config.policies[1];
    QVERIFY(!Pending(config, 2));
    QCOMPARE(second.protocol, 0);
    QCOMPARE(TextConvert::AddrToDotted(second.srcAddr), std::string("192.168.1.0"));
    QCOMPARE(TextConvert::AddrToDotted(second.srcMask), std::string("255.255.255.0"));
    QCOMPARE(second.portStart, uint16_t(1));
    QCOMPARE(second.portEnd, uint16_t(65535));
    QCOMPARE(second.wan, uint16_t(2));
    QCOMPARE(TextConvert::AddrToDotted(second.dstAddr), std::string("172.16.0.0"));
    QCOMPARE(TextConvert::AddrToDotted(second.dstMask), std::string("255.240.0.0"));

    QCOMPARE(config.matchedDefaults, 2);
    QCOMPARE(config.cncWan, 3);
    QCOMPARE(config.otherWan, 4);
    QCOMPARE(TextConvert::AddrToDotted(config.defaultEntries[2]->srcAddr), std::string("192.168.1.0"));

    QCOMPARE(progress.statuses, QStringList({"Auto login...", "Loading configuration..."}));
    QVERIFY(progress.visible);
    QVERIFY(!progress.positions.empty());
    QCOMPARE(progress.positions.back(), progress.ranges.back().upper);
}

void TestJobRunner::applySendsDeletionsWritesAndCommitInOrder()
{
    RouterSimProcess sim;
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillTable(config);
    config.RemovePolicy(1);
    config.RemovePolicy(5);
    config.PolicyAt(2)->wan = 4;
    config.InsertPolicy(MakePolicy(7, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0"));

    QCOMPARE(Run(config, JobKind::Apply), JobOk);

    // After the commit, the read-back: the used list and each policy written.
    QCOMPARE(
        sim.logLines(),
        QStringList({"network policy -used", "network policy -d 1", "network policy -d 5",
                     "network policy -v 2 1 192.168.1.0 255.255.255.0 53 53 4 172.16.0.0 255.240.0.0",
                     "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0",
                     "network policy -commit", "network policy -used", "network policy -s 2", "network policy -s 7"}));
    QVERIFY(report.Empty());
    QCOMPARE(TableLines(sim.committedTable()),
             (QList<QByteArray>{"2,1,192.168.1.0,255.255.255.0,53,53,4,172.16.0.0,255.240.0.0",
                                "7,0,192.168.1.0,255.255.255.0,1,65535,2,10.0.0.0,255.0.0.0"}));

    QVERIFY(config.deletedIndices.empty());
    QVERIFY(!Pending(config, 2));
    QVERIFY(!Pending(config, 7));
    QCOMPARE(progress.statuses, QStringList({"Auto login...", "Updating configuration...", "Commit ..."}));
    // Two deletions and two policies: the bar ends at 4 of 4.
    QCOMPARE(progress.ranges.back().upper, 4);
    QCOMPARE(progress.positions.back(), 4);
}

void TestJobRunner::routerFailuresSendNoCommand_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("expected");

    QTest::newRow("apply with a wrong password") << true << int(JobKind::Apply) << "wrong" << int(JobLoginRefused);
    QTest::newRow("load from a port with no listener")
        << false << int(JobKind::Load) << kPassword << int(JobConnectFailed);
}

// Neither failure may touch the table: the edits stay for the next attempt.
void TestJobRunner::routerFailuresSendNoCommand()
{
    QFETCH(bool, listening);
    QFETCH(int, kind);
    QFETCH(QString, password);
    QFETCH(int, expected);

    std::optional<RouterSimProcess> sim;
    if (listening) {
        sim.emplace();
        QVERIFY2(Serving(*sim), qPrintable(sim->errorString()));
    } else {
        UseClosedPort();
    }
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);

    QCOMPARE(int(Run(config, JobKind(kind), password)), expected);

    if (sim)
        QVERIFY(sim->logLines().isEmpty());
    VerifyEditsPending(config);
    QCOMPARE(progress.statuses, QStringList({"Auto login..."}));
    QVERIFY(!progress.visible);
}

// The simulator closes the connection after the check and the deletion:
// nothing is on the router for good before the commit is confirmed, so every
// edit stays pending.
void TestJobRunner::applyClosedMidwayKeepsEditsPending()
{
    RouterSimProcess sim(QStringList{"--close-after", "2"});
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);

    QCOMPARE(Run(config, JobKind::Apply), JobApplyIncomplete);

    QCOMPARE(sim.logLines(), (QStringList{"network policy -used", "network policy -d 5"}));
    QVERIFY(TableLines(sim.committedTable()).isEmpty());
    VerifyEditsPending(config);
}

// Every echo comes 200 ms late, half the echo wait, over a real connection:
// late echoes are waited for, not taken for lost ones. Nothing is pending,
// so the apply types only its check and the commit (and the login a one-letter
// user name).
void TestJobRunner::slowEchoesStillComplete()
{
    RouterSimProcess sim({"--echo-delay-ms", "200", "--user", "k"});
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillTable(config);
    RouterTiming timing = LocalTiming();
    timing.loginMs = 400;
    timing.echoMs = 400;

    QCOMPARE(Run(config, JobKind::Apply, kPassword, QStringLiteral("k"), timing), JobOk);

    QCOMPARE(sim.logLines(), (QStringList{"network policy -used", "network policy -commit"}));
    QVERIFY(config.deletedIndices.empty());
}

void TestJobRunner::typeAheadNeverEndsAGarbledLine_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("connections");

    QTest::newRow("echo as typed") << QStringList{} << 1;
    QTest::newRow("echo wrapped at 80 columns") << QStringList{"--wrap-echo"} << 1;
    // The first line's echo fails and is erased; the rest is typed per character.
    QTest::newRow("type-ahead dropped") << QStringList{"--drop-type-ahead"} << 1;
    // The line cannot be shown empty: the connection closes without a
    // carriage return and the apply starts again per character.
    QTest::newRow("type-ahead dropped, backspace ignored")
        << QStringList{"--drop-type-ahead", "--ignore-backspace"} << 2;
}

// Whatever the echo does, the router runs only whole commands, and the
// apply ends with the router holding the table.
void TestJobRunner::typeAheadNeverEndsAGarbledLine()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, connections);

    JobRunner::ForgetEchoFailures();
    RouterSimProcess sim(simArguments);
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);

    QCOMPARE(Run(config, JobKind::Apply, kPassword, kUser, LocalTiming(), false), JobOk);

    // The read-back follows the commit: the used list and each policy written.
    const QStringList readBack{"network policy -used", "network policy -s 2", "network policy -s 7"};
    QCOMPARE(sim.logLines(), QStringList{"network policy -used"} + SampleRouter::EditCommands() + readBack);
    QCOMPARE(TableLines(sim.committedTable()),
             (QList<QByteArray>{"1,0,192.168.1.0,255.255.255.0,1,65535,1,10.0.0.0,255.0.0.0",
                                "2,1,192.168.1.0,255.255.255.0,53,53,4,172.16.0.0,255.240.0.0",
                                "7,0,192.168.1.0,255.255.255.0,1,65535,2,10.0.0.0,255.0.0.0"}));
    QCOMPARE(progress.statuses.count("Auto login..."), connections);
    QVERIFY(config.deletedIndices.empty());
    JobRunner::ForgetEchoFailures();
}

void TestJobRunner::readBackEndsWhereTheRouterDoes_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("hostBits");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QStringList>("nextApply");

    const QString write7 = SampleRouter::EditCommands()[2];
    // 7 is missing from the used list: there is nothing to read.
    const QStringList readBack7{"network policy -commit", "network policy -used"};
    // Acknowledged, then dropped: reported, still pending, sent again, and
    // reported again.
    QTest::newRow("router ignores a write")
        << QStringList{"--ignore-writes", "7"} << false << int(JobReadBackDiffers) << QStringList{"7 differs"}
        << QStringList{"network policy -used", write7} + readBack7;
    // The router clears the host bits of 192.168.1.77/24: equal by the
    // difference rule, so the table takes its form and nothing is left to send.
    QTest::newRow("router normalises") << QStringList{"--normalise"} << true << int(JobOk) << QStringList()
                                       << QStringList{"network policy -used", "network policy -commit"};
    // Cut after the check, the deletion and one write: every change is
    // reported, and none is lost.
    QTest::newRow("cut after three commands") << QStringList{"--close-after", "3"} << false << int(JobApplyIncomplete)
                                              << QStringList{"5 cut", "2 cut", "7 cut"} << QStringList();
    // Cut before the last write went out: the changes sent stay apart from
    // the one never sent.
    QTest::newRow("cut after two commands") << QStringList{"--close-after", "2"} << false << int(JobApplyIncomplete)
                                            << QStringList{"5 cut", "2 cut", "7 not sent"} << QStringList();
}

void TestJobRunner::readBackEndsWhereTheRouterDoes()
{
    QFETCH(QStringList, simArguments);
    QFETCH(bool, hostBits);
    QFETCH(int, expected);
    QFETCH(QStringList, reported);
    QFETCH(QStringList, nextApply);

    RouterSimProcess sim(simArguments);
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    if (hostBits)
        config.PolicyAt(7)->srcAddr = TextConvert::DottedToAddr("192.168.1.77");

    QCOMPARE(int(Run(config, JobKind::Apply)), expected);

    QStringList lines;
    for (const ApplyReport::Row& row : report.rows)
        lines << QStringLiteral("%1 %2").arg(row.index).arg(QString::fromLatin1(ApplyReport::WhyText(row.why)));
    QCOMPARE(lines, reported);
    if (expected == JobApplyIncomplete) {
        VerifyEditsPending(config);
        return;
    }
    if (hostBits)
        QCOMPARE(TextConvert::AddrToDotted(config.PolicyAt(7)->srcAddr), std::string("192.168.1.0"));
    const qsizetype first = sim.logLines().size();
    QCOMPARE(Run(config, JobKind::Apply), JobOutcome(expected));
    QCOMPARE(sim.logLines().mid(first), nextApply);
}

void TestJobRunner::fileJobsReportTheirResult_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<int>("expected");
    QTest::addColumn<std::vector<int32_t>>("expectedIndices");

    // "two.csv" holds two policies; the table holds 1, 2 and 5.
    QTest::newRow("save") << int(JobKind::SaveFile) << "out.csv"
                          << "" << int(JobOk) << std::vector<int32_t>{1, 2, 5};
    QTest::newRow("save into a missing folder") << int(JobKind::SaveFile) << "missing/out.csv"
                                                << "" << int(JobFileOpenFailed) << std::vector<int32_t>{1, 2, 5};
    QTest::newRow("load at 2") << int(JobKind::LoadFile) << "two.csv"
                               << "2" << int(JobOk) << std::vector<int32_t>{1, 2, 3, 4, 7};
    QTest::newRow("load a missing file") << int(JobKind::LoadFile) << "none.csv"
                                         << "1" << int(JobFileOpenFailed) << std::vector<int32_t>{1, 2, 5};
    QTest::newRow("load past the highest index")
        << int(JobKind::LoadFile) << "two.csv"
        << "2147483647" << int(JobIndexOverflow) << std::vector<int32_t>{1, 2, 5};
}

void TestJobRunner::fileJobsReportTheirResult()
{
    QFETCH(int, kind);
    QFETCH(QString, file);
    QFETCH(QString, indexText);
    QFETCH(int, expected);
    QFETCH(std::vector<int32_t>, expectedIndices);

    QTemporaryDir dir;
    {
        QFile two(dir.filePath("two.csv"));
        QVERIFY(two.open(QIODevice::WriteOnly));
        two.write("0,192.168.1.0,255.255.255.0,1,65535,2,10.0.0.0,255.0.0.0\r\n"
                  "1,192.168.1.0,255.255.255.0,53,53,1,172.16.0.0,255.240.0.0\r\n");
    }
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillTable(config);
    JobRunner runner(config, language);

    JobRequest request;
    request.kind = JobKind(kind);
    request.filePath = dir.filePath(file);
    request.insertAt = indexText.toInt();
    QCOMPARE(int(runner.Run(request).outcome), expected);

    QCOMPARE(Indices(config), expectedIndices);
    if (JobKind(kind) == JobKind::SaveFile && expected == JobOk) {
        QFile saved(dir.filePath(file));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().count("\r\n"), 3);
    }
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "tst_JobRunner.moc"
