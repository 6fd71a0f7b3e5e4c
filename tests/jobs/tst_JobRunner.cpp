// End-to-end runs of the router jobs against the router simulator, and the
// two file jobs.

#include "jobs/JobRunner.h"

#include "lang/LanguageTable.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"
#include "tests/jobs/JobTestSupport.h"
#include "tests/support/RouterSimProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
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

// The sample table of the simulator (indices 1, 2, 5) as the model holds it
// after a load.
void FillSampleTable(RouterConfig& config)
{
    config.AppendPolicy(MakePolicy(1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 1, "10.0.0.0", "255.0.0.0", 0));
    config.AppendPolicy(MakePolicy(2, 1, "192.168.1.0", "255.255.255.0", 53, 53, 2, "172.16.0.0", "255.240.0.0", 0));
    config.AppendPolicy(
        MakePolicy(5, 7, "192.168.1.10", "255.255.255.255", 80, 8080, 3, "203.0.113.0", "255.255.255.0", 0));
    config.lastIndex = 5;
}

// Deletes 5, changes 2 and adds 7: four commands "-d 5", "-v 2", "-v 7", "-commit".
void PrepareEdits(RouterConfig& config)
{
    FillSampleTable(config);
    config.RemovePolicy(5);
    config.PolicyAt(2)->wan = 4;
    config.PolicyAt(2)->changed = 1;
    config.InsertPolicy(MakePolicy(7, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0", 1));
}

void VerifyEditsPending(const RouterConfig& config)
{
    QCOMPARE(config.deletedIndices, std::vector<int32_t>{5});
    QCOMPARE(config.PolicyAt(1)->changed, 0);
    QCOMPARE(config.PolicyAt(2)->changed, 1);
    QCOMPARE(config.PolicyAt(7)->changed, 1);
}

} // namespace

class TestJobRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadReadsIdentityTableAndQuickSetState();
    void loadOfEmptyRouterEmptiesTableWithThreeReads();
    void applySendsDeletionsWritesAndCommitInOrder();
    void routerFailuresSendNoCommand_data();
    void routerFailuresSendNoCommand();
    void applyKeepsUnconfirmedChangesPending_data();
    void applyKeepsUnconfirmedChangesPending();
    void settleKeepsWhatRouterDoesNotHold_data();
    void settleKeepsWhatRouterDoesNotHold();
    void loadStopsWhenConnectionIsLost_data();
    void loadStopsWhenConnectionIsLost();
    void loadTellsOfAFailedRead_data();
    void loadTellsOfAFailedRead();
    void fileJobsReportTheirResult_data();
    void fileJobsReportTheirResult();

private:
    JobResult Run(RouterConfig& config, JobKind kind, const QString& password = kPassword);

    LanguageTable language;
    RecordingProgress progress;
};

void TestJobRunner::initTestCase()
{
    QVERIFY(language.LoadLanguage(LanguageTable::English));
}

JobResult TestJobRunner::Run(RouterConfig& config, JobKind kind, const QString& password)
{
    progress = RecordingProgress();
    config.progress = &progress;
    JobRunner runner(config, language);
    const JobResult result = runner.RunJob(kind, kAddress, password, kUser);
    config.progress = nullptr;
    return result;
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
    config.defaultEntries.push_back(MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 1, "10.0.0.0", "255.0.0.0", 0));
    config.defaultEntries.push_back(
        MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 2, "203.0.113.0", "255.255.255.0", 0));
    config.defaultEntries.push_back(
        MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 2, "198.51.100.0", "255.255.255.0", 0));

    QCOMPARE(Run(config, JobLoad), JobOk);

    QCOMPARE(sim.logLines(), QStringList({"system status", "network lan ip_nat -s", "network policy -used",
                                     "network policy -s 1", "network policy -s 2", "network policy -s 12"}));
    QCOMPARE(config.routerInfo.model, std::string("R5500"));
    QCOMPARE(config.routerInfo.firmwareVersion, std::string("2.14.3"));
    QCOMPARE(config.routerInfo.ipAddress, std::string("192.168.1.1"));
    QCOMPARE(config.routerInfo.subnetAddress, std::string("255.255.255.0"));
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{1, 2, 12}));
    QCOMPARE(Indices(config), (std::vector<int32_t>{1, 2, 12}));
    QCOMPARE(config.lastIndex, 12);

    const PolicyRecord& second = *config.policies[1];
    QCOMPARE(second.changed, 0);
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

