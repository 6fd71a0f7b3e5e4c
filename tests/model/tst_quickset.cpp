/*
 * Tests the Quick Set path. A defaults file of group and network lines is loaded into
 * RouterConfig::defaultEntries. PrepareDefaults then matches those entries to table policies, and
 * QuickSet writes the chosen WANs into matched policies or appends new ones. RemoveUnlisted drops
 * provider-shaped policies whose network the file no longer lists. QuickSetFixture writes the
 * defaults text to a temporary folder, loads it and sets the router LAN, so the tests run
 * PrepareDefaults and then QuickSet on it, with SetHeld marking a router copy wherever pending
 * state is checked.
 */
#include "ModelFixtures.h"

#include "jobs/DefaultsLocation.h"
#include "model/CidrPrefix.h"
#include "model/PolicyCsv.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace ModelFixtures;

namespace {

// Short form used to compare stored addresses as dotted text.
std::string Dotted(uint32_t addr)
{
    return TextConvert::AddrToDotted(addr);
}

// A model with the router's LAN 192.168.1.1/24 and the given defaults text.
struct QuickSetFixture
{
    explicit QuickSetFixture(const QByteArray& defaults)
    {
        // The defaults file lives in the fixture's temporary folder and is removed with it.
        const QString path = dir.filePath("defaults.csv");
        WriteFile(path, defaults);
        // opened keeps the return value: 1 for a file that opened, 0 for one that could not be
        // read.
        opened = QuickSetDefaults::LoadDefaults(config, path.toStdString());
        config.routerInfo.ipAddress = "192.168.1.1";
        config.routerInfo.subnetAddress = "255.255.255.0";
    }
    // A table policy that matches a default entry's target.
    void AddMatching(int32_t index, const char* dst, const char* mask, uint16_t wan, bool lanSource)
    {
        // Protocol 8, the protocol that loaded default entries carry. No ports are set, as
        // MakePolicy leaves them.
        auto record = MakePolicy(index, 8, dst, mask, wan);
        // Without the LAN source, a policy with the right WAN still differs from what Quick Set
        // writes, which the "other source" rows use.
        if (lanSource) {
            record->srcAddr = TextConvert::DottedToAddr("192.168.1.0");
            record->srcMask = TextConvert::DottedToAddr("255.255.255.0");
        }
        config.AppendPolicy(std::move(record));
        // lastIndex is kept in step with the table, as a loaded table would leave it.
        config.lastIndex = index;
    }

    QTemporaryDir dir;
    RouterConfig config{RouterConfig::NoDefaults{}};
    // Stays 0 until the constructor stores the load result.
    int opened = 0;
};

} // namespace

class TestQuickSet : public QObject
{
    Q_OBJECT

private slots:
    void loadDefaultsLines_data();
    void loadDefaultsLines();
    void loadDefaultsMissingFile();
    void cidrPrefix_data();
    void cidrPrefix();
    void loadDefaultsCountsSkippedAndCatchAllLines();
    void defaultsAreReadOnlyWhenAsked();
    void defaultsFileLocation_data();
    void defaultsFileLocation();
    void prepareSetsSourceAndFindsWans();
    void prepareProgressFollowsTheComparisonWalk();
    void quickSetUpdatesMatchingPolicies_data();
    void quickSetUpdatesMatchingPolicies();
    void quickSetAppendsUnmatched();
    void quickSetDuplicateLines();
    void quickSetSearchesOnlyFormerPolicies();
    void quickSetRefusesIndexOverflow();
    void quickSetNumbersAfterHighestIndexInTable();
    void quickSetOverAMarkedLine_data();
    void quickSetOverAMarkedLine();
    void removeUnlisted_data();
    void removeUnlisted();
};

