/*
 * Checks PolicyRecord's display and comparison helpers and the bookkeeping RouterConfig keeps
 * around its policy table: `policies` and `usedIndices` kept in step and in order, `lastIndex` as
 * the highest index, and `deletedIndices` as an ordered list without duplicates. Tables are built
 * with fixture helpers whose arguments are, by their use here, index, protocol, destination
 * address, mask and interface. The last test sorts every mutating call into one of two counters:
 * the table version, which changes for edits to the table and lists, and the router copy's
 * version, which changes for edits to `routerCopy`. Each call must move exactly one of these
 * counters.
 */
#include "ModelFixtures.h"

#include "model/IndexedPolicyFile.h"
#include "model/PolicyCsv.h"
#include "model/PolicyListParser.h"
#include "model/PolicyRecord.h"
#include "model/PolicyDifference.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace ModelFixtures;

class TestRouterConfig : public QObject
{
    Q_OBJECT

private slots:
    void resetRecordShowsUnset();
    void portTexts_data();
    void portTexts();
    void samePolicyTargetIgnoresSourceAndWan();
    void copyFromCopiesEveryField();
    void deletedListHoldsEachIndexOnce();
    void clearTableMovesEveryIndexToDeleted();
    void removePolicy_data();
    void removePolicy();
    void insertPolicy_data();
    void insertPolicy();
    void recreatedPolicyLeavesDeleted();
    void everyChangeTakesANewVersion_data();
    void everyChangeTakesANewVersion();
};

// After `Reset`, a record reads as unset everywhere: index -1, an unknown protocol name, a zero
// destination, empty port texts and interface 65535. It also no longer counts as sendable.
void TestRouterConfig::resetRecordShowsUnset()
{
    PolicyRecord record = *MakePolicy(4, 3);
    record.Reset();
    QVERIFY(!PolicyDifference::Sendable(record));
    QCOMPARE(record.index, -1);
    QCOMPARE(PolicyRecord::ProtocolName(record.protocol), "Unknown");
    QCOMPARE(TextConvert::AddrToDotted(record.dstAddr), std::string("0.0.0.0"));
    QCOMPARE(record.StartPortText(), std::string());
    QCOMPARE(record.EndPortText(), std::string());
    QCOMPARE(int(record.wan), 65535);
}

// Protocol codes 0 to 9 each have a name. Service protocols show their fixed port whatever the
// record holds; ALL shows 0 to 65535; ICMP shows its name in place of ports. Codes outside 0 to 9,
// negative ones included, give "Unknown" and empty texts.
void TestRouterConfig::portTexts_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    // The record holds ports 1000-2000 in every row.
    QTest::newRow("TCP shows own ports") << 0 << "TCP"
                                         << "1000"
                                         << "2000";
    QTest::newRow("UDP shows own ports") << 1 << "UDP"
                                         << "1000"
                                         << "2000";
    QTest::newRow("FTP is fixed") << 2 << "FTP"
                                  << "21"
                                  << "21";
    QTest::newRow("TFTP is fixed") << 3 << "TFTP"
                                   << "69"
                                   << "69";
    QTest::newRow("HTTP is fixed") << 4 << "HTTP"
                                   << "80"
                                   << "80";
    QTest::newRow("SMTP is fixed") << 5 << "SMTP"
                                   << "25"
                                   << "25";
    QTest::newRow("POP3 is fixed") << 6 << "POP3"
                                   << "110"
                                   << "110";
    QTest::newRow("TCP/UDP shows own ports") << 7 << "TCP/UDP"
                                             << "1000"
                                             << "2000";
    QTest::newRow("ALL is the full range") << 8 << "ALL"
                                           << "0"
                                           << "65535";
    QTest::newRow("ICMP has no ports") << 9 << "ICMP"
                                       << "ICMP"
                                       << "ICMP";
    QTest::newRow("code 10 is unknown") << 10 << "Unknown"
                                        << ""
                                        << "";
    QTest::newRow("negative code is unknown") << -7 << "Unknown"
                                              << ""
                                              << "";
}

