// The indexed policy file: what it reads (and flags), what it writes, and
// how its policies become the table.

#include "model/IndexedPolicyFile.h"

#include "model/PolicyCsv.h"
#include "model/RouterConfig.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyBuilder.h"
#include "tests/support/PolicyText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>

namespace {

// Tests the reader, writer and loader of a comma-separated policy file whose lines start with a
// policy index. Data rows feed raw bytes to Read, and Flags and Lines turn a result's flagged
// lines and policies into strings so whole lists compare at once. FillRouterTable and the last
// test build a RouterConfig whose router copy already holds each policy, so LoadInto's effect on
// used, deleted and pending indices shows. kProblems is indexed by each flag's problem number, so
// its order must follow the numbering Read gives problems.
const char* const kProblems[] = {"index", "repeated", "fields", "protocol", "port", "port order", "wan", "address"};

// "line: problem detail" for each flagged line, in order.
QStringList Flags(const IndexedPolicyFile::Result& result)
{
    QStringList flags;
    // Each flag becomes e.g. "2: port order 5": the line number counted from 1, the problem's
    // word, then the detail, which the rows show as a field count for "fields" and as the failing
    // field's position for field problems.
    for (const IndexedPolicyFile::Flag& flag : result.flagged)
        flags
            << QStringLiteral("%1: %2 %3").arg(flag.line).arg(QLatin1String(kProblems[flag.problem])).arg(flag.detail);
    return flags;
}

// Policies are written back through FormatLine, so expected strings are the writer's output, not
// the raw input text.
QStringList Lines(const std::vector<PolicyRecord>& policies)
{
    QStringList lines;
    for (const PolicyRecord& policy : policies)
        lines << QString::fromStdString(IndexedPolicyFile::FormatLine(policy));
    return lines;
}

IndexedPolicyFile::Result Read(const QByteArray& text)
{
    // The view spans exactly size() bytes, so leading bytes such as a byte-order mark reach Read
    // unchanged and no terminating NUL is relied on.
    return IndexedPolicyFile::Read(std::string_view(text.constData(), size_t(text.size())));
}

// A router's table as the load leaves it: the router's copy holds every
// policy, so nothing is pending.
void FillRouterTable(RouterConfig& config, std::initializer_list<int32_t> indices)
{
    for (const int32_t index : indices) {
        // Every policy gets the same protocol, destination and WAN, so the tests tell them apart
        // only by index.
        config.AppendPolicy(PolicyBuilder(index).Protocol(8).Destination("10.0.0.0", "255.0.0.0").Wan(2).Build());
        // Marking the just-appended policy as held by the router copy is what keeps it from being
        // pending.
        config.routerCopy.SetHeld(*config.policies.back());
    }
    // lastIndex is set to the last used index, or 0 for an empty table.
    config.lastIndex = config.usedIndices.empty() ? 0 : config.usedIndices.back();
}

// The eight fields after an index; the field-number row shows their positions: protocol 2, source
// address and mask 3 and 4, start and end port 5 and 6, WAN 7, destination address and mask 8 and
// 9.
const QByteArray kFields = "8,192.168.7.0,255.255.255.0,0,0,2,61.128.0.0,255.192.0.0";
// Differs from kFields in every field, so a line read into the wrong record shows in the compared
// text.
const QByteArray kOther = "0,192.168.1.0,255.255.255.0,443,443,1,203.0.113.128,255.255.255.128";

} // namespace

class TestIndexedPolicyFile : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void readsUnreadableLines_data();
    void readsUnreadableLines();
    void formatWritesWhatReadGivesBack();
    void loadIntoKeepsIndicesAndPendsTheRest();
    void plainPoliciesLoadAsClearAllAndLoadAll_data();
    void plainPoliciesLoadAsClearAllAndLoadAll();
};