// Columns: one defaults line, the group expected as the entry's WAN (-1 when the line must be
// skipped), and the destination and mask expected in dotted form.
void TestQuickSet::loadDefaultsLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("dst");
    QTest::addColumn<QString>("mask");

    QTest::newRow("plain") << QByteArray("1,10.0.0.0,255.0.0.0") << 1 << "10.0.0.0"
                           << "255.0.0.0";
    QTest::newRow("blanks around the line") << QByteArray(" \t2,58.0.0.0,255.0.0.0 \r") << 2 << "58.0.0.0"
                                            << "255.0.0.0";
    // Group -1: the line is skipped and counted, as an address that is not
    // four numbers 0-255 would otherwise become another network.
    QTest::newRow("header line") << QByteArray("group,address,mask") << -1 << ""
                                 << "";
    QTest::newRow("no comma") << QByteArray("1.2.3.4") << -1 << ""
                              << "";
    QTest::newRow("short address form") << QByteArray("1,1.2.3,255.255.0.0") << -1 << ""
                                        << "";
    QTest::newRow("octal-looking part") << QByteArray("1,010.0.0.0,255.0.0.0") << -1 << ""
                                        << "";
    QTest::newRow("hex mask") << QByteArray("2,10.0.0.0,0xff000000") << -1 << ""
                              << "";
    QTest::newRow("part above 255") << QByteArray("2,10.0.0.256,255.0.0.0") << -1 << ""
                                    << "";
    QTest::newRow("empty mask") << QByteArray("2,10.0.0.0,") << -1 << ""
                                << "";
    QTest::newRow("blank inside a field") << QByteArray("2, 10.0.0.0,255.0.0.0") << -1 << ""
                                          << "";
    // The address/length form turns the length into a mask: /24 gives 255.255.255.0.
    QTest::newRow("network with its length") << QByteArray("2,1.0.1.0/24") << 2 << "1.0.1.0"
                                             << "255.255.255.0";
    QTest::newRow("network, blanks around it") << QByteArray("1, 10.0.0.0/8\t") << 1 << "10.0.0.0"
                                               << "255.0.0.0";
    QTest::newRow("single host") << QByteArray("1,1.2.3.4/32") << 1 << "1.2.3.4"
                                 << "255.255.255.255";
    // /0 gives a zero mask, and such an entry is kept rather than skipped.
    QTest::newRow("every destination") << QByteArray("2,0.0.0.0/0") << 2 << "0.0.0.0"
                                       << "0.0.0.0";
    QTest::newRow("three fields with a length") << QByteArray("1,1.0.1.0/24,255.255.255.0") << -1 << ""
                                                << "";
    QTest::newRow("extra comma in mask") << QByteArray("1,1.0.0.0,255.0.0.0,x") << -1 << ""
                                         << "";
    // A 1 MiB address field is skipped like any other malformed one.
    QTest::newRow("1 MB address") << "2," + QByteArray(1 << 20, '1') + ",255.0.0.0" << -1 << ""
                                  << "";
    // The 23 bytes hold a NUL after the mask, and the line ends there, so ",x" never becomes a
    // fourth field.
    QTest::newRow("NUL ends the line") << QByteArray("1,1.0.0.0,255.0.0.0\0,x", 23) << 1 << "1.0.0.0"
                                       << "255.0.0.0";
}

void TestQuickSet::loadDefaultsLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, group);
    QFETCH(QString, dst);
    QFETCH(QString, mask);

    // The line is framed by blank lines, which give no entries.
    QuickSetFixture f("\n   \n" + line + "\n\r\n");
    // The file opens whether or not its one line is kept.
    QCOMPARE(f.opened, 1);
    if (group < 0) {
        QVERIFY(f.config.defaultEntries.empty());
        QCOMPARE(f.config.skippedDefaultLines, 1);
        // The test line is the third line, after two blank ones, so the skipped line is numbered
        // 3. Blank lines are neither entries nor skipped.
        QCOMPARE(f.config.firstSkippedDefaultLines, std::vector<int32_t>{3});
        return;
    }
    QCOMPARE(f.config.defaultEntries.size(), size_t{1});
    const PolicyRecord& entry = *f.config.defaultEntries.front();
    QCOMPARE(int(entry.wan), group);
    QCOMPARE(entry.protocol, 8);
    QCOMPARE(QString::fromStdString(Dotted(entry.dstAddr)), dst);
    QCOMPARE(QString::fromStdString(Dotted(entry.dstMask)), mask);
    // Entries are not table policies: their index is -1 and the apply plan has nothing to write
    // for them.
    QCOMPARE(entry.index, -1);
    QCOMPARE(ApplyPlan::Build(f.config).Count(ApplyPlan::Write), size_t{0});
    // Both ports must be zero, and summing them as ints fails if either one is not.
    QCOMPARE(int(entry.portStart) + int(entry.portEnd), 0);
}

