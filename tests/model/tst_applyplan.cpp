// The apply plan: which commands an apply types, in which order, and their
// exact texts.

#include "ModelFixtures.h"

#include "model/ApplyPlan.h"
#include "model/RouterConfig.h"

#include <QTest>

#include <vector>

using namespace ModelFixtures;

Q_DECLARE_METATYPE(PolicyRecord)
Q_DECLARE_METATYPE(std::vector<PolicyRecord>)

class TestApplyPlan : public QObject
{
    Q_OBJECT

private slots:
    void commandsInApplyOrder_data();
    void commandsInApplyOrder();
    void writeCommandTexts_data();
    void writeCommandTexts();
};

void TestApplyPlan::commandsInApplyOrder_data()
{
    QTest::addColumn<std::vector<int32_t>>("deleted");
    QTest::addColumn<std::vector<PolicyRecord>>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("deletions");
    QTest::addColumn<int>("writes");

    const PolicyRecord unchanged1 = PolicyBuilder(1).Record();
    const PolicyRecord changed2 = PolicyBuilder(2).Changed().Record();
    const PolicyRecord unchanged4 = PolicyBuilder(4).Record();
    const PolicyRecord changed9 = PolicyBuilder(9).Wan(3).Changed().Record();
    const QString write2 = "network policy -v 2 0 0.0.0.0 0.0.0.0 0 0 1 0.0.0.0 0.0.0.0";
    const QString write9 = "network policy -v 9 0 0.0.0.0 0.0.0.0 0 0 3 0.0.0.0 0.0.0.0";
    const QString commit = "network policy -commit";

    QTest::newRow("nothing pending: the commit alone")
        << std::vector<int32_t>{} << std::vector<PolicyRecord>{unchanged1, unchanged4} << QStringList{commit} << 0
        << 0;
    QTest::newRow("empty table") << std::vector<int32_t>{} << std::vector<PolicyRecord>{} << QStringList{commit} << 0
                                 << 0;
    QTest::newRow("deletions in the order they were made, not sorted")
        << std::vector<int32_t>{9, 3, 12} << std::vector<PolicyRecord>{unchanged1}
        << QStringList{"network policy -d 9", "network policy -d 3", "network policy -d 12", commit} << 3 << 0;
    QTest::newRow("changed policies in table order, unchanged ones skipped")
        << std::vector<int32_t>{} << std::vector<PolicyRecord>{unchanged1, changed2, unchanged4, changed9}
        << QStringList{write2, write9, commit} << 0 << 2;
    QTest::newRow("a deleted index written again: deletion first")
        << std::vector<int32_t>{2, 5} << std::vector<PolicyRecord>{changed2}
        << QStringList{"network policy -d 2", "network policy -d 5", write2, commit} << 2 << 1;
    QTest::newRow("every deletion before the first write")
        << std::vector<int32_t>{7} << std::vector<PolicyRecord>{changed2, changed9}
        << QStringList{"network policy -d 7", write2, write9, commit} << 1 << 2;
}

void TestApplyPlan::commandsInApplyOrder()
{
    QFETCH(std::vector<int32_t>, deleted);
    QFETCH(std::vector<PolicyRecord>, table);
    QFETCH(QStringList, expected);
    QFETCH(int, deletions);
    QFETCH(int, writes);

    RouterConfig config{RouterConfig::NoDefaults{}};
    for (const PolicyRecord& record : table)
        config.AppendPolicy(std::make_unique<PolicyRecord>(record));
    config.deletedIndices = deleted;

    const ApplyPlan plan = ApplyPlan::Build(config);

    QStringList commands;
    for (const ApplyPlan::Step& step : plan.steps)
        commands << QString::fromStdString(step.command);
    QCOMPARE(commands, expected);
    QCOMPARE(int(plan.Count(ApplyPlan::Delete)), deletions);
    QCOMPARE(int(plan.Count(ApplyPlan::Write)), writes);
    QCOMPARE(int(plan.Count(ApplyPlan::Commit)), 1);
    QCOMPARE(plan.steps.back().kind, ApplyPlan::Commit);
    QCOMPARE(plan.tablePositions, table.size());
    // A write step names its policy, where the table holds it, and carries it.
    for (const ApplyPlan::Step& step : plan.steps) {
        if (step.kind != ApplyPlan::Write)
            continue;
        QCOMPARE(config.usedIndices.at(step.position), step.index);
        QCOMPARE(step.policy.index, step.index);
        QCOMPARE(step.policy.wan, config.policies.at(step.position)->wan);
    }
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
    QCOMPARE(QString::fromStdString(ApplyPlan::WriteCommand(record)), expected);
}

QTEST_APPLESS_MAIN(TestApplyPlan)
#include "tst_applyplan.moc"