void TestIndexedPolicyFile::read_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("policies");
    QTest::addColumn<QStringList>("flags");

    // 2147483647, the largest int32, is still an index, and a last line without a line end is read
    // like the others.
    QTest::newRow("gaps kept, CR LF and LF, no final line end")
        << "12," + kFields + "\r\n3," + kOther + "\n2147483647," + kFields
        << QStringList{"12," + kFields, "3," + kOther, "2147483647," + kFields} << QStringList{};
    // The mark is skipped only before the first index of the file; the last row shows the same
    // bytes after a comma failing the protocol field.
    QTest::newRow("byte-order mark before the first index") << "\xEF\xBB\xBF"
                                                               "5,"
            + kFields << QStringList{"5," + kFields} << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
    // Each rejected index is flagged with detail 1 and its line dropped: 0, 2147483648 past int32,
    // a plus sign, a leading blank, and no number at all.
    QTest::newRow("index 0, above the 32-bit range, signed, blank, no number")
        << "0," + kFields + "\n2147483648," + kFields + "\n+4," + kFields + "\n 4," + kFields + "\nx," + kFields
        << QStringList{} << QStringList{"1: index 1", "2: index 1", "3: index 1", "4: index 1", "5: index 1"};
    QTest::newRow("repeated index: the first line stands")
        << "7," + kFields + "\n8," + kOther + "\n7," + kOther << QStringList{"7," + kFields, "8," + kOther}
        << QStringList{"3: repeated 1"};
    // Lines of three or two fields fail on their count first, so the second index 1 is never
    // flagged as repeated.
    QTest::newRow("provider lines: their field count, not a repeated index")
        << QByteArray("1,1.0.1.0,255.255.255.0\n1,1.0.2.0,255.255.254.0\n2,1.0.8.0/21\n") << QStringList{}
        << QStringList{"1: fields 3", "2: fields 3", "3: fields 2"};
    // Empty lines at the end, CR LF or LF, neither flag nor add a policy.
    QTest::newRow("blank lines at the end are no lines") << "9," + kFields + "\r\n\r\n\n"
                                                         << QStringList{"9," + kFields} << QStringList{};
    // With no index the protocol 8 stands in the index place and the line has eight fields, not
    // nine.
    QTest::newRow("a plain policy line: eight fields, the protocol read as index")
        << kFields << QStringList{} << QStringList{"1: fields 8"};
    // A lone index has one field; a blank line in mid file is a line and fails as an index, yet
    // the policy after both is still read.
    QTest::newRow("index alone, blank line")
        << "4\n\n5," + kFields << QStringList{"5," + kFields} << QStringList{"1: fields 1", "2: index 1"};
    // Worked: protocol 10 fails at field 2, start port 80 above end 70 at 5, end port 65536 at 6,
    // WAN 5 at 7, and a destination mask with a leading zero at 9.
    QTest::newRow("field numbers count the index")
        << QByteArray("1,10,0.0.0.0,0.0.0.0,0,0,1,0.0.0.0,0.0.0.0\n"
                      "2,0,0.0.0.0,0.0.0.0,80,70,1,0.0.0.0,0.0.0.0\n"
                      "3,0,0.0.0.0,0.0.0.0,0,65536,1,0.0.0.0,0.0.0.0\n"
                      "4,0,0.0.0.0,0.0.0.0,0,0,5,0.0.0.0,0.0.0.0\n"
                      "5,0,0.0.0.0,0.0.0.0,0,0,1,0.0.0.0,010.0.0.0\n")
        << QStringList{} << QStringList{"1: protocol 2", "2: port order 5", "3: port 6", "4: wan 7", "5: address 9"};
    QTest::newRow("byte-order mark before the fields of a line")
        << "6,\xEF\xBB\xBF" + kFields << QStringList{} << QStringList{"1: protocol 2"};
}

void TestIndexedPolicyFile::read()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, policies);
    QFETCH(QStringList, flags);

    const IndexedPolicyFile::Result result = Read(text);
    QCOMPARE(Flags(result), flags);
    QCOMPARE(Lines(result.policies), policies);
    // Loaded into a table, every policy read is written at the next apply.
    RouterConfig config{RouterConfig::NoDefaults{}};
    IndexedPolicyFile::LoadInto(config, result.policies);
    // Nothing was put in this config's router copy, so each loaded policy must be pending.
    for (const PolicyRecord& policy : result.policies)
        QVERIFY(Pending(config, policy.index));
}