void TestQuickSet::loadDefaultsMissingFile()
{
    QuickSetFixture f("1,10.0.0.0,255.0.0.0"); // last line without a line end
    QCOMPARE(f.config.defaultEntries.size(), size_t{1});
    LineReader::Status status = LineReader::Status::Read;
    // A failed load returns 0, empties the entries read earlier, and reports CannotOpen through
    // the optional status pointer.
    QCOMPARE(QuickSetDefaults::LoadDefaults(f.config, f.dir.filePath("absent.csv").toStdString(), &status), 0);
    QVERIFY(f.config.defaultEntries.empty());
    QCOMPARE(status, LineReader::Status::CannotOpen);
    // A missing file does not set the too-large flag, which only the size limit sets.
    QVERIFY(!f.config.defaultsTooLarge);
#ifdef Q_OS_UNIX
    // A file without end stops at the size limit, told apart from a missing one.
    QCOMPARE(QuickSetDefaults::LoadDefaults(f.config, "/dev/zero", &status), 0);
    QCOMPARE(status, LineReader::Status::TooLarge);
    QVERIFY(f.config.defaultsTooLarge);
    QVERIFY(f.config.defaultEntries.empty());
#endif

    // With no entries, Quick Set only records the choice.
    FillTable(f.config, {1});
    QCOMPARE(QuickSetDefaults::QuickSet(f.config, 3, 4), 1);
    QCOMPARE(f.config.cncWan, 3);
    QCOMPARE(f.config.otherWan, 4);
    QCOMPARE(f.config.matchedDefaults, 0);
    // Nothing is appended: the table keeps its single policy.
    QCOMPARE(f.config.policies.size(), size_t{1});
}

void TestQuickSet::cidrPrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CidrPrefix::Status>("status");
    // For Ok rows only, the expected group-1 defaults line.
    QTest::addColumn<QString>("line"); // the defaults line of group 1

    using S = CidrPrefix::Status;
    QTest::newRow("/24") << "1.0.1.0/24" << S::Ok << "1,1.0.1.0,255.255.255.0";
    QTest::newRow("/32") << "1.2.3.4/32" << S::Ok << "1,1.2.3.4,255.255.255.255";
    QTest::newRow("/0") << "0.0.0.0/0" << S::Ok << "1,0.0.0.0,0.0.0.0";
    // /23 clears the lowest bit of the mask's third byte, giving 255.255.254.0.
    QTest::newRow("odd length") << "203.0.112.0/23" << S::Ok << "1,203.0.112.0,255.255.254.0";
    QTest::newRow("/33") << "1.0.1.0/33" << S::LengthAbove32 << "";
    QTest::newRow("/320") << "1.0.1.0/320" << S::LengthAbove32 << "";
    QTest::newRow("no length") << "1.0.1.0" << S::NoLength << "";
    QTest::newRow("slash without length") << "1.0.1.0/" << S::NoLength << "";
    QTest::newRow("host bits set") << "1.0.1.1/24" << S::HostBitsSet << "";
    // Under /0, any non-zero address has host bits set.
    QTest::newRow("host bits under /0") << "1.0.0.0/0" << S::HostBitsSet << "";
    QTest::newRow("three numbers") << "1.0.1/24" << S::Malformed << "";
    QTest::newRow("five numbers") << "1.0.1.0.0/24" << S::Malformed << "";
    QTest::newRow("number above 255") << "1.0.256.0/24" << S::Malformed << "";
    QTest::newRow("leading zero") << "1.0.01.0/24" << S::Malformed << "";
    // A sign, a leading zero, or text after the length all give Malformed. Only a clean number
    // above 32 gives LengthAbove32.
    QTest::newRow("length with a sign") << "1.0.1.0/+24" << S::Malformed << "";
    QTest::newRow("length with a leading zero") << "1.0.1.0/024" << S::Malformed << "";
    QTest::newRow("text after the length") << "1.0.1.0/24x" << S::Malformed << "";
    QTest::newRow("blank inside") << "1.0.1.0 /24" << S::Malformed << "";
    QTest::newRow("empty") << "" << S::Malformed << "";
}

void TestQuickSet::cidrPrefix()
{
    QFETCH(QString, text);
    QFETCH(CidrPrefix::Status, status);
    QFETCH(QString, line);

    // DefaultsLine(1) writes group 1 with the address and the mask in dotted form.
    const CidrPrefix prefix = CidrPrefix::Parse(text.toStdString());
    QCOMPARE(prefix.status, status);
    if (status == CidrPrefix::Status::Ok)
        QCOMPARE(QString::fromStdString(prefix.DefaultsLine(1)), line);
}

