// The apply plan: which commands an apply types, in which order, and their
// exact texts.

#include "ModelFixtures.h"

#include "model/ApplyPlan.h"
#include "model/RouterCommands.h"
#include "model/PolicyDifference.h"
#include "model/RouterConfig.h"

#include <QTest>

#include <vector>

using namespace ModelFixtures;

// Lets QTest columns and QFETCH hold a PolicyRecord and lists of them.
Q_DECLARE_METATYPE(PolicyRecord)
Q_DECLARE_METATYPE(std::vector<PolicyRecord>)

using IndexList = std::vector<int32_t>;
using PolicyList = std::vector<PolicyRecord>;

// Three tables: which commands an apply plan sends and counts, when two policies count as
// different, and the exact text of a write command.
class TestApplyPlan : public QObject
{
    Q_OBJECT

private slots:
    void sendsOnlyWhatTheRouterLacks_data();
    void sendsOnlyWhatTheRouterLacks();
    void differenceRule_data();
    void differenceRule();
    void writeCommandTexts_data();
    void writeCommandTexts();
};

// Each row: what the router holds (its copy), the indices whose copy is
// unknown, the pending deletions and the table; the plan must send exactly
// the commands listed.
void TestApplyPlan::sendsOnlyWhatTheRouterLacks_data()
{
    QTest::addColumn<PolicyList>("router");
    QTest::addColumn<IndexList>("unknown");
    QTest::addColumn<IndexList>("deleted");
    QTest::addColumn<PolicyList>("table");
    // The full command list in order, always ending with the commit.
    QTest::addColumn<QStringList>("expected");
    // unchanged counts table policies skipped because the router holds an equal one. notSendable
    // counts policies refused because the router cannot take their fields.
    QTest::addColumn<int>("unchanged");
    QTest::addColumn<int>("notSendable");

    const PolicyRecord p1 = PolicyBuilder(1).Destination("10.0.0.0", "255.0.0.0").Record();
    const PolicyRecord p2 = PolicyBuilder(2).Protocol(8).Wan(2).Record();
    const PolicyRecord p4 = PolicyBuilder(4).Protocol(1).Ports(53, 53).Record();
    // Copies a record under a new index, so a row can model a table whose policies moved.
    const auto renumbered = [](PolicyRecord record, int32_t index) {
        record.index = index;
        return record;
    };
    const PolicyRecord p2OtherWan = PolicyBuilder(2).Protocol(8).Wan(3).Record();
    const PolicyRecord new9 = PolicyBuilder(9).Wan(3).Record();
    const QString write1 = "network policy -v 1 0 0.0.0.0 0.0.0.0 0 0 1 10.0.0.0 255.0.0.0";
    const QString write2 = "network policy -v 2 8 0.0.0.0 0.0.0.0 0 0 2 0.0.0.0 0.0.0.0";
    const QString write2Wan3 = "network policy -v 2 8 0.0.0.0 0.0.0.0 0 0 3 0.0.0.0 0.0.0.0";
    const QString write9 = "network policy -v 9 0 0.0.0.0 0.0.0.0 0 0 3 0.0.0.0 0.0.0.0";
    const QString commit = "network policy -commit";

    // Both policies are held and equal, so unchanged is 2 and only the commit is sent.
    QTest::newRow("held unchanged: the commit alone")
        << PolicyList{p1, p2} << IndexList{} << IndexList{} << PolicyList{p1, p2} << QStringList{commit} << 2 << 0;
    // Even an empty plan has the commit step, which the check of steps.back() relies on.
    QTest::newRow("empty router, empty table")
        << PolicyList{} << IndexList{} << IndexList{} << PolicyList{} << QStringList{commit} << 0 << 0;
    QTest::newRow("changed: written") << PolicyList{p1, p2} << IndexList{} << IndexList{} << PolicyList{p1, p2OtherWan}
                                      << QStringList{write2Wan3, commit} << 1 << 0;
    QTest::newRow("not held: written") << PolicyList{p1} << IndexList{} << IndexList{} << PolicyList{p1, new9}
                                       << QStringList{write9, commit} << 1 << 0;
    QTest::newRow("unknown: written") << PolicyList{p1} << IndexList{2} << IndexList{} << PolicyList{p1, p2}
                                      << QStringList{write2, commit} << 1 << 0;
    // The router holds 1, 2 and 4, and the table is empty. Pending deletion 4 goes first, then the
    // held indices 1 and 2 that left the table, ascending.
    QTest::newRow("deletion of a held index, pending order first, then the rest ascending")
        << PolicyList{p1, p2, p4} << IndexList{} << IndexList{4} << PolicyList{}
        << QStringList{"network policy -d 4", "network policy -d 1", "network policy -d 2", commit} << 0 << 0;
    // Index 6 is unknown and absent from the table, so it is deleted. p1 is held and equal, giving
    // unchanged 1.
    QTest::newRow("deletion of an unknown index") << PolicyList{p1} << IndexList{6} << IndexList{} << PolicyList{p1}
                                                  << QStringList{"network policy -d 6", commit} << 1 << 0;
    // Deletions go only to indices the router holds or may hold. 15, 16 and 1000000 were never
    // held, so only the commit is sent.
    QTest::newRow("pending deletions of indices never held send nothing")
        << PolicyList{p1} << IndexList{} << IndexList{15, 16, 1000000} << PolicyList{p1} << QStringList{commit} << 1
        << 0;
    // Index 2 is pending deletion but back in the table with WAN 3. It is written, and no -d is
    // sent for it.
    QTest::newRow("a deleted index written again: a write, no deletion")
        << PolicyList{p1, p2} << IndexList{} << IndexList{2} << PolicyList{p1, p2OtherWan}
        << QStringList{write2Wan3, commit} << 1 << 0;
    // Every index is pending deletion, yet the table equals the router's copy. All 3 count as
    // unchanged and nothing but the commit goes out.
    QTest::newRow("after Save or Load all of its own table: nothing sent")
        << PolicyList{p1, p2, p4} << IndexList{} << IndexList{1, 2, 4} << PolicyList{p1, p2, p4} << QStringList{commit}
        << 3 << 0;
    // Inserting one policy at 1 moves 1 and 2 up: every index in use is kept
    // and rewritten, none is deleted, and no index the router never had is.
    QTest::newRow("after Load-insert at 1")
        << PolicyList{p1, p2} << IndexList{} << IndexList{3, 15, 28}
        << PolicyList{renumbered(p2OtherWan, 1), renumbered(p1, 2), renumbered(p2, 3)}
        << QStringList{"network policy -v 1 8 0.0.0.0 0.0.0.0 0 0 3 0.0.0.0 0.0.0.0",
                       "network policy -v 2 0 0.0.0.0 0.0.0.0 0 0 1 10.0.0.0 255.0.0.0",
                       "network policy -v 3 8 0.0.0.0 0.0.0.0 0 0 2 0.0.0.0 0.0.0.0", commit}
        << 0 << 0;
    // The router already holds 1 and 2, so only the new policy 9 is written.
    QTest::newRow("after Quick Set: only the new policies")
        << PolicyList{p1, p2} << IndexList{} << IndexList{} << PolicyList{p1, p2, new9} << QStringList{write9, commit}
        << 2 << 0;
    // Fields the router cannot take are never sent; the index stays, so it
    // is not deleted either.
    QTest::newRow("not sendable: blank record, protocol 10, WAN 0, WAN 5")
        << PolicyList{p1} << IndexList{2} << IndexList{}
        << PolicyList{p1,
                      PolicyRecord{.index = 2},
                      PolicyBuilder(3).Protocol(10).Record(),
                      PolicyBuilder(4).Wan(0).Record(),
                      PolicyBuilder(5).Wan(5).Record(),
                      new9}
        << QStringList{write9, commit} << 1 << 4;
    // WAN 7 is held and equal, so the policy counts as unchanged, not as not sendable. Sendability
    // is judged only for what would be sent.
    QTest::newRow("held unchanged but not sendable as stored: left alone")
        << PolicyList{PolicyBuilder(3).Wan(7).Record()} << IndexList{} << IndexList{}
        << PolicyList{PolicyBuilder(3).Wan(7).Record()} << QStringList{commit} << 1 << 0;
    // The empty router lacks both policies, and writes follow the table's order.
    QTest::newRow("written in table order, not index order of the router")
        << PolicyList{} << IndexList{} << IndexList{} << PolicyList{p1, new9} << QStringList{write1, write9, commit}
        << 0 << 0;
}