void TestIndexedPolicyFile::readsUnreadableLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("policies");
    QTest::addColumn<QString>("unreadable");
    QTest::addColumn<QStringList>("flags");

    // After the mark, everything past the next comma, commas included, is the kept text; Describe
    // shows it as "index (text)", and such lines add no policy and no flag.
    QTest::newRow("among policies, the text whole with its commas")
        << "3," + kFields + "\r\n12,unreadable,Protocol: GRE, Source IP: 1.2.3\r\n14," + kOther
        << QStringList{"3," + kFields, "14," + kOther} << "12 (Protocol: GRE, Source IP: 1.2.3)" << QStringList{};
    // With no third field the kept text is empty.
    QTest::newRow("the mark without a text") << QByteArray("5,unreadable") << QStringList{} << "5 ()" << QStringList{};
    // A kept unreadable line claims its index, so the later policy with 7 is the one flagged as
    // repeated.
    QTest::newRow("its index repeated by a policy") << "7,unreadable,Protocol: GRE\n7," + kFields << QStringList{}
                                                    << "7 (Protocol: GRE)" << QStringList{"2: repeated 1"};
    // The other way round, the policy stands and the unreadable line is dropped, leaving Describe
    // empty.
    QTest::newRow("a policy's index repeated by it")
        << "7," + kFields + "\n7,unreadable,Protocol: GRE" << QStringList{"7," + kFields} << ""
        << QStringList{"2: repeated 1"};
    // The mark matches only exactly: another case or an extra letter makes an ordinary line that
    // fails for its three fields.
    QTest::newRow("another spelling of the mark is no mark")
        << QByteArray("7,Unreadable,x\n8,unreadables,x\n9,unreadable") << QStringList{} << "9 ()"
        << QStringList{"1: fields 3", "2: fields 3"};
}

// A snapshot keeps a policy the router showed in a form Brisel cannot read
// by its index and text; every other line reads as before.
void TestIndexedPolicyFile::readsUnreadableLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, policies);
    QFETCH(QString, unreadable);
    QFETCH(QStringList, flags);

    const IndexedPolicyFile::Result result = Read(text);
    QCOMPARE(Flags(result), flags);
    QCOMPARE(Lines(result.policies), policies);
    QCOMPARE(QString::fromStdString(IndexedPolicyFile::Describe(result.unreadable)), unreadable);
    // Each kept line, written back with FormatLine and read again, must give exactly one
    // unreadable entry with the same text.
    for (const IndexedPolicyFile::Unreadable& kept : result.unreadable) {
        const IndexedPolicyFile::Result back = IndexedPolicyFile::Read(IndexedPolicyFile::FormatLine(kept));
        QCOMPARE(back.unreadable.size(), size_t(1));
        QCOMPARE(back.unreadable[0].shown, kept.shown);
    }
    // A line break in the text would split the line: it is written as '?'.
    QCOMPARE(IndexedPolicyFile::FormatLine({4, "a\r\nb"}), std::string("4,unreadable,a??b"));
}

void TestIndexedPolicyFile::formatWritesWhatReadGivesBack()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillRouterTable(config, {1, 2, 7, 2147483647});
    // Ports on the second policy give the round trip a line whose port fields are not zero.
    config.policies[1]->portStart = 80;
    config.policies[1]->portEnd = 8080;

    const std::string text = IndexedPolicyFile::Format(config);
    // Four policies give four CR LF endings, so the last line ends with one too.
    QCOMPARE(QByteArray::fromStdString(text).count("\r\n"), 4);
    QVERIFY(text.starts_with("1,8,0.0.0.0,0.0.0.0,0,0,2,10.0.0.0,255.0.0.0\r\n"));
    // After Format, no policy in the table is pending.
    for (const auto& record : config.policies)
        QVERIFY(!Pending(config, record->index));

    // Reading the text back must flag nothing and give the table's policies in order.
    const IndexedPolicyFile::Result back = IndexedPolicyFile::Read(text);
    QVERIFY(back.flagged.empty());
    std::vector<PolicyRecord> expected;
    for (const auto& record : config.policies)
        expected.push_back(*record);
    QCOMPARE(Lines(back.policies), Lines(expected));
}