void TestQuickSet::loadDefaultsCountsSkippedAndCatchAllLines()
{
    QuickSetFixture f("1,1.0.1.0/24\n"
                      "2,1.0.1.0/33\n"
                      "2,1.0.1.0\n"
                      "1,1.0.1.1/24\n"
                      "1,1.0.1/24\n"
                      "2,0.0.0.0/0\n"
                      "1,0.0.0.0,0.0.0.0\n"
                      "2,20.0.0.0,255.0.0.0\n");
    QCOMPARE(f.config.defaultEntries.size(), size_t{4});
    QCOMPARE(f.config.skippedDefaultLines, 4);
    // firstSkippedDefaultLines holds 1-based line numbers in file order.
    QCOMPARE(f.config.firstSkippedDefaultLines, (std::vector<int32_t>{2, 3, 4, 5}));
    QCOMPARE(f.config.everyDestinationDefaults, 2);

    // A later read starts its counts afresh.
    QVERIFY(WriteFile(f.dir.filePath("other.csv"), "1,10.0.0.0/8\n"));
    // Another load replaces the counts instead of adding to them: skipped and catch-all counts
    // fall back to 0.
    QCOMPARE(QuickSetDefaults::LoadDefaults(f.config, f.dir.filePath("other.csv").toStdString()), 1);
    QCOMPARE(f.config.skippedDefaultLines, 0);
    QCOMPARE(f.config.everyDestinationDefaults, 0);
}

void TestQuickSet::defaultsAreReadOnlyWhenAsked()
{
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("defaults.csv"), "1,10.0.0.0,255.0.0.0\n2,20.0.0.0,255.0.0.0\n"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    RouterConfig config;
    RouterConfig without;
    // Called with the config alone, LoadDefaults reads defaults.csv from the working folder. The
    // plain RouterConfig built beside it stays empty, so building one reads nothing.
    QVERIFY(QuickSetDefaults::LoadDefaults(config));
    // The working folder is restored before the checks, so a failed comparison leaves it as it
    // was.
    QDir::setCurrent(previous);
    QCOMPARE(config.defaultEntries.size(), size_t{2});
    QVERIFY(without.defaultEntries.empty());
}

void TestQuickSet::defaultsFileLocation_data()
{
    QTest::addColumn<bool>("inWorkingFolder");
    QTest::addColumn<bool>("inConfigFolder");
    // Each location's file uses its own group, so the group read shows which file DefaultsFile
    // chose.
    QTest::addColumn<QString>("expectedGroup"); // of the entry read, "" for none

    QTest::newRow("working folder first") << true << true << "1";
    QTest::newRow("configuration folder next") << false << true << "2";
    QTest::newRow("neither") << false << false << "";
}

void TestQuickSet::defaultsFileLocation()
{
    QFETCH(bool, inWorkingFolder);
    QFETCH(bool, inConfigFolder);
    QFETCH(QString, expectedGroup);

    QTemporaryDir work, config;
    // The user's configuration folder on Linux follows XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // These names make the subfolder under the configuration folder that the file is written to
    // below.
    QCoreApplication::setOrganizationName("Korvex");
    QCoreApplication::setApplicationName("Brisel");
    if (inWorkingFolder)
        QVERIFY(WriteFile(work.filePath("defaults.csv"), "1,10.0.0.0/8\n"));
    if (inConfigFolder) {
        QVERIFY(QDir(config.path()).mkpath("Korvex/Brisel"));
        QVERIFY(WriteFile(config.filePath("Korvex/Brisel/defaults.csv"), "2,20.0.0.0/8\n"));
    }
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    RouterConfig model;
    QuickSetDefaults::LoadDefaults(model, DefaultsLocation::DefaultsFile());
    QDir::setCurrent(previous);
    // The variable is cleared so that later tests see the normal configuration folder.
    qunsetenv("XDG_CONFIG_HOME");

    QString group;
    if (!model.defaultEntries.empty())
        group = QString::number(model.defaultEntries.front()->wan);
    QCOMPARE(group, expectedGroup);
}