void TestRouterConfig::portTexts()
{
    QFETCH(int, protocol);
    QFETCH(QString, name);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // Only the protocol changes between rows. The 1000/2000 ports show which codes use the
    // record's own ports and which replace them.
    PolicyRecord record;
    record.protocol = protocol;
    record.portStart = 1000;
    record.portEnd = 2000;
    QCOMPARE(QString(PolicyRecord::ProtocolName(protocol)), name);
    QCOMPARE(QString::fromStdString(record.StartPortText()), start);
    QCOMPARE(QString::fromStdString(record.EndPortText()), end);
}

// Policies 1 and 9 differ in index, source address, source mask and interface, yet still match. A
// match therefore depends only on fields such as protocol, destination mask and ports, each of
// which is tested on its own below.
void TestRouterConfig::samePolicyTargetIgnoresSourceAndWan()
{
    PolicyRecord a = *MakePolicy(1, 8, "10.0.0.0", "255.0.0.0", 1);
    PolicyRecord b = *MakePolicy(9, 8, "10.0.0.0", "255.0.0.0", 3);
    b.srcAddr = TextConvert::DottedToAddr("192.168.1.0");
    b.srcMask = TextConvert::DottedToAddr("255.255.255.0");
    QCOMPARE(a.SamePolicyTarget(b), 1);

    // Each compared field on its own breaks the match.
    PolicyRecord c = b;
    c.protocol = 0;
    QCOMPARE(a.SamePolicyTarget(c), 0);
    c = b;
    c.dstMask = TextConvert::DottedToAddr("255.255.0.0");
    QCOMPARE(a.SamePolicyTarget(c), 0);
    c = b;
    c.portEnd = 1;
    QCOMPARE(a.SamePolicyTarget(c), 0);
}

// The table record starts with protocol 0 against a held copy with protocol 9, so it is pending.
// `CopyFrom` through the reference into the table makes it equal to the held copy, which clears
// pending, and keeps the index 5.
void TestRouterConfig::copyFromCopiesEveryField()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    PolicyRecord source = *MakePolicy(5, 9, "1.2.3.4", "255.255.255.255", 4);
    config.routerCopy.SetHeld(source);
    config.AppendPolicy(MakePolicy(5, 0));
    PolicyRecord& target = *config.PolicyAt(5);
    QVERIFY(Pending(config, 5));
    target.CopyFrom(source);
    QVERIFY(!Pending(config, 5));
    QCOMPARE(target.index, 5);
    QCOMPARE(target.protocol, 9);
    QCOMPARE(int(target.wan), 4);
}

// A repeat `AddDeleted` is ignored and first-insert order is kept. Removing an absent index
// changes nothing, and removing one keeps the order of the rest.
void TestRouterConfig::deletedListHoldsEachIndexOnce()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AddDeleted(4);
    config.AddDeleted(2);
    config.AddDeleted(4);
    QCOMPARE(config.deletedIndices, Indices({4, 2}));
    config.RemoveDeleted(9);
    QCOMPARE(config.deletedIndices, Indices({4, 2}));
    config.AddDeleted(7);
    config.RemoveDeleted(2);
    QCOMPARE(config.deletedIndices, Indices({4, 7}));
}

// Table indices are appended after those already deleted, in table order, skipping 2 since it is
// already present: 9, 2, then 1 and 5. Both lists empty out and `lastIndex` becomes 0.
void TestRouterConfig::clearTableMovesEveryIndexToDeleted()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillTable(config, {1, 2, 5});
    config.AddDeleted(9);
    config.AddDeleted(2);
    config.ClearTable();
    QVERIFY(config.policies.empty());
    QVERIFY(config.usedIndices.empty());
    QCOMPARE(config.lastIndex, 0);
    QCOMPARE(config.deletedIndices, Indices({9, 2, 1, 5}));
}

