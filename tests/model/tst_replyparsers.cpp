/*
 * Feeds raw router replies to the reply parsers (system status, LAN settings, the used-index list
 * and a single policy) and checks both the integer each parser returns and which fields of a
 * RouterConfig or PolicyRecord it wrote. Each `_data` slot declares columns and rows, and its
 * matching slot fetches one row, builds a fresh config, seeds sentinel values and parses. The
 * sentinels let a row tell a field that was never written from one that was written. `View` hands
 * the parser the whole byte array, including any embedded NUL. `fullPolicyReply` is the base text
 * that `policyLabels` edits one row at a time.
 */
#include "ModelFixtures.h"

#include "model/PolicyListParser.h"
#include "model/RouterConfig.h"
#include "model/RouterInfoParser.h"

#include <QTest>

using namespace ModelFixtures;

namespace {

// Builds the view from the array's full size rather than from a C string, so bytes after an
// embedded NUL still reach the parser; the NUL rows depend on this. The view borrows the array's
// storage and must not outlive it.
std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

// Turns parser output into QString so QCOMPARE can compare it with the Qt strings in the data rows
// and print both on failure.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A complete policy reply that ends with "> " after the last mask line, so every field has a line
// end. Its Dest Port End of 65617 does not fit in 16 bits, which `policyFields` checks.
const QByteArray fullPolicyReply = "network policy -s 3\r\n"
                                   "Protocol: TCP/UDP\r\n"
                                   "Source IP: 192.168.1.0\r\n"
                                   "Source Subnet Mask: 255.255.255.0\r\n"
                                   "Dest Port Start: 80\r\n"
                                   "Dest Port End: 65617\r\n"
                                   "Network Interface: WAN3\r\n"
                                   "Dest IP: 10.0.0.0\r\n"
                                   "Dest Subnet Mask: 255.0.0.0\r\n"
                                   "> ";

} // namespace

// QTest runs each slot once per row of the `_data` slot with the same name; slots without a
// `_data` partner run once.
class TestReplyParsers : public QObject
{
    Q_OBJECT

private slots:
    void systemStatus_data();
    void systemStatus();
    void lanSettings_data();
    void lanSettings();
    void usedIndices_data();
    void usedIndices();
    void usedIndicesHasNoLengthLimit();
    void usedIndicesAppends();
    void policyFields();
    void policyLabels_data();
    void policyLabels();
    void policyWithoutProtocolIsLeftUnset();
};

// The rows fix these rules: a result of 1 means the Model label was found, and 0 means it was not.
// Firmware, IP and MAC are looked for only after the model line. A value is taken only when its
// line ends in \r\n, and it is kept exactly as written, including a trailing blank ("2.1 ").
void TestReplyParsers::systemStatus_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("texts"); // model, firmware, IP, MAC

    // The same sentinels that `systemStatus` writes before parsing; a row that expects this list
    // asserts that no field was written.
    const QStringList untouched = {"m0", "f0", "i0", "a0"};
    QTest::newRow("all four") << QByteArray("system status\r\nModel: R5500\r\nFirmware Version: 2.1 \r\n"
                                            "IP Address: 192.168.1.1\r\nMAC Address: 00:11:22:33:44:55\r\n> ")
                              << 1 << QStringList{"R5500", "2.1 ", "192.168.1.1", "00:11:22:33:44:55"};
    QTest::newRow("model and MAC only") << QByteArray("Model: X\r\nMAC Address: M\r\n") << 1
                                        << QStringList{"X", "f0", "i0", "M"};
    // The IP line comes before Model, so it is not found and keeps "i0", while the model itself is
    // still read.
    QTest::newRow("IP before model is not found")
        << QByteArray("IP Address: 1.1.1.1\r\nModel: X\r\n") << 1 << QStringList{"X", "f0", "i0", "a0"};
    QTest::newRow("no model") << QByteArray("Firmware Version: 9\r\n") << 0 << untouched;
    QTest::newRow("empty reply") << QByteArray() << 0 << untouched;
    // The explicit length keeps the bytes past the NUL in the array; the parser must still stop at
    // the NUL, so the MAC keeps "a0".
    QTest::newRow("NUL ends the reply") << QByteArray("Model: X\r\n\0MAC Address: M\r\n", 26) << 1
                                        << QStringList{"X", "f0", "i0", "a0"};
    // The label is found, so the result is 1, but the model value has no line end and is not
    // taken. The firmware line comes before the model and stays "f0".
    QTest::newRow("model without line end") << QByteArray("Firmware Version: 2\r\nModel: X") << 1 << untouched;
    QTest::newRow("MAC without line end")
        << QByteArray("Model: X\r\nMAC Address: M") << 1 << QStringList{"X", "f0", "i0", "a0"};
}

