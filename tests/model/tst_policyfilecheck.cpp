/*
 * Runs PolicyFileCheck::Check over whole file texts and compares the flagged lines, the snapshot
 * verdict and the counted lines with each data row. A second table checks only the providerFile
 * verdict. The rows cover the sample files from the source tree, line ends and blank lines, the
 * nine-field snapshot form, and a good eight-field line with one field spoiled at a time. Flags
 * turns each flag into "line: problem detail" text, so each row can state what it expects as plain
 * strings.
 */
#include "model/PolicyFileCheck.h"

#include <QFile>
#include <QStringList>
#include <QTest>

namespace {

// Names looked up by each flag's problem value, so their order must follow the numeric problem
// codes or every expected string would name the wrong problem.
const char* const kProblems[] = {"fields", "protocol", "port", "port order", "wan", "address"};

// "line: problem detail" for each flagged line, in order.
QStringList Flags(const PolicyFileCheck::Result& result)
{
    QStringList flags;
    for (const PolicyFileCheck::Flag& flag : result.flagged)
        flags
            << QStringLiteral("%1: %2 %3").arg(flag.line).arg(QLatin1String(kProblems[flag.problem])).arg(flag.detail);
    return flags;
}

// If the demo file cannot be opened, the text "missing sample" is returned, so a row never checks
// an empty file by accident.
QByteArray SampleFile(const char* name)
{
    QFile file(QStringLiteral(BRISEL_SOURCE_DIR "/scripts/demo/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing sample");
}

// Eight fields that pass every check. The field rows split this line at its commas and replace one
// value, so field n in those rows is the nth value here: field 1 protocol, fields 2 and 3 source,
// fields 4 and 5 the port range 443-443, field 6 the WAN, fields 7 and 8 destination.
const QByteArray kGood = "0,192.168.1.0,255.255.255.0,443,443,1,203.0.113.128,255.255.255.128";

} // namespace

class TestPolicyFileCheck : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void providerFile_data();
    void providerFile();
};

