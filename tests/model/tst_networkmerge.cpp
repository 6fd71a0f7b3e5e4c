// Merging a provider list: the fewest blocks per provider, the same address
// owner for every address, and overlaps between providers reported.

#include "model/CidrPrefix.h"
#include "model/NetworkMerge.h"
#include "model/TextConvert.h"

#include <QStringList>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

using Network = NetworkMerge::Network;

namespace {

// "g:a.b.c.d/len" for a block, "g:a.b.c.d mask" for a line that is none.
Network Line(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const int32_t group = text.left(colon).toInt();
    const QString rest = text.mid(colon + 1);
    if (rest.contains(QLatin1Char(' '))) {
        const QStringList parts = rest.split(QLatin1Char(' '));
        return {group, TextConvert::DottedToAddr(parts[0].toStdString()),
                TextConvert::DottedToAddr(parts[1].toStdString())};
    }
    // Without a space the rest is CIDR text, and the network takes whatever address and mask
    // CidrPrefix::Parse produces.
    const CidrPrefix prefix = CidrPrefix::Parse(rest.toStdString());
    return {group, prefix.address, prefix.mask};
}

// Items are split on spaces with empty parts skipped, so an empty input gives an empty list, as
// the "nothing" row needs. Underscores stand for spaces inside one item, which keeps the list
// separator apart from the mask separator.
std::vector<Network> Lines(const QString& text)
{
    std::vector<Network> lines;
    // The item is taken by value because replace changes it in place.
    for (QString item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        lines.push_back(Line(item.replace(QLatin1Char('_'), QLatin1Char(' '))));
    return lines;
}

// This is the inverse of Line, so the expected strings in the data rows use the same notation as
// the input.
QString Text(const Network& network)
{
    const QString address = QString::fromStdString(TextConvert::AddrToDotted(network.address));
    const int length = NetworkMerge::PrefixLength(network.mask);
    if (length < 0 || (network.address & ~network.mask) != 0)
        return QStringLiteral("%1:%2_%3")
            .arg(network.group)
            .arg(address, QString::fromStdString(TextConvert::AddrToDotted(network.mask)));
    return QStringLiteral("%1:%2/%3").arg(network.group).arg(address).arg(length);
}

// The networks are joined in result order, so every comparison also checks the order in which
// Merge returns its blocks.
QString Text(const std::vector<Network>& networks)
{
    QStringList items;
    for (const Network& network : networks)
        items << Text(network);
    return items.join(QLatin1Char(' '));
}

// Each count is written "group:before>after". For example, "1:2>1" means two input lines of
// provider 1 became one block.
QString Text(const std::vector<NetworkMerge::ProviderCount>& counts)
{
    QStringList items;
    for (const auto& count : counts)
        items << QStringLiteral("%1:%2>%3").arg(count.group).arg(count.before).arg(count.after);
    return items.join(QLatin1Char(' '));
}

// The line number is the zero-based position in the input. In the "each repetition" row, the
// provider 2 duplicates at positions 1 and 3 give "1:1:all 3:1:all".
QString Text(const std::vector<NetworkMerge::Overlap>& overlaps)
{
    QStringList items;
    for (const auto& overlap : overlaps)
        items << QStringLiteral("%1:%2:%3").arg(overlap.line).arg(overlap.keptBy).arg(overlap.whole ? "all" : "part");
    return items.join(QLatin1Char(' '));
}

// Addresses of the model are in network byte order, that is big-endian.
uint32_t HostOrder(uint32_t network)
{
    // Turning the address into a host-order integer makes numeric comparison follow address order,
    // which the range checks below rely on.
    return qFromBigEndian(network);
}

// The fields are 64-bit so that end, which lies one past the last address, can reach 2^32 for the
// top address or a /0 block without wrapping.
struct Range
{
    uint64_t start;
    uint64_t end; // one past the last address
    int32_t group;
};

Range RangeOf(const Network& network)
{
    const uint64_t start = HostOrder(network.address);
    return {start, start + (uint64_t{1} << (32 - NetworkMerge::PrefixLength(network.mask))), network.group};
}

// The provider of the first range that holds `address`, as a first match finds it.
std::optional<int32_t> FirstOwner(const std::vector<Range>& ranges, uint64_t address)
{
    // The ranges are scanned in vector order, so the earliest listed range wins. The result is
    // nullopt when no range holds the address, which means a gap must still be a gap after
    // merging.
    for (const Range& range : ranges) {
        if (range.start <= address && address < range.end)
            return range.group;
    }
    return std::nullopt;
}

} // namespace

// The data rows are checked against exact merge output, and random lists are checked against
// invariants of that output.
class TestNetworkMerge : public QObject
{
    Q_OBJECT

private slots:
    void mergesWithinEachProvider_data();
    void mergesWithinEachProvider();
    void everyAddressKeepsItsProvider_data();
    void everyAddressKeepsItsProvider();
    void defaultsLineReadsBack();
};

// Lines are written "group:network"; a line that is no block is written
// "group:address_mask". Overlaps: "line:kept by:all|part".
void TestNetworkMerge::mergesWithinEachProvider_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("overlaps");

