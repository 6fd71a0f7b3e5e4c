/*
 * Data-driven Qt tests pin down how TextConvert reads and prints IPv4 addresses and decimal
 * numbers. Each *_data method adds named rows of input bytes and expected results, and the
 * matching test method runs once per row. Addresses are checked by printing the parsed value back,
 * so a rejected text shows as 255.255.255.255. ParseDecimal16 is expected to saturate like
 * ParseDecimal and then keep the low 16 bits.
 */
#include "model/TextConvert.h"

#include <QTest>

#include <string>

using namespace TextConvert;

class TestTextConvert : public QObject
{
    Q_OBJECT

private slots:
    void dottedToAddr_data();
    void dottedToAddr();
    void addrToDottedRoundTrip();
    void parseDecimal_data();
    void parseDecimal();
    void parseDecimal16_data();
    void parseDecimal16();
};

void TestTextConvert::dottedToAddr_data()
{
    QTest::addColumn<QByteArray>("text");
    // Text rather than a number, so a failing row prints both addresses readably.
    QTest::addColumn<QString>("dotted"); // expected value, printed back

    QTest::newRow("plain") << QByteArray("192.168.1.0") << "192.168.1.0";
    QTest::newRow("mask") << QByteArray("255.255.255.0") << "255.255.255.0";
    QTest::newRow("empty is invalid") << QByteArray("") << "255.255.255.255";
    QTest::newRow("word is invalid") << QByteArray("Dest IP") << "255.255.255.255";
    QTest::newRow("part above 255") << QByteArray("1.2.3.256") << "255.255.255.255";
    QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << "255.255.255.255";
    QTest::newRow("leading blank") << QByteArray(" 1.2.3.4") << "255.255.255.255";
    QTest::newRow("trailing comma") << QByteArray("1.2.3.4,") << "255.255.255.255";
    // A blank ends the address and the rest is ignored, unlike the comma in the row above.
    QTest::newRow("trailing blank and text") << QByteArray("1.2.3.4 junk") << "1.2.3.4";
    // The last part fills the remaining low bytes, so "10.1" becomes 10.0.0.1.
    QTest::newRow("short form") << QByteArray("10.1") << "10.0.0.1";
    // 0x0a is hexadecimal 10 and the leading zero makes 010 octal 8.
    QTest::newRow("hex and octal") << QByteArray("0x0a.010.0.1") << "10.8.0.1";
    // The explicit length 15 keeps the NUL and the bytes after it in the view.
    QTest::newRow("NUL ends the text") << QByteArray("1.2.3.4\0garbage", 15) << "1.2.3.4";
}

void TestTextConvert::dottedToAddr()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, dotted);
    // Sized by the array, not by a terminator, so embedded NULs reach the parser.
    const uint32_t addr = DottedToAddr(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(QString::fromStdString(AddrToDotted(addr)), dotted);
}

void TestTextConvert::addrToDottedRoundTrip()
{
    // Network order: the first number is the first byte in memory.
    const uint32_t addr = DottedToAddr("10.20.30.40");
    // Looking at the bytes makes the check independent of the host's byte order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&addr);
    QCOMPARE(int(bytes[0]), 10);
    QCOMPARE(int(bytes[3]), 40);
    QCOMPARE(AddrToDotted(0), std::string("0.0.0.0"));
    QCOMPARE(AddrToDotted(0xFFFFFFFFu), std::string("255.255.255.255"));
}

void TestTextConvert::parseDecimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << QByteArray("42") << 42;
    QTest::newRow("leading blanks") << QByteArray(" \t\r\n\v\f7") << 7;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("minus sign") << QByteArray("-5") << -5;
    QTest::newRow("stops at non-digit") << QByteArray("12ab3") << 12;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
    // Whitespace is skipped only before the sign.
    QTest::newRow("blank after sign") << QByteArray("- 3") << 0;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(INT32_MIN);
    QTest::newRow("saturates high") << QByteArray("2147483648") << 2147483647;
    QTest::newRow("saturates low") << QByteArray("-2147483649") << int(INT32_MIN);
    // However many digits follow, the value stays at INT_MAX.
    QTest::newRow("very long digits") << QByteArray(5000, '9') << 2147483647;
    // \000 is an octal escape for NUL, followed by '2'; three bytes in all.
    QTest::newRow("NUL ends the text") << QByteArray("1\0002", 3) << 1;
}

void TestTextConvert::parseDecimal()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(ParseDecimal(std::string_view(text.constData(), size_t(text.size()))), value);
}

void TestTextConvert::parseDecimal16_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("in range") << QByteArray("65535") << 65535;
    QTest::newRow("65536 wraps to 0") << QByteArray("65536") << 0;
    // 65617 - 65536 = 81.
    QTest::newRow("65617 wraps to 81") << QByteArray("65617") << 81;
    QTest::newRow("minus one") << QByteArray("-1") << 65535;
    // Saturates at 2147483647 (0x7FFFFFFF), whose low 16 bits are 65535.
    QTest::newRow("saturated then wrapped") << QByteArray("99999999999") << 65535;
}

void TestTextConvert::parseDecimal16()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QCOMPARE(int(ParseDecimal16(std::string_view(text.constData(), size_t(text.size())))), value);
}

// The tests need no QApplication object.
QTEST_APPLESS_MAIN(TestTextConvert)
#include "tst_textconvert.moc"