// Columns: the raw file bytes, the expected flags in line order, whether the file reads as a
// snapshot, and how many lines are counted.
void TestPolicyFileCheck::check_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<int>("lines");

    // Most rows are built from this good line ending in CR LF.
    const QByteArray good = kGood + "\r\n";
    QTest::newRow("the sample policy file") << SampleFile("policies.csv") << QStringList{} << false << 8;
    QTest::newRow("LF line ends, no final one") << kGood + "\n" + kGood << QStringList{} << false << 2;
    // No flag and one line are expected, so the three leading bytes must not be read into the
    // first field.
    QTest::newRow("byte-order mark skipped") << "\xEF\xBB\xBF" + good << QStringList{} << false << 1;
    QTest::newRow("empty file") << QByteArray() << QStringList{} << false << 0;
    // Each line of defaults.csv is flagged with a field count of three. providerFile_data expects
    // this same file to count as a provider file.
    QTest::newRow("the sample defaults.csv")
        << SampleFile("defaults.csv") << QStringList{"1: fields 3", "2: fields 3", "3: fields 3", "4: fields 3",
                                                     "5: fields 3", "6: fields 3", "7: fields 3", "8: fields 3"}
        << false << 8;
    // Every line carries a leading index, which makes nine fields. The file is then a snapshot,
    // yet each line is still flagged with its count.
    QTest::newRow("a snapshot: nine fields, index first")
        << "1," + good + "7," + good << QStringList{"1: fields 9", "2: fields 9"} << true << 2;
    // A single nine-field line among eight-field ones does not make the file a snapshot.
    QTest::newRow("one nine-field line among policies")
        << good + "3," + good << QStringList{"2: fields 9"} << false << 2;
    // An inner blank line still counts as a line and is flagged with one field.
    QTest::newRow("blank line") << good + "\r\n" + good << QStringList{"2: fields 1"} << false << 3;
    // Trailing lines of blanks, tabs or bare line ends are not counted, so the count stays at 1.
    QTest::newRow("blank lines at the end are no lines") << good + "\r\n \t\r\n\n" << QStringList{} << false << 1;
    // An index-and-unreadable line with three fields keeps the file a snapshot, although the line
    // is still flagged.
    QTest::newRow("a snapshot with a policy the router showed unreadable")
        << "1," + good + "4,unreadable,Protocol: GRE\r\n"
        << QStringList{"1: fields 9", "2: fields 3"} << true << 2;
    QTest::newRow("a snapshot of unreadable policies only")
        << QByteArray("4,unreadable,Protocol: GRE\r\n6,unreadable\r\n") << QStringList{"1: fields 3", "2: fields 2"}
        << true << 2;
    QTest::newRow("snapshot with a blank last line") << "1," + good + "7," + good + "\r\n"
                                                     << QStringList{"1: fields 9", "2: fields 9"} << true << 2;
    QTest::newRow("seven fields") << QByteArray("0,0.0.0.0,0.0.0.0,1,2,1,0.0.0.0\r\n") << QStringList{"1: fields 7"}
                                  << false << 1;

    // One field changed in an otherwise good line: field number, text, flag.
    const struct
    {
        // The field is 1-based. The text replaces that field, and the flag is the single string
        // expected for the line that results.
        int field;
        const char* text;
        const char* flag;
    } fields[] = {
        {1, "10", "1: protocol 1"},
        {1, "", "1: protocol 1"},
        {1, " 8", "1: protocol 1"},
        {1, "+8", "1: protocol 1"},
        {2, "192.168.1", "1: address 2"},
        {3, "255.255.255.0x", "1: address 3"},
        {4, "65536", "1: port 4"},
        {4, "-1", "1: port 4"},
        {4, "99999999999", "1: port 4"},
        {5, "http", "1: port 5"},
        {5, "442", "1: port order 4"},
        {6, "0", "1: wan 6"},
        {6, "5", "1: wan 6"},
        {7, "256.0.0.1", "1: address 7"},
        {7, "010.0.0.1", "1: address 7"},
        {7, "1.2.3.4.5", "1: address 7"},
        {8, "", "1: address 8"},
        {8, "255.255.255.128\t", "1: address 8"},
    };
    // Each row gives a one-line file with a single altered field. For {5, "442"} the range runs
    // from 443 down to 442, and the flag reports field 4 with "port order".
    for (const auto& row : fields) {
        QList<QByteArray> parts = kGood.split(',');
        parts[row.field - 1] = row.text;
        // The row name is formatted from the data, for example: field 4 "65536".
        QTest::addRow("field %d \"%s\"", row.field, row.text)
            << parts.join(',') + "\r\n"
            << QStringList{QString::fromLatin1(row.flag)} << false << 1;
    }
    // Bounds that must pass: protocol 9, ports 0 and 65535, WAN 4, and masks of all ones and all
    // zeros. The field rows show protocol 10 and WANs 0 and 5 failing.
    QTest::newRow("edge values pass") << QByteArray("9,0.0.0.0,255.255.255.255,0,65535,4,1.0.0.0,0.0.0.0")
                                      << QStringList{} << false << 1;
    QTest::newRow("the first problem of each line, by line number")
        << good + "11,x\r\n" + good + "8,0.0.0.0,0.0.0.0,9,8,1,0.0.0.0,0.0.0.0\r\n"
        << QStringList{"2: fields 2", "4: port order 4"} << false << 4;
}

void TestPolicyFileCheck::check()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, flags);
    QFETCH(bool, snapshot);
    QFETCH(int, lines);

    // The view covers the whole array by its size, so bytes after a NUL are checked as well. It
    // points into text, which outlives the call.
    const PolicyFileCheck::Result result = PolicyFileCheck::Check(std::string_view(text.constData(), text.size()));
    QCOMPARE(Flags(result), flags);
    QCOMPARE(result.snapshot, snapshot);
    // The value is cast so that QCOMPARE sees the same type as the int column.
    QCOMPARE(int(result.lines), lines);
}

// Only the sample defaults.csv and a file of group,network lines count as provider files. A policy
// line among them, an inner blank line, a policy file or an empty file all give false.
void TestPolicyFileCheck::providerFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("providerFile");

    QTest::newRow("the sample defaults.csv") << SampleFile("defaults.csv") << true;
    QTest::newRow("two-field networks") << QByteArray("1,1.0.1.0/24\n2,1.0.2.0/23\n") << true;
    QTest::newRow("one policy among them") << QByteArray("1,1.0.1.0/24\n") + kGood << false;
    QTest::newRow("a blank line among them") << QByteArray("1,1.0.1.0/24\n\n2,1.0.2.0/23\n") << false;
    QTest::newRow("a policy file") << kGood << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestPolicyFileCheck::providerFile()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, providerFile);
    // Only the providerFile member is compared. Flags and line counts are covered by check.
    QCOMPARE(PolicyFileCheck::Check(std::string_view(text.constData(), text.size())).providerFile, providerFile);
}

// No application object is created; these tests only call plain functions.
QTEST_APPLESS_MAIN(TestPolicyFileCheck)
#include "tst_policyfilecheck.moc"