    // Empty input gives an empty block list, no counts and no overlaps.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("neighbours make a block twice the size") << "1:1.0.1.0/24 1:1.0.0.0/24"
                                                            << "1:1.0.0.0/23"
                                                            << "1:2>1"
                                                            << "";
    QTest::newRow("neighbours across a block boundary stay two") << "1:1.0.1.0/24 1:1.0.2.0/24"
                                                                 << "1:1.0.1.0/24 1:1.0.2.0/24"
                                                                 << "1:2>2"
                                                                 << "";
    // The pairs first join into two /25s, and those /25s then join into the /24.
    QTest::newRow("four quarters cascade into one") << "1:9.9.9.192/26 1:9.9.9.0/26 1:9.9.9.128/26 1:9.9.9.64/26"
                                                    << "1:9.9.9.0/24"
                                                    << "1:4>1"
                                                    << "";
    QTest::newRow("three neighbours: the fewest aligned blocks") << "1:1.0.0.0/24 1:1.0.1.0/24 1:1.0.2.0/24"
                                                                 << "1:1.0.0.0/23 1:1.0.2.0/24"
                                                                 << "1:3>2"
                                                                 << "";
    // The /16 and /24 lie inside the /8. They count in "before" (3) but leave no block of their
    // own.
    QTest::newRow("a nested block disappears, either order") << "1:10.1.0.0/16 1:10.0.0.0/8 1:10.200.3.0/24"
                                                             << "1:10.0.0.0/8"
                                                             << "1:3>1"
                                                             << "";
    QTest::newRow("a repeated line counts once") << "2:5.5.0.0/16 2:5.5.0.0/16"
                                                 << "2:5.5.0.0/16"
                                                 << "2:2>1"
                                                 << "";
    // The /31 ends exactly at 2^32, which checks the arithmetic at the top of the address space.
    QTest::newRow("the top of the address space") << "1:255.255.255.255/32 1:255.255.255.254/32"
                                                  << "1:255.255.255.254/31"
                                                  << "1:2>1"
                                                  << "";
    // The two /1 halves join into /0, and the /8 vanishes inside it.
    QTest::newRow("every address") << "1:0.0.0.0/1 1:128.0.0.0/1 1:7.0.0.0/8"
                                   << "1:0.0.0.0/0"
                                   << "1:3>1"
                                   << "";
    // The output groups blocks by provider in order of first appearance, and the counts follow
    // that order too. The touching /24s of providers 2 and 1 stay apart.
    QTest::newRow("neighbours of two providers are never joined") << "2:1.0.0.0/24 1:1.0.1.0/24 2:1.0.2.0/23"
                                                                  << "2:1.0.0.0/24 2:1.0.2.0/23 1:1.0.1.0/24"
                                                                  << "2:2>2 1:1>1"
                                                                  << "";
    // The repeated block of provider 2 is covered whole by provider 1's earlier line, so it is
    // reported as "1:1:all". Provider 2 still counts both of its lines as "before".
    QTest::newRow("a network of both providers stays with the first") << "1:1.0.0.0/24 2:1.0.0.0/24 2:3.0.0.0/8"
                                                                      << "1:1.0.0.0/24 2:3.0.0.0/8"
                                                                      << "1:1>1 2:2>1"
                                                                      << "1:1:all";
    // Provider 2 keeps no block at all, yet it still gets a count, with 0 after.
    QTest::newRow("each repetition of such a network is reported")
        << "1:1.0.0.0/24 2:1.0.0.0/24 1:1.0.0.0/24 2:1.0.0.0/24"
        << "1:1.0.0.0/24"
        << "1:2>1 2:2>0"
        << "1:1:all 3:1:all";
    QTest::newRow("a later provider's nested block is reported and dropped") << "2:1.0.0.0/16 1:1.0.5.0/24"
                                                                             << "2:1.0.0.0/16"
                                                                             << "2:1>1 1:1>0"
                                                                             << "1:2:all";
    // The /16 minus the earlier /24 becomes eight aligned blocks of
    // 1024+256+512+2048+4096+8192+16384+32768 = 65280 addresses, which is 65536-256. Only part of
    // the later line survives, so the overlap is reported as "part".
    QTest::newRow("a later provider's wider block keeps only the rest")
        << "1:1.0.5.0/24 2:1.0.0.0/16"
        << "1:1.0.5.0/24 2:1.0.0.0/22 2:1.0.4.0/24 2:1.0.6.0/23 2:1.0.8.0/21 2:1.0.16.0/20 2:1.0.32.0/19 "
           "2:1.0.64.0/18 2:1.0.128.0/17"
        << "1:1>1 2:1>8"
        << "1:1:part";
    QTest::newRow("lines that are no block are kept as written")
        << "1:10.0.0.0_255.0.255.0 1:10.0.0.0/8 1:10.0.0.1_255.255.255.0 2:10.0.0.0/9"
        << "1:10.0.0.0/8 1:10.0.0.0_255.0.255.0 1:10.0.0.1_255.255.255.0"
        << "1:3>3 2:1>0"
        << "3:1:all";
}

