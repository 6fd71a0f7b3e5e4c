// The policy filter: which policies a typed text finds, in table order.

#include "ModelFixtures.h"

#include "model/PolicyFilter.h"

#include <QList>
#include <QTest>

// Each row shows where a match comes from: the index, the WAN text, the protocol name, the shown
// ports, the mask text, or an address that lies inside a network.
class TestPolicyFilter : public QObject
{
    Q_OBJECT

private slots:
    void findsPoliciesByWhatTheListShows_data();
    void findsPoliciesByWhatTheListShows();
};

namespace {

// One policy of each kind the list shows differently.
std::vector<std::unique_ptr<PolicyRecord>> SampleTable()
{
    // Policies are held by unique_ptr, and the filter reports positions in this vector, not
    // indices.
    std::vector<std::unique_ptr<PolicyRecord>> table;
    // Protocol 0 is the only policy the "tcp" row finds. Ports 8080-8090 let "80" find it.
    table.push_back(PolicyBuilder(1)
                        .Protocol(0)
                        .Source("192.168.1.0", "255.255.255.0")
                        .Destination("61.128.0.0", "255.192.0.0")
                        .Ports(8080, 8090)
                        .Wan(2)
                        .Build());
    // ALL shows the ports 0 and 65535 whatever the record holds.
    table.push_back(PolicyBuilder(2)
                        .Protocol(8)
                        .Source("192.168.1.0", "255.255.255.0")
                        .Destination("202.96.0.0", "255.255.0.0")
                        .Ports(100, 200)
                        .Wan(1)
                        .Build());
    table.push_back(PolicyBuilder(3).Protocol(9).Destination("10.1.2.3", "255.255.255.255").Wan(3).Build());
    table.push_back(PolicyBuilder(4).Protocol(1).Source("172.16.5.0", "255.255.255.0").Ports(53, 53).Wan(4).Build());
    // Without a Ports call, "80" still finds this policy through the fixed port that protocol 4
    // shows. Without a Wan call, "WAN" still finds it.
    table.push_back(PolicyBuilder(12).Protocol(4).Destination("8.8.8.0", "255.255.255.0").Build());
    // Protocol -1 shows as unknown. WAN 65535 is the unset WAN that the "65535" row finds.
    table.push_back(PolicyBuilder(25).Protocol(-1).Destination("1.2.3.4", "255.255.255.255").Wan(65535).Build());
    return table;
}

} // namespace

void TestPolicyFilter::findsPoliciesByWhatTheListShows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("found");

    // These are all the indices in table order, the result for texts that filter nothing.
    const QList<int> all{1, 2, 3, 4, 12, 25};
    QTest::newRow("empty finds every policy") << "" << all;
    QTest::newRow("blanks only find every policy") << " \t " << all;
    // "12" finds policy 12 by its index and policy 1 through the "128" in its destination
    // 61.128.0.0.
    QTest::newRow("index, and an address holding its digits") << "12" << QList<int>{1, 12};
    QTest::newRow("WAN text, any case") << "wan 2" << QList<int>{1};
    QTest::newRow("WAN text of every policy") << "WAN" << all;
    // Policy 2 has protocol 8, which shows ports 0-65535 whatever it stores. Policy 25 has WAN
    // 65535.
    QTest::newRow("an unset WAN and the port of ALL") << "65535" << QList<int>{2, 25};
    QTest::newRow("protocol name, not its code") << "tcp" << QList<int>{1};
    QTest::newRow("ICMP in protocol and ports") << "Icmp" << QList<int>{3};
    QTest::newRow("unknown protocol") << "unknown" << QList<int>{25};
    QTest::newRow("ports as shown, fixed or stored") << "80" << QList<int>{1, 12};
    // Policy 2 stores 100-200, but ALL shows 0-65535, so 200 appears in no cell.
    QTest::newRow("stored ports that ALL hides are not shown") << "200" << QList<int>{};
    QTest::newRow("part of a mask") << "255.192" << QList<int>{1};
    QTest::newRow("address in a destination network") << "61.128.5.1" << QList<int>{1};
    QTest::newRow("address in a source network") << "172.16.5.77" << QList<int>{4};
    QTest::newRow("address with blanks around it") << "  8.8.8.8 " << QList<int>{12};
    QTest::newRow("host network holds only itself") << "10.1.2.4" << QList<int>{};
    // Networks of mask 0 hold every address; they match only by their text.
    QTest::newRow("an open network is found by its text only") << "0.0.0.0" << QList<int>{3, 4, 12, 25};
    QTest::newRow("an open network does not hold an address") << "9.9.9.9" << QList<int>{};
    QTest::newRow("text no list cell shows") << QString::fromUtf8("\xe4\xb8\xad") << QList<int>{};
}

void TestPolicyFilter::findsPoliciesByWhatTheListShows()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, found);

    const auto table = SampleTable();
    QList<int> indices;
    // The text reaches the filter as UTF-8 through toStdString. The positions are mapped back to
    // index values to compare them.
    for (const size_t pos : PolicyFilter(text.toStdString()).MatchingPositions(table))
        indices << table[pos]->index;
    QCOMPARE(indices, found);
}

QTEST_APPLESS_MAIN(TestPolicyFilter)
#include "tst_policyfilter.moc"