void TestReplyParsers::systemStatus()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(QStringList, texts);

    RouterConfig config{RouterConfig::NoDefaults{}};
    RouterInfo& info = config.routerInfo;
    // Brace order follows RouterInfo's members, putting "i0", "a0", "m0" and "f0" in the IP, MAC,
    // model and firmware fields. This matches the pairing in the `untouched` list of the data
    // rows.
    info = {"i0", "a0", "", "m0", "f0"};
    QCOMPARE(RouterInfoParser::ParseSystemStatus(config, View(reply)), result);
    QCOMPARE((QStringList{Text(info.model), Text(info.firmwareVersion), Text(info.ipAddress), Text(info.macAddress)}),
             texts);
}

// Found with a line end gives 1 and the new subnet. A missing label gives 0 and keeps "old". A
// label whose value has no line end still gives 1, but the value is not taken.
void TestReplyParsers::lanSettings_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("subnet");

    QTest::newRow("found") << QByteArray("LAN\r\nSubnet Address: 255.255.255.0\r\n> ") << 1 << "255.255.255.0";
    QTest::newRow("absent") << QByteArray("LAN\r\nIP Address: 1.2.3.4\r\n") << 0 << "old";
    QTest::newRow("no line end") << QByteArray("Subnet Address: 255.0.0.0") << 1 << "old";
}

void TestReplyParsers::lanSettings()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(QString, subnet);

    RouterConfig config{RouterConfig::NoDefaults{}};
    config.routerInfo.subnetAddress = "old";
    QCOMPARE(RouterInfoParser::ParseLanSettings(config, View(reply)), result);
    QCOMPARE(Text(config.routerInfo.subnetAddress), subnet);
}

// Besides filling `usedIndices`, the parser sets `lastIndex` in some rows, and the -9 preset in
// `usedIndices` shows when it was left alone. Blanks before numbers are skipped. An empty list
// sets `lastIndex` to 0, and a reply without the label returns 0.
void TestReplyParsers::usedIndices_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<std::vector<int32_t>>("indices");
    QTest::addColumn<int>("lastIndex"); // starts at -9

    QTest::newRow("three") << QByteArray("Used Index:1,2,5\r\n> ") << 1 << Indices({1, 2, 5}) << 5;
    QTest::newRow("blanks before numbers") << QByteArray("Used Index: 1, 2, 5\r\n") << 1 << Indices({1, 2, 5}) << 5;
    QTest::newRow("empty list") << QByteArray("Used Index:\r\n> ") << 1 << Indices({}) << 0;
    QTest::newRow("single") << QByteArray("Used Index:3\r\n") << 1 << Indices({3}) << 3;
    // A zero entry ends the list and is not stored; everything after it is ignored and `lastIndex`
    // keeps its preset -9.
    QTest::newRow("stops at zero") << QByteArray("Used Index:1,0,4\r\n") << 1 << Indices({1}) << -9;
    // The empty entry after the last comma ends the list, and `lastIndex` becomes 0 rather than 2.
    QTest::newRow("trailing comma") << QByteArray("Used Index:1,2,\r\n") << 1 << Indices({1, 2}) << 0;
    QTest::newRow("no line end") << QByteArray("Used Index:7,8") << 1 << Indices({7, 8}) << 8;
    // Parsing stops at \r\n, so the ",8" on the next line is not read.
    QTest::newRow("list ends at line end") << QByteArray("Used Index:7\r\n,8") << 1 << Indices({7}) << 7;
    QTest::newRow("no label") << QByteArray("Unknown command\r\n> ") << 0 << Indices({}) << -9;
    // 99999999999 is above INT32_MAX and is clamped to that value rather than wrapped, both in the
    // list and in `lastIndex`.
    QTest::newRow("huge number saturates")
        << QByteArray("Used Index:99999999999\r\n") << 1 << Indices({INT32_MAX}) << INT32_MAX;
}