// Removing the highest index lowers `lastIndex` to the new highest (7 to 4), and removing the last
// policy gives 0. An absent index, including one above `lastIndex`, changes nothing and is not
// added to the deleted list.
void TestRouterConfig::removePolicy_data()
{
    QTest::addColumn<std::vector<int32_t>>("table");
    QTest::addColumn<int>("removed");
    QTest::addColumn<std::vector<int32_t>>("remaining");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<std::vector<int32_t>>("deleted");

    QTest::newRow("highest") << Indices({2, 4, 7}) << 7 << Indices({2, 4}) << 4 << Indices({7});
    QTest::newRow("middle") << Indices({2, 4, 7}) << 4 << Indices({2, 7}) << 7 << Indices({4});
    QTest::newRow("only one") << Indices({3}) << 3 << Indices({}) << 0 << Indices({3});
    QTest::newRow("absent") << Indices({2, 4, 7}) << 5 << Indices({2, 4, 7}) << 7 << Indices({});
    QTest::newRow("above last") << Indices({2, 4, 7}) << 8 << Indices({2, 4, 7}) << 7 << Indices({});
}

void TestRouterConfig::removePolicy()
{
    QFETCH(std::vector<int32_t>, table);
    QFETCH(int, removed);
    QFETCH(std::vector<int32_t>, remaining);
    QFETCH(int, lastIndex);
    QFETCH(std::vector<int32_t>, deleted);

    RouterConfig config{RouterConfig::NoDefaults{}};
    for (int32_t index : table)
        config.AppendPolicy(MakePolicy(index));
    // Set by hand to the highest appended index, the value the rows expect when nothing is
    // removed.
    config.lastIndex = table.back();
    config.RemovePolicy(removed);
    QCOMPARE(config.usedIndices, remaining);
    QCOMPARE(config.policies.size(), remaining.size());
    // `policies` must follow `usedIndices` entry for entry, so a removal has to drop from both at
    // the same position.
    for (size_t i = 0; i < remaining.size(); ++i)
        QCOMPARE(config.policies[i]->index, remaining[i]);
    QCOMPARE(config.lastIndex, lastIndex);
    QCOMPARE(config.deletedIndices, deleted);
}

// Insertion keeps indices in ascending order wherever the new one falls. `lastIndex` rises only
// when the new index is above it (9 after 5), and an empty table takes the inserted index.
void TestRouterConfig::insertPolicy_data()
{
    QTest::addColumn<std::vector<int32_t>>("table");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<std::vector<int32_t>>("result");
    QTest::addColumn<int>("lastIndex");

    QTest::newRow("between") << Indices({1, 2, 5}) << 3 << Indices({1, 2, 3, 5}) << 5;
    QTest::newRow("in front") << Indices({4, 5}) << 1 << Indices({1, 4, 5}) << 5;
    QTest::newRow("after the end") << Indices({1, 2, 5}) << 9 << Indices({1, 2, 5, 9}) << 9;
    QTest::newRow("empty table") << Indices({}) << 6 << Indices({6}) << 6;
}

void TestRouterConfig::insertPolicy()
{
    QFETCH(std::vector<int32_t>, table);
    QFETCH(int, inserted);
    QFETCH(std::vector<int32_t>, result);
    QFETCH(int, lastIndex);

    RouterConfig config{RouterConfig::NoDefaults{}};
    for (int32_t index : table)
        config.AppendPolicy(MakePolicy(index));
    config.lastIndex = table.empty() ? 0 : table.back();
    auto record = MakePolicy(inserted);
    // Kept before the move, so the check can tell that the table holds this very object rather
    // than a copy.
    PolicyRecord* address = record.get();
    config.InsertPolicy(std::move(record));
    QCOMPARE(config.usedIndices, result);
    QCOMPARE(config.PolicyAt(inserted), address);
    QCOMPARE(config.lastIndex, lastIndex);
}