void TestApplyPlan::sendsOnlyWhatTheRouterLacks()
{
    QFETCH(PolicyList, router);
    QFETCH(IndexList, unknown);
    QFETCH(IndexList, deleted);
    QFETCH(PolicyList, table);
    QFETCH(QStringList, expected);
    QFETCH(int, unchanged);
    QFETCH(int, notSendable);

    RouterConfig config{RouterConfig::NoDefaults{}};
    // The router's copy, the unknown indices, the table and the pending deletions are all taken
    // from the row before the plan is built.
    for (const PolicyRecord& record : router)
        config.routerCopy.SetHeld(record);
    for (const int32_t index : unknown)
        config.routerCopy.SetUnknown(index);
    for (const PolicyRecord& record : table)
        config.AppendPolicy(std::make_unique<PolicyRecord>(record));
    // Deletions are stored in the row's order, which the plan keeps for pending deletions.
    config.deletedIndices = deleted;

    const ApplyPlan plan = ApplyPlan::Build(config);

    QStringList commands;
    for (const ApplyPlan::Step& step : plan.steps)
        commands << QString::fromStdString(step.command);
    QCOMPARE(commands, expected);
    QCOMPARE(int(plan.unchanged), unchanged);
    QCOMPARE(int(plan.notSendable.size()), notSendable);
    // The plan always ends with the commit.
    QCOMPARE(plan.steps.back().kind, ApplyPlan::Commit);
    // tablePositions counts every table position, including policies that are not sendable. In the
    // not-sendable row that is 6.
    QCOMPARE(plan.tablePositions, table.size());
    // A write step names its policy, where the table holds it, and carries it.
    for (const ApplyPlan::Step& step : plan.steps) {
        if (step.kind != ApplyPlan::Write)
            continue;
        // step.position indexes usedIndices and policies alike, so a write must point at the table
        // slot of its own policy.
        QCOMPARE(config.usedIndices.at(step.position), step.index);
        QCOMPARE(step.policy.index, step.index);
        // The WAN is taken from the table's policy at that position. In the Load-insert row, this
        // shows that a renumbered policy carries the fields of the table's entry, not the
        // router's.
        QCOMPARE(step.policy.wan, config.policies.at(step.position)->wan);
    }
}