// A table already in memory is replaced by the router's, pending deletions
// included.
void TestJobRunner::loadOfEmptyRouterEmptiesTableWithThreeReads()
{
    RouterSimProcess sim(QStringList{"--empty"});
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.defaultEntries.push_back(MakePolicy(-1, 8, "0.0.0.0", "0.0.0.0", 0, 0, 1, "10.0.0.0", "255.0.0.0", 0));
    PrepareEdits(config);

    QCOMPARE(Run(config, JobLoad), JobOk);

    QCOMPARE(sim.logLines(), QStringList({"system status", "network lan ip_nat -s", "network policy -used"}));
    QVERIFY(config.usedIndices.empty());
    QVERIFY(config.policies.empty());
    QVERIFY(config.deletedIndices.empty());
    QCOMPARE(config.lastIndex, 0);
    QCOMPARE(config.progressRange, int64_t(0));
    QCOMPARE(config.matchedDefaults, 0);
}

void TestJobRunner::applySendsDeletionsWritesAndCommitInOrder()
{
    RouterSimProcess sim;
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillSampleTable(config);
    config.RemovePolicy(1);
    config.RemovePolicy(5);
    config.InsertPolicy(MakePolicy(7, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0", 1));

    QCOMPARE(Run(config, JobApply), JobOk);

    QCOMPARE(sim.logLines(),
             QStringList({"network policy -d 1", "network policy -d 5",
                     "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0",
                     "network policy -commit"}));
    const QList<QByteArray> committed = TableLines(sim.committedTable());
    QCOMPARE(committed.size(), 2);
    QVERIFY(committed.at(0).startsWith("2,"));
    QCOMPARE(committed.at(1), QByteArray("7,0,192.168.1.0,255.255.255.0,1,65535,2,10.0.0.0,255.0.0.0"));

    QVERIFY(config.deletedIndices.empty());
    QCOMPARE(config.PolicyAt(7)->changed, 0);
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

    QTest::newRow("apply with a wrong password") << true << int(JobApply) << "wrong" << int(JobLoginFailed);
    QTest::newRow("load from a port with no listener") << false << int(JobLoad) << kPassword << int(JobConnectFailed);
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
    PrepareEdits(config);

    QCOMPARE(int(Run(config, JobKind(kind), password)), expected);

    if (sim)
        QVERIFY(sim->logLines().isEmpty());
    VerifyEditsPending(config);
    QCOMPARE(progress.statuses, QStringList({"Auto login..."}));
    QVERIFY(!progress.visible);
}

void TestJobRunner::applyKeepsUnconfirmedChangesPending_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("commandsSeen");
    QTest::addColumn<bool>("routerCommitted");

    // The four commands are "-d 5", "-v 2", "-v 7" and "-commit". A commit
    // whose prompt never came may have taken effect: resending is harmless,
    // losing the edits is not.
    QTest::newRow("closed right after login") << QStringList{"--close-after", "0"} << 0 << false;
    QTest::newRow("closed after the deletion") << QStringList{"--close-after", "1"} << 1 << false;
    QTest::newRow("closed before the commit") << QStringList{"--close-after", "3"} << 3 << false;
    QTest::newRow("commit never confirmed") << QStringList{"--no-prompt-after", "3"} << 4 << true;
}

// Nothing is on the router for good before the commit is confirmed, so every
// edit of the apply must still be pending afterwards, and success must not be
// reported.
void TestJobRunner::applyKeepsUnconfirmedChangesPending()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, commandsSeen);
    QFETCH(bool, routerCommitted);

    RouterSimProcess sim(simArguments);
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};
    PrepareEdits(config);

    QCOMPARE(Run(config, JobApply), JobApplyIncomplete);

    QCOMPARE(sim.logLines().size(), commandsSeen);
    QCOMPARE(!TableLines(sim.committedTable()).isEmpty(), routerCommitted);
    VerifyEditsPending(config);
}

