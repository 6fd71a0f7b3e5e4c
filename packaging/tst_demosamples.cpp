// The sample files of the try-it command (scripts/demo/) must be files Brisel
// reads exactly as written, and must keep showing what the README walks the
// reader through: two of the sample policies already carry a sample provider
// network, so Quick Set both changes one policy and adds the other six.

#include "model/PolicyCsv.h"
#include "model/PolicyRecord.h"
#include "model/QuickSetDefaults.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"
#include "tests/support/PendingPlan.h"

#include <QtEndian>
#include <QtTest>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string SamplePath(const char* name)
{
    return qEnvironmentVariable("BRISEL_DEMO_SAMPLES").toStdString() + "/" + name;
}

std::vector<std::string> LinesOf(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// A mask is contiguous ones from the top; in host order that is ~mask + 1
// being a power of two (or zero for 255.255.255.255).
bool IsContiguousMask(uint32_t networkOrderMask)
{
    const uint32_t inverted = ~qFromBigEndian(networkOrderMask);
    return (inverted & (inverted + 1)) == 0;
}

} // namespace

class TestDemoSamples : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAreCanonicalNetworksOfBothGroups();
    void policiesAreCanonicalAndInRange();
    void quickSetChangesOneSamplePolicyAndAddsSix();
};

void TestDemoSamples::defaultsAreCanonicalNetworksOfBothGroups()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    const std::string path = SamplePath("defaults.csv");
    QCOMPARE(QuickSetDefaults::LoadDefaults(config, path), 1);
    const std::vector<std::string> lines = LinesOf(path);
    QCOMPARE(config.defaultEntries.size(), lines.size());

    int groupCount[3] = {0, 0, 0};
    for (size_t i = 0; i < lines.size(); ++i) {
        const PolicyRecord& entry = *config.defaultEntries[i];
        QVERIFY2(entry.wan == 1 || entry.wan == 2, lines[i].c_str());
        ++groupCount[entry.wan];
        // Written back, the entry gives the line: no address was misread.
        const std::string rebuilt = std::to_string(entry.wan) + ',' + TextConvert::AddrToDotted(entry.dstAddr) + ','
            + TextConvert::AddrToDotted(entry.dstMask);
        QCOMPARE(rebuilt, lines[i]);
        QVERIFY2(IsContiguousMask(entry.dstMask), lines[i].c_str());
        QVERIFY2((entry.dstAddr & ~entry.dstMask) == 0, "a network address, without host bits");
    }
    QVERIFY(groupCount[1] > 0);
    QVERIFY(groupCount[2] > 0);
}

void TestDemoSamples::policiesAreCanonicalAndInRange()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    const std::string path = SamplePath("policies.csv");
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, path, "1"), PolicyCsv::Loaded);
    const std::vector<std::string> lines = LinesOf(path);
    QCOMPARE(config.policies.size(), lines.size());

    for (size_t i = 0; i < lines.size(); ++i) {
        PolicyRecord& record = *config.policies[i];
        QCOMPARE(PolicyCsv::FormatPolicyLine(record), lines[i] + "\n");
        QVERIFY2(record.protocol >= 0 && record.protocol <= 9, lines[i].c_str());
        QVERIFY2(record.wan >= 1 && record.wan <= 4, lines[i].c_str());
        QVERIFY2(record.portStart <= record.portEnd, lines[i].c_str());
        QVERIFY2(IsContiguousMask(record.srcMask) && IsContiguousMask(record.dstMask), lines[i].c_str());
    }
}

void TestDemoSamples::quickSetChangesOneSamplePolicyAndAddsSix()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(QuickSetDefaults::LoadDefaults(config, SamplePath("defaults.csv")), 1);
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, SamplePath("policies.csv"), "1"), PolicyCsv::Loaded);
    // As read from the router simulator: its LAN, nothing pending.
    config.routerInfo.ipAddress = "192.168.1.1";
    config.routerInfo.subnetAddress = "255.255.255.0";
    for (const auto& record : config.policies)
        config.routerCopy.SetHeld(*record);
    const size_t before = config.policies.size();

    QuickSetDefaults::PrepareDefaults(config);
    QCOMPARE(config.matchedDefaults, 2);

    QCOMPARE(QuickSetDefaults::QuickSet(config, 1, 2), 1);
    QCOMPARE(config.policies.size(), before + 6);
    int pendingBefore = 0;
    for (size_t i = 0; i < before; ++i)
        pendingBefore += Pending(config, config.policies[i]->index);
    QCOMPARE(pendingBefore, 1);
}

QTEST_APPLESS_MAIN(TestDemoSamples)
#include "tst_demosamples.moc"