// Inserting an index that was deleted takes it out of the deleted list, so a recreated policy is
// not also reported as deleted.
void TestRouterConfig::recreatedPolicyLeavesDeleted()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillTable(config, {1, 2, 3});
    config.RemovePolicy(2);
    QCOMPARE(config.deletedIndices, Indices({2}));
    config.InsertPolicy(MakePolicy(2));
    QVERIFY(config.deletedIndices.empty());
    QCOMPARE(config.usedIndices, Indices({1, 2, 3}));
}

// The `table` flag says which counter the row must move; the other must stay equal.
void TestRouterConfig::everyChangeTakesANewVersion_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("table"); // else the router's copy
    for (const char* change : {"insert", "remove", "clear", "append", "add deleted", "remove deleted",
                               "load file with renumbering", "quick set in place", "used list", "snapshot"})
        QTest::newRow(change) << change << true;
    for (const char* change : {"held", "unknown", "not held", "list known", "settle", "forget"})
        QTest::newRow(change) << change << false;
}

// Readers that keep a summary of the table (the main window) rebuild it when
// a version moved, so every change, also those made to the members or a
// record directly, must take a new one; the other version stays.
void TestRouterConfig::everyChangeTakesANewVersion()
{
    QFETCH(QString, change);
    QFETCH(bool, table);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    // A one-row policy file for the "load file with renumbering" row, written in a temporary
    // directory that is removed with `dir`.
    QVERIFY(WriteFile(csv, "8,0.0.0.0,0.0.0.0,0,0,1,20.0.0.0,255.0.0.0\r\n"));

    RouterConfig config(RouterConfig::NoDefaults{});
    FillTable(config, {1, 2, 3});
    // A default entry with the same protocol and destination as policy 4. The quick-set row relies
    // on this to change policy 4 in place.
    config.defaultEntries.push_back(MakePolicy(-1, 8, "30.0.0.0", "255.0.0.0"));
    config.InsertPolicy(MakePolicy(4, 8, "30.0.0.0", "255.0.0.0", 3));
    // Index 7 is marked unknown so the "not held" row acts on an index the copy already tracks.
    config.routerCopy.SetUnknown(7);
    const uint64_t tableBefore = config.TableVersion();
    const uint64_t copyBefore = config.routerCopy.Version();

    if (change == "insert")
        config.InsertPolicy(MakePolicy(9));
    else if (change == "remove")
        config.RemovePolicy(2);
    else if (change == "clear")
        config.ClearTable();
    else if (change == "append")
        config.AppendPolicy(MakePolicy(10));
    else if (change == "add deleted")
        config.AddDeleted(12);
    else if (change == "remove deleted")
        config.RemoveDeleted(12);
    else if (change == "load file with renumbering")
        QCOMPARE(PolicyCsv::LoadPolicyFile(config, csv.toStdString(), "2"), PolicyCsv::Loaded);
    else if (change == "quick set in place") // policy 4 only changes its WAN
        QCOMPARE(QuickSetDefaults::QuickSet(config, 2, 2), 1);
    else if (change == "used list")
        QCOMPARE(PolicyListParser::ParseUsedIndices(config, "Used Index: 5,6\r\n"), 1);
    else if (change == "snapshot")
        IndexedPolicyFile::LoadInto(config, {*MakePolicy(1)});
    else if (change == "held")
        config.routerCopy.SetHeld(*MakePolicy(1));
    else if (change == "unknown")
        config.routerCopy.SetUnknown(2);
    else if (change == "not held")
        config.routerCopy.SetNotHeld(7);
    else if (change == "list known")
        config.routerCopy.SetListKnown(true);
    else if (change == "settle")
        config.routerCopy.SettleUnknownAbsent({1});
    else if (change == "forget")
        config.routerCopy.Clear();

    // Compared as changed or unchanged only, so any increase counts, whatever its size.
    QCOMPARE(config.TableVersion() != tableBefore, table);
    QCOMPARE(config.routerCopy.Version() != copyBefore, !table);
}

QTEST_APPLESS_MAIN(TestRouterConfig)
#include "tst_routerconfig.moc"