void TestQuickSet::prepareSetsSourceAndFindsWans()
{
    // Five entries with groups 1,2,1,2,1 for the /8 networks 10, 20, 30, 40 and 50. Policies match
    // four of them; 50 has no match, which gives matchedDefaults 4.
    QuickSetFixture f("1,10.0.0.0,255.0.0.0\n2,20.0.0.0,255.0.0.0\n1,30.0.0.0,255.0.0.0\n2,40.0.0.0,255.0.0.0\n"
                      "1,50.0.0.0,255.0.0.0\n");
    f.config.routerInfo.ipAddress = "192.168.1.77";
    f.AddMatching(1, "40.0.0.0", "255.0.0.0", 4, false);
    f.AddMatching(2, "10.0.0.0", "255.0.0.0", 1, false);
    f.AddMatching(3, "20.0.0.0", "255.0.0.0", 2, false);
    f.AddMatching(4, "30.0.0.0", "255.0.0.0", 3, false);
    f.AddMatching(5, "10.0.0.0", "255.0.0.0", 2, false); // second match of an entry: ignored
    // Every entry gets the LAN network as its source, matched or not.
    QuickSetDefaults::PrepareDefaults(f.config);

    for (const auto& entry : f.config.defaultEntries) {
        QCOMPARE(Dotted(entry->srcAddr), std::string("192.168.1.0"));
        QCOMPARE(Dotted(entry->srcMask), std::string("255.255.255.0"));
    }
    QCOMPARE(f.config.matchedDefaults, 4);
    QCOMPARE(f.config.cncWan, 3);   // record of the last matched group-1 entry
    QCOMPARE(f.config.otherWan, 4); // record of the last matched group-2 entry
}

void TestQuickSet::prepareProgressFollowsTheComparisonWalk()
{
    // Random tables and entries against the walk done step by step.
    std::mt19937 random(7);
    // Up to 5 entries and 5 policies per round. Targets come from four /8 networks (0, 1, 2 and 3
    // in the first byte), so both hits and misses occur.
    for (int round = 0; round < 200; ++round) {
        QuickSetFixture f("");
        const int entries = int(random() % 6);
        const int policies = int(random() % 6);
        auto target = [&random] { return TextConvert::AddrToDotted(uint32_t(random() % 4) << 24); };
        for (int i = 0; i < entries; ++i) {
            auto entry = MakePolicy(-1, 8, target().c_str(), "255.0.0.0", 1);
            f.config.defaultEntries.push_back(std::move(entry));
        }
        for (int i = 0; i < policies; ++i)
            f.config.AppendPolicy(MakePolicy(i + 1, random() % 2 ? 8 : 0, target().c_str(), "255.0.0.0"));

        // The walk that PrepareDefaults' return value must equal, starting from remaining =
        // policies × entries. A miss adds 1 and lowers remaining by 1. A hit adds remaining
        // unchanged and ends that entry. With 2 policies and 2 entries, where entry 1 misses then
        // hits and entry 2 misses twice, the total is 1, then 4, then 6.
        int64_t expected = 0;
        int64_t remaining = int64_t(policies) * entries;
        for (const auto& entry : f.config.defaultEntries) {
            for (const auto& policy : f.config.policies) {
                if (policy->SamePolicyTarget(*entry)) {
                    expected += remaining;
                    break;
                }
                --remaining;
                ++expected;
            }
        }
        QCOMPARE(QuickSetDefaults::PrepareDefaults(f.config), expected);
    }
}

void TestQuickSet::quickSetUpdatesMatchingPolicies_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("recordWan");
    QTest::addColumn<bool>("lanSource");
    QTest::addColumn<int>("wanAfter");
    // pendingAfter is 1 when the policy differs from its held router copy after QuickSet.
    QTest::addColumn<int>("pendingAfter");

    // Quick Set is called with WAN 3 for group 1 and WAN 4 for the others.
    QTest::newRow("group 2 already in line") << 2 << 4 << true << 4 << 0;
    QTest::newRow("group 1 other WAN") << 1 << 2 << true << 3 << 1;
    QTest::newRow("group 1 other source") << 1 << 3 << false << 3 << 1;
    QTest::newRow("group 2 other WAN") << 2 << 1 << true << 4 << 1;
    // Groups other than 1 and 2 take WAN b, but their WAN alone is not compared.
    QTest::newRow("group 5, source in line") << 5 << 1 << true << 1 << 0;
    // The source differs, so the policy is rewritten and takes WAN b, which is 4.
    QTest::newRow("group 5, other source") << 5 << 1 << false << 4 << 1;
}