void TestReplyParsers::usedIndices()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(std::vector<int32_t>, indices);
    QFETCH(int, lastIndex);

    RouterConfig config{RouterConfig::NoDefaults{}};
    // A sentinel no parsed list can produce, so rows expecting -9 prove `lastIndex` was not
    // assigned.
    config.lastIndex = -9;
    QCOMPARE(PolicyListParser::ParseUsedIndices(config, View(reply)), result);
    QCOMPARE(config.usedIndices, indices);
    QCOMPARE(config.lastIndex, lastIndex);
}

void TestReplyParsers::usedIndicesHasNoLengthLimit()
{
    // Far beyond any fixed receive buffer: every index must arrive.
    QByteArray reply = "network policy -used\r\nUsed Index:";
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= 2000; ++i) {
        // A comma goes before every entry except the first, so the list has no trailing comma. A
        // trailing comma would end the list with `lastIndex` 0 instead of 6000 (2000 × 3).
        reply += (i > 1 ? "," : "") + QByteArray::number(i * 3);
        expected.push_back(i * 3);
    }
    reply += "\r\n> ";
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(PolicyListParser::ParseUsedIndices(config, View(reply)), 1);
    QCOMPARE(config.usedIndices, expected);
    QCOMPARE(config.lastIndex, 6000);
}

void TestReplyParsers::usedIndicesAppends()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.usedIndices = {9};
    // A string literal converts straight to the view; this reply has no NUL, so no length is
    // needed.
    PolicyListParser::ParseUsedIndices(config, "Used Index:4,2\r\n");
    QCOMPARE(config.usedIndices, Indices({9, 4, 2})); // no sorting, no emptying
}

void TestReplyParsers::policyFields()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    PolicyRecord record;
    record.index = 3;
    // The result is 1 because the Protocol label is present. The record's index is preset to 3 and
    // is checked to still be 3 afterwards.
    QCOMPARE(PolicyListParser::ParsePolicy(config, View(fullPolicyReply), record), 1);
    QCOMPARE(record.index, 3);
    // Code 7 is the one `ProtocolName` maps to "TCP/UDP" in the router-config tests.
    QCOMPARE(record.protocol, 7);
    QCOMPARE(TextConvert::AddrToDotted(record.srcAddr), std::string("192.168.1.0"));
    QCOMPARE(TextConvert::AddrToDotted(record.srcMask), std::string("255.255.255.0"));
    QCOMPARE(int(record.portStart), 80);
    // 65617 − 65536 = 81.
    QCOMPARE(int(record.portEnd), 81); // 65617 keeps its low 16 bits
    QCOMPARE(int(record.wan), 3);
    QCOMPARE(TextConvert::AddrToDotted(record.dstAddr), std::string("10.0.0.0"));
    QCOMPARE(TextConvert::AddrToDotted(record.dstMask), std::string("255.0.0.0"));
    // What was read is what the router holds: nothing to write.
    config.routerCopy.SetHeld(record);
    config.AppendPolicy(std::make_unique<PolicyRecord>(record));
    QVERIFY(!Pending(config, 3));
}