void TestNetworkMerge::mergesWithinEachProvider()
{
    QFETCH(QString, input);
    QFETCH(QString, merged);
    QFETCH(QString, counts);
    QFETCH(QString, overlaps);

    const NetworkMerge::Result result = NetworkMerge::Merge(Lines(input));
    QCOMPARE(Text(result.networks), merged);
    QCOMPARE(Text(result.counts), counts);
    QCOMPARE(Text(result.overlaps), overlaps);
}

void TestNetworkMerge::everyAddressKeepsItsProvider_data()
{
    // Each row gives a seed and a line count. A count above 1000 switches the test to a single
    // provider.
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("lines");
    for (const unsigned seed : {1u, 7u, 42u, 2024u, 99991u})
        QTest::addRow("seed %u", seed) << seed << 400;
    QTest::addRow("one provider, many neighbours") << 5u << 2000;
}

// Random lists crowded into a small part of the address space, so that
// neighbours, nested blocks and blocks of both providers are common. At every
// block boundary and at random points, the provider after merging is the one
// a first match finds before it; the merged blocks never overlap and no two
// blocks of one provider could be joined.
void TestNetworkMerge::everyAddressKeepsItsProvider()
{
    QFETCH(unsigned, seed);
    QFETCH(int, lines);
    std::mt19937 random(seed);
    const bool oneProvider = lines > 1000;
    std::vector<Network> input;
    for (int i = 0; i < lines; ++i) {
        // Prefix lengths range from 18 to 30, so blocks range from 2^14 down to 4 addresses.
        const int length = std::uniform_int_distribution<int>(18, 30)(random);
        // This value has ones in the top `length` bits, so a length of 24 gives 0xFFFFFF00.
        const uint32_t hostMask = ~uint32_t{0} << (32 - length);
        // Every line falls in the 2^20 addresses from 0x0A000000 and is aligned down by its mask,
        // so each line is a proper block and overlaps are frequent.
        const uint32_t address = (0x0A000000u | (random() & 0xFFFFF)) & hostMask;
        const int32_t group = oneProvider ? 1 : std::uniform_int_distribution<int>(1, 2)(random);
        // Both address and mask are stored big-endian, as the model expects.
        input.push_back({group, qToBigEndian(address), qToBigEndian(hostMask)});
    }
    const NetworkMerge::Result result = NetworkMerge::Merge(input);

    std::vector<Range> before;
    for (const Network& network : input)
        before.push_back(RangeOf(network));
    std::vector<Range> after;
    for (const Network& network : result.networks)
        after.push_back(RangeOf(network));

    std::vector<uint64_t> probes;
    // Each range adds four probes: one below its start, its start, its last address and one past
    // its end. Every start here is at least 0x0A000000, so start-1 cannot wrap.
    for (const std::vector<Range>* ranges : {&before, &after}) {
        for (const Range& range : *ranges) {
            for (const uint64_t probe : {range.start - 1, range.start, range.end - 1, range.end})
                probes.push_back(probe);
        }
    }
    // The random probes span twice the window the lines use, so addresses outside every block are
    // checked as well.
    for (int i = 0; i < 20000; ++i)
        probes.push_back(0x0A000000u + std::uniform_int_distribution<uint32_t>(0, 0x1FFFFF)(random));
    for (const uint64_t probe : probes) {
        // Counting every merged range that holds the probe checks that the output blocks are
        // disjoint.
        const auto holders = std::count_if(after.begin(), after.end(),
                                           [&](const Range& r) { return r.start <= probe && probe < r.end; });
        QVERIFY2(holders <= 1, qPrintable(QStringLiteral("address %1 in %2 merged blocks").arg(probe).arg(holders)));
        // The check requires the same first-match provider before and after merging, or no
        // provider in both cases.
        QCOMPARE(FirstOwner(after, probe), FirstOwner(before, probe));
    }

    // After sorting by start, siblings become adjacent entries, because the probes above have
    // already shown the blocks are disjoint.
    std::sort(after.begin(), after.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    for (size_t i = 1; i < after.size(); ++i) {
        const Range& left = after[i - 1];
        const Range& right = after[i];
        const uint64_t size = left.end - left.start;
        // Two blocks are siblings when they are equal in size, touch, and the left one starts on a
        // boundary of twice that size. For example, size 256 at 0x0A000000 and 0x0A000100
        // qualifies because 0x0A000000 % 512 == 0.
        const bool siblings = left.end == right.start && right.end - right.start == size
            && left.start % (2 * size) == 0;
        QVERIFY2(!(siblings && left.group == right.group),
                 qPrintable(QStringLiteral("blocks at %1 and %2 could be one").arg(left.start).arg(right.start)));
    }
    // A single provider cannot overlap another provider, so Merge must report no overlaps.
    if (oneProvider)
        QVERIFY(result.overlaps.empty());
    // The test expects one count entry for each provider in the input, so with random choices both
    // providers must appear in the two-provider rows.
    QCOMPARE(result.counts.size(), oneProvider ? size_t(1) : size_t(2));
}

// A merged network written as a "defaults.csv" line reads back the same.
void TestNetworkMerge::defaultsLineReadsBack()
{
    const Network network = Line(QStringLiteral("2:61.128.0.0/10"));
    QCOMPARE(NetworkMerge::DefaultsLine(network), std::string("2,61.128.0.0,255.192.0.0"));
}

// The test runs without any application object.
QTEST_APPLESS_MAIN(TestNetworkMerge)
#include "tst_networkmerge.moc"