void TestQuickSet::quickSetUpdatesMatchingPolicies()
{
    QFETCH(int, group);
    QFETCH(int, recordWan);
    QFETCH(bool, lanSource);
    QFETCH(int, wanAfter);
    QFETCH(int, pendingAfter);

    QuickSetFixture f(QByteArray::number(group) + ",10.0.0.0,255.0.0.0\n");
    f.AddMatching(6, "10.0.0.0", "255.0.0.0", uint16_t(recordWan), lanSource);
    // The router copy holds the policy as loaded, so pending reflects only what QuickSet changes.
    f.config.routerCopy.SetHeld(*f.config.policies.front());
    QuickSetDefaults::PrepareDefaults(f.config);
    QCOMPARE(QuickSetDefaults::QuickSet(f.config, 3, 4), 1);

    QCOMPARE(f.config.policies.size(), size_t{1});
    const PolicyRecord& record = *f.config.policies.front();
    QCOMPARE(record.index, 6);
    QCOMPARE(int(record.wan), wanAfter);
    QCOMPARE(int(Pending(f.config, 6)), pendingAfter);
    // The source becomes the LAN network in every row, even where the WAN is kept.
    QCOMPARE(Dotted(record.srcAddr), std::string("192.168.1.0"));
    QCOMPARE(f.config.matchedDefaults, 1);
    QCOMPARE(f.config.cncWan, 3);
    QCOMPARE(f.config.otherWan, 4);
}

void TestQuickSet::quickSetAppendsUnmatched()
{
    QuickSetFixture f("1,10.0.0.0,255.0.0.0\n2,20.0.0.0,255.0.0.0\n");
    // Indices 2 and 7 match neither entry, so both entries are appended.
    FillTable(f.config, {2, 7});
    HoldTable(f.config);
    // The two new policies take 8 and 9, the next numbers after 7, and those numbers leave
    // deletedIndices. 3 stays, as it lies below the highest used index.
    f.config.deletedIndices = {9, 8, 3};
    QuickSetDefaults::PrepareDefaults(f.config);
    QCOMPARE(QuickSetDefaults::QuickSet(f.config, 2, 1), 1);

    QCOMPARE(f.config.usedIndices, Indices({2, 7, 8, 9}));
    QCOMPARE(f.config.lastIndex, 9);
    QCOMPARE(f.config.deletedIndices, Indices({3}));
    const PolicyRecord& added = *f.config.policies[2];
    QCOMPARE(added.index, 8);
    QVERIFY(Pending(f.config, 8));
    QCOMPARE(added.protocol, 8);
    // The group-1 entry takes a, which is 2. The group-2 entry takes b, which is 1. Each new
    // policy is pending.
    QCOMPARE(int(added.wan), 2);
    QCOMPARE(Dotted(added.srcAddr), std::string("192.168.1.0"));
    QCOMPARE(Dotted(added.dstAddr), std::string("10.0.0.0"));
    QCOMPARE(int(f.config.policies[3]->wan), 1);
    QCOMPARE(f.config.matchedDefaults, 2);
}

void TestQuickSet::quickSetDuplicateLines()
{
    // Two lines with one target: both are appended when the table lacks it...
    QuickSetFixture f("1,10.0.0.0,255.0.0.0\n2,10.0.0.0,255.0.0.0\n");
    QuickSetDefaults::PrepareDefaults(f.config);
    // WAN 1 goes to group 1 and WAN 2 to group 2.
    QuickSetDefaults::QuickSet(f.config, 1, 2);
    QCOMPARE(f.config.usedIndices, Indices({1, 2}));

    // ...and both update the one policy when it holds it; the second wins.
    QuickSetFixture g("1,10.0.0.0,255.0.0.0\n2,10.0.0.0,255.0.0.0\n");
    g.AddMatching(1, "10.0.0.0", "255.0.0.0", 3, false);
    QuickSetDefaults::PrepareDefaults(g.config);
    QuickSetDefaults::QuickSet(g.config, 1, 2);
    QCOMPARE(g.config.usedIndices, Indices({1}));
    QCOMPARE(int(g.config.policies.front()->wan), 2);
}

void TestQuickSet::quickSetSearchesOnlyFormerPolicies()
{
    // A second run finds the policies the first one appended.
    QuickSetFixture f("1,10.0.0.0,255.0.0.0\n");
    QuickSetDefaults::PrepareDefaults(f.config);
    QuickSetDefaults::QuickSet(f.config, 1, 2);
    // The held copy has WAN 1, so after the second run the WAN differs and the policy is pending.
    f.config.routerCopy.SetHeld(*f.config.policies.front());
    QuickSetDefaults::QuickSet(f.config, 4, 2);
    // The second run matches the policy the first one appended, so no third index is used.
    QCOMPARE(f.config.usedIndices, Indices({1}));
    QCOMPARE(int(f.config.policies.front()->wan), 4);
    QVERIFY(Pending(f.config, 1));
}