void TestIndexedPolicyFile::loadIntoKeepsIndicesAndPendsTheRest()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillRouterTable(config, {1, 2, 5, 9});
    // The file lists 9, 3 and 2, out of order.
    std::vector<PolicyRecord> wanted = Read("9," + kOther + "\n3," + kFields + "\n2," + kFields).policies;

    IndexedPolicyFile::LoadInto(config, wanted);

    // The used indices come out sorted: 2 and 9 kept from the table, 3 added, and lastIndex is the
    // highest, 9.
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{2, 3, 9}));
    QCOMPARE(config.lastIndex, 9);
    // Indices 1 and 5, in the table but not in the file, become pending deletions.
    QCOMPARE(config.deletedIndices, (std::vector<int32_t>{1, 5}));
    QCOMPARE(PolicyText::Describe(config), QStringList({"2," + kFields, "3," + kFields, "9," + kOther}));
    // Indices 2 and 9, already held by the router, are pending too: each loaded policy is pending,
    // whether its index was used before or not.
    for (const int32_t index : {2, 3, 9})
        QVERIFY(Pending(config, index));
}

void TestIndexedPolicyFile::plainPoliciesLoadAsClearAllAndLoadAll_data()
{
    QTest::addColumn<QList<int>>("routerIndices");
    QTest::addColumn<int>("fileLines");

    QTest::newRow("file longer than a table with gaps") << QList<int>{1, 2, 5, 9} << 6;
    QTest::newRow("file shorter than the table") << QList<int>{1, 2, 3, 4, 5} << 2;
    QTest::newRow("empty file") << QList<int>{3, 4} << 0;
    QTest::newRow("empty table") << QList<int>{} << 3;
}

// brisel-cli numbers a plain file's lines 1, 2, 3 and loads them with
// LoadInto: the table, the pending deletions and the pending writes must be
// those the window's Clear All and "Load all" leave.
void TestIndexedPolicyFile::plainPoliciesLoadAsClearAllAndLoadAll()
{
    QFETCH(QList<int>, routerIndices);
    QFETCH(int, fileLines);

    QByteArray file;
    std::vector<PolicyRecord> numbered;
    // Odd lines take kFields and even ones kOther; each is parsed as a plain policy and given its
    // line number as index.
    for (int line = 1; line <= fileLines; ++line) {
        const QByteArray text = line % 2 ? kFields : kOther;
        file += text + "\r\n";
        PolicyRecord record;
        PolicyCsv::ParsePolicyLine(record, text.toStdString());
        record.index = line;
        numbered.push_back(record);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("policies.csv");
    {
        // The scope closes the file, flushing it, before LoadPolicyFile opens the path.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }

    RouterConfig window{RouterConfig::NoDefaults{}};
    RouterConfig cli{RouterConfig::NoDefaults{}};
    // Both configs start as the same table, held in full by their router copies.
    for (RouterConfig* config : {&window, &cli}) {
        for (const int index : routerIndices) {
            config->AppendPolicy(PolicyBuilder(index).Build());
            config->routerCopy.SetHeld(*config->policies.back());
        }
        // lastIndex is the last listed index, and each row lists its indices ascending.
        config->lastIndex = routerIndices.isEmpty() ? 0 : routerIndices.last();
    }
    // The window's order: Clear All first, then the whole file loaded from disk.
    window.ClearTable();
    // encodeName gives the path in the local 8-bit encoding for the std::string argument.
    QCOMPARE(PolicyCsv::LoadPolicyFile(window, QFile::encodeName(path).toStdString(), "1"), PolicyCsv::Loaded);
    IndexedPolicyFile::LoadInto(cli, numbered);

    QCOMPARE(PolicyText::Describe(cli), PolicyText::Describe(window));
    QCOMPARE(cli.usedIndices, window.usedIndices);
    QCOMPARE(cli.deletedIndices, window.deletedIndices);
    QCOMPARE(cli.lastIndex, window.lastIndex);
    // Pending state is compared for each policy of the cli table; equal Describe output already
    // shows both tables hold the same indices.
    for (const auto& record : cli.policies)
        QCOMPARE(Pending(cli, record->index), Pending(window, record->index));
}

QTEST_APPLESS_MAIN(TestIndexedPolicyFile)
#include "tst_indexedpolicyfile.moc"