void TestJobRunner::settleKeepsWhatRouterDoesNotHold_data()
{
    QTest::addColumn<bool>("committed");
    QTest::addColumn<std::vector<int32_t>>("unconfirmedDeletions");
    QTest::addColumn<std::vector<int32_t>>("failedWrites");
    QTest::addColumn<int>("expected");
    QTest::addColumn<std::vector<int32_t>>("expectedDeleted");
    QTest::addColumn<std::vector<int32_t>>("expectedChanged");

    using V = std::vector<int32_t>;
    // Deletions 2 and 5; policies 2 and 7 changed (2 is deleted, then rewritten).
    QTest::newRow("all confirmed") << true << V{} << V{} << int(JobOk) << V{} << V{};
    QTest::newRow("commit not confirmed") << false << V{} << V{} << int(JobApplyIncomplete) << V{2, 5} << V{2, 7};
    QTest::newRow("a write failed") << true << V{} << V{7} << int(JobApplyIncomplete) << V{} << V{7};
    QTest::newRow("deletion of a rewritten index failed")
        << true << V{2} << V{} << int(JobApplyIncomplete) << V{2} << V{2};
    QTest::newRow("deletion of a free index failed") << true << V{5} << V{} << int(JobApplyIncomplete) << V{5} << V{};
}

void TestJobRunner::settleKeepsWhatRouterDoesNotHold()
{
    QFETCH(bool, committed);
    QFETCH(std::vector<int32_t>, unconfirmedDeletions);
    QFETCH(std::vector<int32_t>, failedWrites);
    QFETCH(int, expected);
    QFETCH(std::vector<int32_t>, expectedDeleted);
    QFETCH(std::vector<int32_t>, expectedChanged);

    RouterConfig config{RouterConfig::NoDefaults{}};
    PrepareEdits(config);
    config.deletedIndices = {2, 5};
    JobRunner::ApplyOutcome outcome;
    outcome.committed = committed;
    outcome.unconfirmedDeletions = unconfirmedDeletions;
    for (int32_t index : {2, 7}) {
        if (std::find(failedWrites.begin(), failedWrites.end(), index) == failedWrites.end())
            outcome.confirmedWrites.push_back(config.PolicyAt(index));
        else
            outcome.writeFailed = true;
    }

    QCOMPARE(int(JobRunner::SettleApply(config, outcome)), expected);

    QCOMPARE(config.deletedIndices, expectedDeleted);
    std::vector<int32_t> changed;
    for (const auto& record : config.policies) {
        if (record->changed)
            changed.push_back(record->index);
    }
    QCOMPARE(changed, expectedChanged);
}

void TestJobRunner::loadStopsWhenConnectionIsLost_data()
{
    QTest::addColumn<QString>("closeAfter");
    QTest::addColumn<int>("expected");
    QTest::addColumn<std::vector<int32_t>>("expectedIndices");
    QTest::addColumn<int>("policiesRead");

    // The sample router answers six reads: three for the router, then 1, 2 and 5.
    const int incomplete = JobLoadIncomplete;
    QTest::newRow("closed before the first read") << "0" << incomplete << std::vector<int32_t>{} << 0;
    QTest::newRow("closed after the identity") << "1" << incomplete << std::vector<int32_t>{} << 0;
    QTest::newRow("closed before the used indices") << "2" << incomplete << std::vector<int32_t>{} << 0;
    QTest::newRow("closed after the first policy") << "4" << incomplete << std::vector<int32_t>{1, 2, 5} << 1;
    QTest::newRow("closed after the last read") << "6" << int(JobOk) << std::vector<int32_t>{1, 2, 5} << 3;
}