void TestQuickSet::quickSetRefusesIndexOverflow()
{
    QuickSetFixture f("1,10.0.0.0,255.0.0.0\n1,20.0.0.0,255.0.0.0\n");
    f.AddMatching(INT32_MAX - 1, "10.0.0.0", "255.0.0.0", 2, false);
    QuickSetDefaults::PrepareDefaults(f.config);
    f.config.cncWan = 2;
    // One new policy fits exactly at 2,147,483,647.
    QCOMPARE(QuickSetDefaults::QuickSet(f.config, 3, 4), 1);
    QCOMPARE(f.config.lastIndex, INT32_MAX);
    QCOMPARE(f.config.usedIndices.back(), INT32_MAX);

    // Now any new policy would pass the limit: nothing may change.
    QuickSetFixture g("1,10.0.0.0,255.0.0.0\n1,20.0.0.0,255.0.0.0\n");
    g.AddMatching(INT32_MAX, "10.0.0.0", "255.0.0.0", 2, false);
    g.config.routerCopy.SetHeld(*g.config.policies.front());
    QuickSetDefaults::PrepareDefaults(g.config);
    // Returning 0, QuickSet changes nothing. The matched policy keeps WAN 2 and stays unpending,
    // lastIndex stays, and cncWan and matchedDefaults keep the values PrepareDefaults took from
    // the match.
    QCOMPARE(QuickSetDefaults::QuickSet(g.config, 3, 4), 0);
    QCOMPARE(g.config.usedIndices, Indices({INT32_MAX}));
    QCOMPARE(int(g.config.policies.front()->wan), 2);
    QVERIFY(!Pending(g.config, INT32_MAX));
    QCOMPARE(g.config.lastIndex, INT32_MAX);
    QCOMPARE(g.config.cncWan, 2);
    QCOMPARE(g.config.matchedDefaults, 1);
}

void TestQuickSet::quickSetOverAMarkedLine_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("saved");
    // Columns: the defaults group, the policy line loaded, the expected first line of the saved
    // file, and whether the policy is pending afterwards.
    QTest::addColumn<bool>("sent");

    // Quick Set runs with WAN 3 for group 1; the provider network is 10.0.0.0/8.
    const QByteArray taken = "8,192.168.1.0,255.255.255.0,0,0,3,10.0.0.0,255.0.0.0";
    QTest::newRow("source address in short form: Quick Set sets it")
        << 1 << QByteArray("8,1.2.3,255.255.255.0,0,0,2,10.0.0.0,255.0.0.0") << taken << true;
    QTest::newRow("WAN out of range: Quick Set sets it")
        << 1 << QByteArray("8,192.168.1.0,255.255.255.0,0,0,7,10.0.0.0,255.0.0.0") << taken << true;
    // "10.0.0" reads as 10.0.0.0, but the file did not say so: no match.
    const QByteArray guessed = "8,192.168.1.0,255.255.255.0,0,0,3,10.0.0,255.0.0.0";
    QTest::newRow("destination in short form: left as written") << 1 << guessed << guessed << false;
    // A group other than 1 and 2 leaves the WAN of a policy whose source is
    // in line as it is: 65537 (read as WAN 1) stays a guess.
    const QByteArray wrapped = "8,192.168.1.0,255.255.255.0,0,0,65537,10.0.0.0,255.0.0.0";
    QTest::newRow("WAN out of range, group 5: left as written") << 5 << wrapped << wrapped << false;
}

// A policy loaded from a flagged line that Quick Set takes over holds what
// the table shows where Quick Set set its fields: Save writes that, and Apply
// sends it. A field Quick Set did not set stays marked, and so does a policy
// whose target was not written as read.
void TestQuickSet::quickSetOverAMarkedLine()
{
    QFETCH(int, group);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, saved);
    QFETCH(bool, sent);

    QuickSetFixture f(QByteArray::number(group) + ",10.0.0.0,255.0.0.0\n");
    // The line is loaded as policy 1. A non-zero fieldFaults shows that the loader marked at least
    // one field.
    QCOMPARE(PolicyCsv::LoadPolicyText(f.config, line.toStdString(), 1), PolicyCsv::Loaded);
    QVERIFY(f.config.policies.front()->fieldFaults != 0);
    QuickSetDefaults::PrepareDefaults(f.config);
    QCOMPARE(QuickSetDefaults::QuickSet(f.config, 3, 4), 1);

    const QString path = f.dir.filePath("saved.csv");
    QVERIFY(PolicyCsv::SavePolicyFile(f.config, path.toStdString()));
    // Saved lines end in CR LF, so splitting at LF leaves a CR on the first line.
    QCOMPARE(ReadFile(path).split('\n').front(), saved + '\r');
    QCOMPARE(Pending(f.config, 1), sent);
}