void TestApplyPlan::differenceRule_data()
{
    QTest::addColumn<PolicyRecord>("a");
    QTest::addColumn<PolicyRecord>("b");
    QTest::addColumn<bool>("differs");

    const auto tcp = [] { return PolicyBuilder(1).Source("192.168.1.0", "255.255.255.0").Ports(80, 80); };
    QTest::newRow("same") << tcp().Record() << tcp().Record() << false;
    QTest::newRow("host bits under the mask only")
        << tcp().Record() << tcp().Source("192.168.1.77", "255.255.255.0").Record() << false;
    QTest::newRow("destination host bits only") << tcp().Destination("10.0.0.0", "255.0.0.0").Record()
                                                << tcp().Destination("10.9.9.9", "255.0.0.0").Record() << false;
    QTest::newRow("network differs") << tcp().Record() << tcp().Source("192.168.2.0", "255.255.255.0").Record() << true;
    QTest::newRow("mask differs") << tcp().Record() << tcp().Source("192.168.1.0", "255.255.0.0").Record() << true;
    QTest::newRow("protocol differs") << tcp().Record() << tcp().Protocol(7).Record() << true;
    QTest::newRow("WAN differs") << tcp().Record() << tcp().Wan(2).Record() << true;
    QTest::newRow("TCP port differs") << tcp().Record() << tcp().Ports(80, 81).Record() << true;
    // Ports 81,80 against 80,80: only the first port differs, and that is enough.
    QTest::newRow("UDP port differs") << tcp().Protocol(1).Record() << tcp().Protocol(1).Ports(81, 80).Record() << true;
    QTest::newRow("TCP/UDP port differs")
        << tcp().Protocol(7).Record() << tcp().Protocol(7).Ports(1, 80).Record() << true;
    QTest::newRow("ALL ignores ports") << tcp().Protocol(8).Record() << tcp().Protocol(8).Ports(0, 65535).Record()
                                       << false;
    QTest::newRow("HTTP ignores ports") << tcp().Protocol(4).Record() << tcp().Protocol(4).Ports(1, 2).Record()
                                        << false;
    QTest::newRow("ICMP ignores ports") << tcp().Protocol(9).Record() << tcp().Protocol(9).Ports(5, 5).Record()
                                        << false;
    QTest::newRow("the same policy") << tcp().Record() << tcp().Record() << false;
}

void TestApplyPlan::differenceRule()
{
    QFETCH(PolicyRecord, a);
    QFETCH(PolicyRecord, b);
    QFETCH(bool, differs);
    QCOMPARE(PolicyDifference::Differs(a, b), differs);
    // Checked both ways, so Differs must give the same answer for either order.
    QCOMPARE(PolicyDifference::Differs(b, a), differs);
}

void TestApplyPlan::writeCommandTexts_data()
{
    QTest::addColumn<PolicyRecord>("record");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typical policy") << PolicyBuilder(7)
                                           .Source("192.168.1.0", "255.255.255.0")
                                           .Ports(1, 65535)
                                           .Wan(2)
                                           .Destination("10.0.0.0", "255.0.0.0")
                                           .Record()
                                    << "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0";
    // The highest int32 index is written in full. The ports print as 0 0 because the builder
    // leaves them unset.
    QTest::newRow("top index, ICMP, host addresses")
        << PolicyBuilder(2147483647)
               .Protocol(9)
               .Source("255.255.255.255", "255.255.255.255")
               .Wan(4)
               .Destination("1.2.3.4", "255.255.255.255")
               .Record()
        << "network policy -v 2147483647 9 255.255.255.255 255.255.255.255 0 0 4 1.2.3.4 255.255.255.255";
    // What the model holds is written as it is; the router judges it.
    QTest::newRow("out-of-range values as stored")
        << PolicyBuilder(3).Protocol(-1).Wan(65535).Ports(65535, 0).Record()
        << "network policy -v 3 -1 0.0.0.0 0.0.0.0 65535 0 65535 0.0.0.0 0.0.0.0";
}

void TestApplyPlan::writeCommandTexts()
{
    QFETCH(PolicyRecord, record);
    QFETCH(QString, expected);
    // WritePolicy returns a std::string, converted here for the comparison.
    QCOMPARE(QString::fromStdString(RouterCommands::WritePolicy(record)), expected);
}

// No QCoreApplication is created: the plan and command texts need none.
QTEST_APPLESS_MAIN(TestApplyPlan)
#include "tst_applyplan.moc"