// The policies not read stay in the table in their initial state, so the
// table still runs parallel to its indices.
void TestJobRunner::loadStopsWhenConnectionIsLost()
{
    QFETCH(QString, closeAfter);
    QFETCH(int, expected);
    QFETCH(std::vector<int32_t>, expectedIndices);
    QFETCH(int, policiesRead);

    RouterSimProcess sim(QStringList{"--close-after", closeAfter});
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};

    QCOMPARE(int(Run(config, JobLoad)), expected);

    QCOMPARE(config.usedIndices, expectedIndices);
    QCOMPARE(Indices(config), expectedIndices);
    int read = 0;
    for (const auto& record : config.policies)
        read += record->protocol != -1 ? 1 : 0;
    QCOMPARE(read, policiesRead);
    QCOMPARE(sim.logLines().size(), closeAfter.toInt());
}

void TestJobRunner::loadTellsOfAFailedRead_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("policiesRead");
    QTest::addColumn<std::string>("model");

    // The connection stays up; the failed read is skipped and the rest read.
    QTest::newRow("identity reply over the limit") << QStringList{"--oversized-reply", "1100000"} << 3 << std::string();
    QTest::newRow("no prompt after the last policy") << QStringList{"--no-prompt-after", "5"} << 2
                                                     << std::string("R5500");
}

void TestJobRunner::loadTellsOfAFailedRead()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, policiesRead);
    QFETCH(std::string, model);

    RouterSimProcess sim(simArguments);
    QVERIFY2(Serving(sim), qPrintable(sim.errorString()));
    RouterConfig config{RouterConfig::NoDefaults{}};

    QCOMPARE(int(Run(config, JobLoad)), int(JobLoadReadFailed));

    QCOMPARE(config.routerInfo.model, model);
    QCOMPARE(Indices(config), (std::vector<int32_t>{1, 2, 5}));
    int read = 0;
    for (const auto& record : config.policies)
        read += record->protocol != -1 ? 1 : 0;
    QCOMPARE(read, policiesRead);
}

void TestJobRunner::fileJobsReportTheirResult_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<int>("expected");
    QTest::addColumn<std::vector<int32_t>>("expectedIndices");

    // "two.csv" holds two policies; the table holds 1, 2 and 5.
    QTest::newRow("save") << int(JobSaveFile) << "out.csv" << "" << int(JobOk) << std::vector<int32_t>{1, 2, 5};
    QTest::newRow("save into a missing folder")
        << int(JobSaveFile) << "missing/out.csv" << "" << int(JobFileOpenFailed) << std::vector<int32_t>{1, 2, 5};
    QTest::newRow("load at 2") << int(JobLoadFile) << "two.csv" << "2" << int(JobOk)
                               << std::vector<int32_t>{1, 2, 3, 4, 7};
    QTest::newRow("load a missing file")
        << int(JobLoadFile) << "none.csv" << "1" << int(JobFileOpenFailed) << std::vector<int32_t>{1, 2, 5};
    QTest::newRow("load past the highest index")
        << int(JobLoadFile) << "two.csv" << "2147483647" << int(JobIndexOverflow) << std::vector<int32_t>{1, 2, 5};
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
    FillSampleTable(config);
    JobRunner runner(config, language);

    QCOMPARE(int(runner.RunJob(JobKind(kind), dir.filePath(file), indexText, QString())), expected);

    QCOMPARE(Indices(config), expectedIndices);
    if (kind == JobSaveFile && expected == JobOk) {
        QFile saved(dir.filePath(file));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().count("\r\n"), 3);
    }
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "tst_JobRunner.moc"