void TestQuickSet::quickSetNumbersAfterHighestIndexInTable()
{
    // A used-index list "1,2," leaves lastIndex 0 with policies 1 and 2 in the
    // table: the new policy must not reuse index 1.
    QuickSetFixture f("1,10.0.0.0,255.0.0.0\n");
    FillTable(f.config, {1, 2});
    f.config.lastIndex = 0;
    QuickSetDefaults::PrepareDefaults(f.config);
    QCOMPARE(QuickSetDefaults::QuickSet(f.config, 1, 2), 1);
    // The new policy takes 3, one past the highest index in the table, not one past lastIndex.
    QCOMPARE(f.config.usedIndices, Indices({1, 2, 3}));
    QCOMPARE(f.config.lastIndex, 3);
}

// Runs the test object without creating an application object.
QTEST_APPLESS_MAIN(TestQuickSet)
// Which policies "Remove networks no longer listed" takes away: only those of
// Quick Set's own shape whose network the file no longer lists.
void TestQuickSet::removeUnlisted_data()
{
    QTest::addColumn<QByteArray>("defaults");
    QTest::addColumn<std::vector<int32_t>>("kept");
    QTest::addColumn<std::vector<int32_t>>("deleted");
    // The lastIndex expected after the run: the highest index kept.
    QTest::addColumn<int32_t>("lastIndex");

    // Table: 1 listed provider policy, 2 unlisted provider policy, 3 same
    // network but TCP, 4 unlisted network from another source, 5 ALL with
    // ports, 6 unlisted provider policy (the last index).
    QTest::newRow("unlisted provider policies go")
        << QByteArray("1,10.0.0.0,255.0.0.0\n") << Indices({1, 3, 4, 5}) << Indices({2, 6}) << 5;
    QTest::newRow("everything listed stays")
        << QByteArray("1,10.0.0.0,255.0.0.0\n2,20.0.0.0,255.0.0.0\n1,60.0.0.0,255.0.0.0\n")
        << Indices({1, 2, 3, 4, 5, 6}) << Indices({}) << 6;
    QTest::newRow("no entries remove nothing") << QByteArray("") << Indices({1, 2, 3, 4, 5, 6}) << Indices({}) << 6;
    QTest::newRow("only skipped lines remove nothing")
        << QByteArray("1,10.0.0.1/8\n") << Indices({1, 2, 3, 4, 5, 6}) << Indices({}) << 6;
}

void TestQuickSet::removeUnlisted()
{
    QFETCH(QByteArray, defaults);
    QFETCH(std::vector<int32_t>, kept);
    QFETCH(std::vector<int32_t>, deleted);
    QFETCH(int32_t, lastIndex);

    QuickSetFixture f(defaults);
    f.AddMatching(1, "10.0.0.0", "255.0.0.0", 1, true);
    f.AddMatching(2, "20.0.0.0", "255.0.0.0", 2, true);
    auto tcp = MakePolicy(3, 0, "20.0.0.0", "255.0.0.0", 2);
    tcp->srcAddr = TextConvert::DottedToAddr("192.168.1.0");
    tcp->srcMask = TextConvert::DottedToAddr("255.255.255.0");
    f.config.AppendPolicy(std::move(tcp));
    f.AddMatching(4, "30.0.0.0", "255.0.0.0", 1, false);
    auto ports = MakePolicy(5, 8, "40.0.0.0", "255.0.0.0", 1);
    ports->srcAddr = TextConvert::DottedToAddr("192.168.1.0");
    ports->srcMask = TextConvert::DottedToAddr("255.255.255.0");
    ports->portEnd = 80;
    f.config.AppendPolicy(std::move(ports));
    f.AddMatching(6, "60.0.0.0", "255.0.0.0", 2, true);
    // The last index is 6, so removing 6 must lower it.
    f.config.lastIndex = 6;

    // The return value is how many policies were deleted.
    QCOMPARE(QuickSetDefaults::RemoveUnlisted(f.config), int64_t(deleted.size()));
    QCOMPARE(f.config.usedIndices, kept);
    QCOMPARE(f.config.deletedIndices, deleted);
    QCOMPARE(f.config.lastIndex, lastIndex);
    QCOMPARE(f.config.policies.size(), kept.size());
    // Kept policies stay in their table order.
    for (size_t i = 0; i < kept.size(); ++i)
        QCOMPARE(f.config.policies[i]->index, kept[i]);
}

#include "tst_quickset.moc"