void TestReplyParsers::policyLabels_data()
{
    // One label's line is replaced; the row checks what that does to the
    // record (fields not named keep the values of the full reply).
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("wan");
    QTest::addColumn<QString>("dstAddr");
    QTest::addColumn<QString>("dstMask");

    QTest::newRow("ICMP") << QByteArray("TCP/UDP") << QByteArray("ICMP") << 9 << 3 << "10.0.0.0"
                          << "255.0.0.0";
    // "TFTP" contains "FTP", yet the code taken is 3, so the longer name wins the match.
    QTest::newRow("TFTP beats FTP") << QByteArray("TCP/UDP") << QByteArray("TFTP") << 3 << 3 << "10.0.0.0"
                                    << "255.0.0.0";
    QTest::newRow("unknown word keeps -1") << QByteArray("TCP/UDP") << QByteArray("GRE") << -1 << 3 << "10.0.0.0"
                                           << "255.0.0.0";
    QTest::newRow("WAN with blank") << QByteArray("WAN3") << QByteArray("WAN 2") << 7 << 2 << "10.0.0.0"
                                    << "255.0.0.0";
    // A one-character value gives interface 0.
    QTest::newRow("WAN value too short") << QByteArray("WAN3") << QByteArray("W") << 7 << 0 << "10.0.0.0"
                                         << "255.0.0.0";
    QTest::newRow("bad address") << QByteArray("Dest IP: 10.0.0.0") << QByteArray("Dest IP: 10.0.0.x") << 7 << 3
                                 << "255.255.255.255"
                                 << "255.0.0.0";
    // Labels are looked for in reply order, so a Dest IP line placed before the interface line is
    // missed and the address keeps its default.
    QTest::newRow("dest IP before interface")
        << QByteArray("Network Interface: WAN3\r\nDest IP: 10.0.0.0\r\n")
        << QByteArray("Dest IP: 10.0.0.0\r\nNetwork Interface: WAN3\r\n") << 7 << 3 << "0.0.0.0"
        << "255.0.0.0";
    // The last mask has no line end, so it is not taken and stays 0.0.0.0.
    QTest::newRow("last mask without line end")
        << QByteArray("255.0.0.0\r\n> ") << QByteArray("255.0.0.0") << 7 << 3 << "10.0.0.0"
        << "0.0.0.0";
    // The length of 8 keeps the NUL; everything from the NUL on, both dest lines included, is
    // unseen.
    QTest::newRow("NUL cuts the reply") << QByteArray("Dest IP") << QByteArray("\0Dest IP", 8) << 7 << 3 << "0.0.0.0"
                                        << "0.0.0.0";
}

void TestReplyParsers::policyLabels()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, protocol);
    QFETCH(int, wan);
    QFETCH(QString, dstAddr);
    QFETCH(QString, dstMask);

    QByteArray reply = fullPolicyReply;
    // `replace` changes every occurrence; each `from` text appears once in the base reply.
    reply.replace(from, to);
    RouterConfig config{RouterConfig::NoDefaults{}};
    PolicyRecord record;
    QCOMPARE(PolicyListParser::ParsePolicy(config, View(reply), record), 1);
    QCOMPARE(record.protocol, protocol);
    QCOMPARE(int(record.wan), wan);
    QCOMPARE(Text(TextConvert::AddrToDotted(record.dstAddr)), dstAddr);
    QCOMPARE(Text(TextConvert::AddrToDotted(record.dstMask)), dstMask);
}

// Without the Protocol label, the parser returns 0 and leaves later fields at their defaults: the
// address compares equal to a fresh record's, and the interface is 65535.
void TestReplyParsers::policyWithoutProtocolIsLeftUnset()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    PolicyRecord record;
    QByteArray reply = fullPolicyReply;
    reply.replace("Protocol: ", "Proto: ");
    QCOMPARE(PolicyListParser::ParsePolicy(config, View(reply), record), 0);
    QCOMPARE(record.dstAddr, PolicyRecord{}.dstAddr);
    QCOMPARE(int(record.wan), 65535);

    // A huge malformed reply is read whole without harm.
    QByteArray junk(1 << 20, 'x');
    junk += "Protocol: ALL";
    // Reuses the record from the failed parse. The label is found, so the result is 1, but the
    // value has no line end.
    QCOMPARE(PolicyListParser::ParsePolicy(config, View(junk), record), 1);
    QCOMPARE(record.protocol, -1); // no line end: the value is not taken
}

QTEST_APPLESS_MAIN(TestReplyParsers)
#include "tst_replyparsers.moc"
