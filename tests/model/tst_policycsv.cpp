/*
 * Tests PolicyCsv's line parsing, its formatting, its saving of a RouterConfig table to CRLF
 * files, and its loading of such files as new policies at a given index. A load moves the
 * following policies up and keeps usedIndices, deletedIndices and lastIndex consistent.
 * LiteralTable replays the loading rule one line at a time, and a seeded random run compares it
 * with the real load. Every file goes into one QTemporaryDir, and the fileCount member gives each
 * file a fresh name. The final test follows a faulty field from parse through PolicyFileCheck,
 * ApplyPlan, ApplySettlement and a save-and-reload cycle.
 */
#include "ModelFixtures.h"

#include "model/ApplyPlan.h"
#include "model/ApplySettlement.h"
#include "model/PolicyCsv.h"
#include "model/PolicyFileCheck.h"
#include "model/RouterConfig.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

using namespace ModelFixtures;

namespace {

std::string Format(const PolicyRecord& record)
{
    return PolicyCsv::FormatPolicyLine(record);
}

// The loading rule done exactly as described, one renumbering per line, as
// the reference for the fast implementation.
struct LiteralTable
{
    // The fields mirror the config's usedIndices, records, deletedIndices and lastIndex, with
    // records kept by value.
    std::vector<int32_t> used;
    std::vector<PolicyRecord> records;
    std::vector<int32_t> deleted;
    int32_t lastIndex = 0;

    // Everything is copied, so loading the real config afterwards leaves this reference untouched.
    explicit LiteralTable(const RouterConfig& config)
        : used(config.usedIndices),
          deleted(config.deletedIndices),
          lastIndex(config.lastIndex)
    {
        for (const auto& record : config.policies)
            records.push_back(*record);
    }
    // An index is appended only if it is absent, so the order of entries is the order in which
    // they were first added. Repeats already in the list stay.
    void AddDeleted(int32_t index)
    {
        if (std::find(deleted.begin(), deleted.end(), index) == deleted.end())
            deleted.push_back(index);
    }
    // Only the first occurrence is erased, so a repeated entry leaves one copy behind.
    void RemoveDeleted(int32_t index)
    {
        const auto it = std::find(deleted.begin(), deleted.end(), index);
        if (it != deleted.end())
            deleted.erase(it);
    }
    // pos is the first used entry at or above first, and following counts the entries from pos to
    // the end. Inserting at pos keeps those entries as the last `following` ones for every line.
    void Load(const std::vector<std::string>& lines, int32_t first)
    {
        size_t pos = std::find_if(used.begin(), used.end(), [first](int32_t i) { return i >= first; }) - used.begin();
        const size_t following = used.size() - pos;
        int32_t next = first;
        for (const std::string& line : lines) {
            // Before each line, every following policy moves up by one. Its old index goes into
            // deleted and its new index leaves it. For {1,2,3} with two lines at 2, deleted
            // becomes {4} and used becomes {1..5}.
            for (size_t p = used.size() - following; p < used.size(); ++p) {
                AddDeleted(records[p].index);
                records[p].index += 1;
                used[p] = records[p].index;
                RemoveDeleted(records[p].index);
            }
            PolicyRecord record;
            PolicyCsv::ParsePolicyLine(record, line);
            // The index is set after parsing, because the parser leaves index as it was, as
            // parseLine checks.
            record.index = next;
            used.insert(used.begin() + pos, next);
            records.insert(records.begin() + pos, record);
            RemoveDeleted(next);
            ++pos;
            ++next;
        }
        // lastIndex becomes the last used entry, which is not necessarily the largest entry when a
        // disordered table is loaded.
        lastIndex = used.empty() ? 0 : used.back();
    }
};

// Compares the model with the reference; returns a description of the first
// difference, or an empty text.
QString Difference(const RouterConfig& config, const LiteralTable& expected)
{
    // The checks run in a fixed order, and only the first difference is described. deletedIndices
    // is compared with its order, and both lists are printed.
    if (config.usedIndices != expected.used)
        return "usedIndices";
    if (config.deletedIndices != expected.deleted)
        return "deletedIndices " + QString(QTest::toString(config.deletedIndices)) + " vs "
            + QTest::toString(expected.deleted);
    if (config.lastIndex != expected.lastIndex)
        return "lastIndex";
    if (config.policies.size() != expected.records.size())
        return "policy count";
    for (size_t i = 0; i < expected.records.size(); ++i) {
        const PolicyRecord& a = *config.policies[i];
        const PolicyRecord& b = expected.records[i];
        // Records are compared by index and by formatted text, so any field that formatting prints
        // must match.
        if (a.index != b.index || Format(a) != Format(b))
            return QString("record %1").arg(i);
    }
    return {};
}

// These lines include a blank one and a two-field one, so random files also contain empty and
// short lines.
const char* const sampleLines[] = {
    "0,192.168.1.0,255.255.255.0,80,80,2,10.0.0.0,255.0.0.0",
    "8,0.0.0.0,0.0.0.0,0,0,1,58.0.0.0,255.0.0.0",
    "",
    "9,1.1.1.1",
    "7,10.0.0.1,255.255.255.255,1,65535,4,20.0.0.0,255.255.0.0",
};

} // namespace

// One QTemporaryDir lives for the whole run, and fileCount keeps the names of written files
// unique.
class TestPolicyCsv : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void parseLine_data();
    void parseLine();
    void formatLeavesTheRecordAlone();
    void saveWritesCrLfLines();
    void saveEmptyTable();
    void saveFailsWhenFileCannotBeCreated();
    void saveThenReplaceRoundTrip();
    void insert_data();
    void insert();
    void loadReadsEveryLine_data();
    void loadReadsEveryLine();
    void loadCannotOpen();
    void loadRefusals_data();
    void loadRefusals();
    void loadMatchesStepByStepRule();
    void fieldsNotAsWrittenAreNeverSent_data();
    void fieldsNotAsWrittenAreNeverSent();

private:
    QString WriteLines(const QByteArray& text);

    QTemporaryDir dir;
    int fileCount = 0;
};

// This runs before each test function and fails the function if the temporary directory could not
// be made.
void TestPolicyCsv::init()
{
    QVERIFY(dir.isValid());
}

QString TestPolicyCsv::WriteLines(const QByteArray& text)
{
    // The pre-increment names the files policies1.csv, policies2.csv and so on. An empty path is
    // returned when the write fails.
    const QString path = dir.filePath(QString("policies%1.csv").arg(++fileCount));
    if (!WriteFile(path, text))
        return {};
    return path;
}

void TestPolicyCsv::parseLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("formatted");

    QTest::newRow("well formed") << QByteArray("0,192.168.1.0,255.255.255.0,80,80,2,10.0.0.0,255.0.0.0")
                                 << QByteArray("0,192.168.1.0,255.255.255.0,80,80,2,10.0.0.0,255.0.0.0");
    // An empty line still gives a record, and the expected text shows the values the parser fills
    // in for absent fields.
    QTest::newRow("empty line") << QByteArray(
        "") << QByteArray("0,255.255.255.255,255.255.255.255,0,0,0,255.255.255.255,255.255.255.255");
    QTest::newRow("no comma: all in field 8")
        << QByteArray("1.2.3.4") << QByteArray("0,255.255.255.255,255.255.255.255,0,0,0,255.255.255.255,1.2.3.4");
    // After a missing comma the search starts again at the line's start.
    QTest::newRow("one comma cycles") << QByteArray("7,65617")
                                      << QByteArray("7,255.255.255.255,0.0.0.7,0,7,0,0.0.0.7,0.1.0.81");
    // The ninth field stays part of the eighth, and the joined text is no address, so it prints as
    // 255.255.255.255.
    QTest::newRow("extra field joins field 8") << QByteArray("1,1.1.1.1,2.2.2.2,3,4,5,6.6.6.6,7.7.7.7,x")
                                               << QByteArray("1,1.1.1.1,2.2.2.2,3,4,5,6.6.6.6,255.255.255.255");
    // The 16-bit fields wrap: 70000 becomes 70000-65536 = 4464, -1 becomes 65535 and 65536 becomes
    // 0. The first field keeps -1.
    QTest::newRow("16-bit fields wrap") << QByteArray("-1,0.0.0.0,0.0.0.0,70000,-1,65536,0.0.0.0,0.0.0.0")
                                        << QByteArray("-1,0.0.0.0,0.0.0.0,4464,65535,0,0.0.0.0,0.0.0.0");
    QTest::newRow("NUL ends the line") << QByteArray("9,1.1.1.1\0,2,3,4,5,6,7", 23)
                                       << QByteArray("9,255.255.255.255,0.0.0.9,0,9,0,0.0.0.9,1.1.1.1");
}

void TestPolicyCsv::parseLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, formatted);
    PolicyRecord record;
    record.index = 12;
    // The parse returns 1 for every row here, and the index set before parsing survives.
    QCOMPARE(PolicyCsv::ParsePolicyLine(record, std::string_view(line.constData(), size_t(line.size()))), 1);
    QCOMPARE(record.index, 12);
    QCOMPARE(QByteArray::fromStdString(Format(record)), formatted + "\n");
    // The next apply writes the policy only when the line was taken as written.
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(std::make_unique<PolicyRecord>(record));
    // A policy that is not from the router is pending for the next apply exactly when the line had
    // no field faults.
    QCOMPARE(Pending(config, 12), record.fieldFaults == 0);
}

// Saving a table must not mark its policies as edits.
void TestPolicyCsv::formatLeavesTheRecordAlone()
{
    const PolicyRecord record; // a reset record prints its unset values
    // A default record still prints eight fields with its unset values, and formatting must not
    // mark it as changed.
    QCOMPARE(PolicyCsv::FormatPolicyLine(record), std::string("-1,0.0.0.0,0.0.0.0,0,0,65535,0.0.0.0,0.0.0.0\n"));
}

void TestPolicyCsv::saveWritesCrLfLines()
{
    // The table holds policies 4 and 9 plus a deleted 3. HoldTable makes it match the router, so
    // nothing is pending before the save.
    RouterConfig config{RouterConfig::NoDefaults{}};
    auto record = MakePolicy(4, 0, "10.0.0.0", "255.0.0.0", 2);
    record->srcAddr = TextConvert::DottedToAddr("192.168.1.0");
    record->srcMask = TextConvert::DottedToAddr("255.255.255.0");
    record->portStart = record->portEnd = 80;
    config.AppendPolicy(std::move(record));
    config.AppendPolicy(MakePolicy(9, 9, "20.0.0.0", "255.255.0.0", 1));
    config.deletedIndices = {3};
    HoldTable(config);

    // The file starts with other text, so the save must replace its contents rather than append.
    const QString path = WriteLines("old contents that must go\n");
    QVERIFY(PolicyCsv::SavePolicyFile(config, path.toStdString()));
    // Each line starts with the protocol rather than the index, so indices are not stored and come
    // back from the load position.
    QCOMPARE(ReadFile(path),
             QByteArray("0,192.168.1.0,255.255.255.0,80,80,2,10.0.0.0,255.0.0.0\r\n"
                        "9,0.0.0.0,0.0.0.0,0,0,1,20.0.0.0,255.255.0.0\r\n"));
    // Saving is not an edit: the table is left as it was.
    QVERIFY(!Pending(config, 4));
    QVERIFY(!Pending(config, 9));
}

void TestPolicyCsv::saveEmptyTable()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    const QString path = dir.filePath("empty.csv");
    QVERIFY(PolicyCsv::SavePolicyFile(config, path.toStdString()));
    // An empty table still creates the file, with no bytes in it.
    QVERIFY(QFile::exists(path));
    QCOMPARE(ReadFile(path), QByteArray());
}

void TestPolicyCsv::saveFailsWhenFileCannotBeCreated()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillTable(config, {1});
    // The three failure cases are a missing directory, a path that is a directory, and a device
    // that fails writes where one exists.
    QVERIFY(!PolicyCsv::SavePolicyFile(config, dir.filePath("no/such/dir/x.csv").toStdString()));
    QVERIFY(!PolicyCsv::SavePolicyFile(config, dir.path().toStdString())); // a directory
    if (QFile::exists("/dev/full"))
        QVERIFY(!PolicyCsv::SavePolicyFile(config, "/dev/full")); // disk full while writing
}

void TestPolicyCsv::saveThenReplaceRoundTrip()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(MakePolicy(2, 1, "10.0.0.0", "255.0.0.0", 3));
    config.AppendPolicy(MakePolicy(5, 8, "20.0.0.0", "255.255.0.0", 4));
    config.AppendPolicy(MakePolicy(9, 9, "30.0.0.0", "255.255.255.0", 1));
    config.lastIndex = 9;
    std::vector<std::string> lines;
    for (const auto& record : config.policies)
        lines.push_back(Format(*record));
    const std::string path = dir.filePath("round.csv").toStdString();
    QVERIFY(PolicyCsv::SavePolicyFile(config, path));

    HoldTable(config);
    // The held table of 2, 5 and 9 is cleared and reloaded at 1. The policies become 1, 2 and 3,
    // so the old 5 and 9 end up deleted, while 2 is in use again.
    config.ClearTable();
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, path, "1"), PolicyCsv::Loaded);
    QCOMPARE(config.usedIndices, Indices({1, 2, 3}));
    QCOMPARE(config.lastIndex, 3);
    QCOMPARE(config.deletedIndices, Indices({5, 9})); // 2 is in use again
    for (size_t i = 0; i < lines.size(); ++i) {
        QCOMPARE(config.policies[i]->index, int32_t(i + 1));
        // Every reloaded policy is pending, because each one now sits at an index the router held
        // differently or not at all.
        QVERIFY(Pending(config, int32_t(i + 1)));
        QCOMPARE(Format(*config.policies[i]), lines[i]);
    }
}

void TestPolicyCsv::insert_data()
{
    QTest::addColumn<std::vector<int32_t>>("table");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("at");
    QTest::addColumn<std::vector<int32_t>>("indices");
    // Each entry is 0 or 1 for the policy at that position in the table after the load.
    QTest::addColumn<std::vector<int32_t>>("pending"); // per position
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<std::vector<int32_t>>("deleted");

    // The two lines take 2 and 3, while old 2 and 3 move to 4 and 5. The running adds and removes
    // leave only 4 in deleted.
    QTest::newRow("two lines at 2") << Indices({1, 2, 3}) << 2 << QByteArray("2") << Indices({1, 2, 3, 4, 5})
                                    << Indices({0, 1, 1, 1, 1}) << 5 << Indices({4});
    // Only policies at or above the load index move, so 5 goes to 6 and joins deleted, while 1 and
    // 2 stay unchanged and not pending.
    QTest::newRow("gaps are kept") << Indices({1, 2, 5}) << 1 << QByteArray("3") << Indices({1, 2, 3, 6})
                                   << Indices({0, 0, 1, 1}) << 6 << Indices({5});
    // No index is at or above 7, so nothing moves and nothing is deleted.
    QTest::newRow("above every index") << Indices({1, 2}) << 2 << QByteArray("7") << Indices({1, 2, 7, 8})
                                       << Indices({0, 0, 1, 1}) << 8 << Indices({});
    // The load index is read from " 1" despite the leading space. Every policy moves up, so all
    // five positions are pending.
    QTest::newRow("in front of all") << Indices({1, 2}) << 3 << QByteArray(" 1") << Indices({1, 2, 3, 4, 5})
                                     << Indices({1, 1, 1, 1, 1}) << 5 << Indices({4});
    // A file with no lines changes nothing, and an empty table keeps lastIndex at 0.
    QTest::newRow("empty file") << Indices({1, 2}) << 0 << QByteArray("1") << Indices({1, 2}) << Indices({0, 0}) << 2
                                << Indices({});
    QTest::newRow("empty file, empty table")
        << Indices({}) << 0 << QByteArray("1") << Indices({}) << Indices({}) << 0 << Indices({});
}

void TestPolicyCsv::insert()
{
    QFETCH(std::vector<int32_t>, table);
    QFETCH(int, lines);
    QFETCH(QByteArray, at);
    QFETCH(std::vector<int32_t>, indices);
    QFETCH(std::vector<int32_t>, pending);
    QFETCH(int, lastIndex);
    QFETCH(std::vector<int32_t>, deleted);

    // The router holds the table, each policy with its own protocol, so that
    // a policy moved to another index differs from the router's one there.
    RouterConfig config{RouterConfig::NoDefaults{}};
    // Protocols are index % 10, so a policy moved to another index differs from what the router
    // holds there.
    for (int32_t index : table)
        config.AppendPolicy(MakePolicy(index, index % 10));
    HoldTable(config);
    config.lastIndex = table.empty() ? 0 : table.back();
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "4,1.1.1.1,255.255.255.255,80,80,1,2.2.2.2,255.255.255.255\r\n";
    const QString path = WriteLines(text);
    // Every row is expected to load. The indices, pending marks, lastIndex and deleted list are
    // then checked against the row.
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, path.toStdString(), at.toStdString()), PolicyCsv::Loaded);
    QCOMPARE(config.usedIndices, indices);
    std::vector<int32_t> marks;
    for (const auto& record : config.policies)
        marks.push_back(Pending(config, record->index));
    QCOMPARE(marks, pending);
    QCOMPARE(config.lastIndex, lastIndex);
    QCOMPARE(config.deletedIndices, deleted);
}

void TestPolicyCsv::loadReadsEveryLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::vector<int32_t>>("protocols");

    QTest::newRow("no final line end") << QByteArray("4,a\n5,b") << Indices({4, 5});
    QTest::newRow("blank line in the middle is TCP") << QByteArray("4,\r\n\r\n5,\r\n") << Indices({4, 0, 5});
    // A CR not followed by LF stays part of the line, so "4,\r5," is a single policy with protocol
    // 4.
    QTest::newRow("lone CR is not a line end") << QByteArray("4,\r5,\n") << Indices({4});
    // The explicit length 8 keeps the NUL. The text after the NUL does not change the line's
    // protocol of 4.
    QTest::newRow("NUL inside a line") << QByteArray("4,\0007\n5,\n", 8) << Indices({4, 5});
    QTest::newRow("only a line feed: no policy") << QByteArray("\n") << Indices({});
    QTest::newRow("blank lines at the end are no policies") << QByteArray("4,\r\n\r\n \t\r\n\n") << Indices({4});
    // A 2^20-digit protocol saturates to INT32_MAX instead of failing, and the next line still
    // loads.
    QTest::newRow("1 MB line") << QByteArray(1 << 20, '9') + ",\n5,\n" << Indices({INT32_MAX, 5});
    QTest::newRow("UTF-8 byte-order mark at the start skipped") << QByteArray("\xEF\xBB\xBF"
                                                                              "8,\r\n5,\r\n")
                                                                << Indices({8, 5});
    // A byte-order mark is skipped only at the very start of the file. Later, its bytes make the
    // field read as protocol 0.
    QTest::newRow("byte-order mark later is text") << QByteArray("4,\n\xEF\xBB\xBF"
                                                                 "8,\n")
                                                   << Indices({4, 0});
}

void TestPolicyCsv::loadReadsEveryLine()
{
    QFETCH(QByteArray, text);
    QFETCH(std::vector<int32_t>, protocols);
    RouterConfig config{RouterConfig::NoDefaults{}};
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, WriteLines(text).toStdString(), "1"), PolicyCsv::Loaded);
    std::vector<int32_t> read;
    for (const auto& record : config.policies)
        read.push_back(record->protocol);
    QCOMPARE(read, protocols);
    // Loading at 1 into an empty table numbers the policies 1..n, so lastIndex equals the number
    // of policies.
    QCOMPARE(config.lastIndex, int32_t(protocols.size()));
}

void TestPolicyCsv::loadCannotOpen()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillTable(config, {1, 3});
    HoldTable(config);
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, dir.filePath("absent.csv").toStdString(), "1"),
             PolicyCsv::LoadCannotOpen);
    // Neither a missing file nor a directory may change the table, its pending marks or the
    // deleted list.
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, dir.path().toStdString(), "1"), PolicyCsv::LoadCannotOpen);
    QCOMPARE(config.usedIndices, Indices({1, 3}));
    QVERIFY(!Pending(config, 1));
    QVERIFY(config.deletedIndices.empty());
}

void TestPolicyCsv::loadRefusals_data()
{
    QTest::addColumn<int>("highest"); // the table holds 1 and this index
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("at");
    QTest::addColumn<int>("result");

    const int max = INT32_MAX;
    // With {1, highest} and two lines at 2, highest moves up by 2. Starting from max-2 it lands
    // exactly on INT32_MAX, while max-1 would pass the limit and is refused.
    QTest::newRow("following policy moves to the limit") << max - 2 << 2 << QByteArray("2") << int(PolicyCsv::Loaded);
    QTest::newRow("following policy would pass it") << max - 1 << 2 << QByteArray("2") << int(PolicyCsv::LoadRefused);
    // Two lines at 2147483646 take 2147483646 and 2147483647. Starting at 2147483647, the second
    // line would need 2^31.
    QTest::newRow("new policy lands on the limit") << 5 << 2 << QByteArray("2147483646") << int(PolicyCsv::Loaded);
    QTest::newRow("new policy would pass it") << 5 << 2 << QByteArray("2147483647") << int(PolicyCsv::LoadRefused);
    // The over-long index text is accepted, per the row name, and a single line still fits.
    QTest::newRow("index text saturates") << 5 << 1 << QByteArray("99999999999") << int(PolicyCsv::Loaded);
    // Index 0, text that is not a number and a negative index are all refused.
    QTest::newRow("index 0") << 5 << 1 << QByteArray("0") << int(PolicyCsv::LoadRefused);
    QTest::newRow("index not a number") << 5 << 1 << QByteArray("x") << int(PolicyCsv::LoadRefused);
    QTest::newRow("negative index") << 5 << 1 << QByteArray("-3") << int(PolicyCsv::LoadRefused);
}

void TestPolicyCsv::loadRefusals()
{
    QFETCH(int, highest);
    QFETCH(int, lines);
    QFETCH(QByteArray, at);
    QFETCH(int, result);

    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(MakePolicy(1));
    config.AppendPolicy(MakePolicy(highest));
    config.lastIndex = highest;
    config.deletedIndices = {7};
    HoldTable(config);
    const QString path = WriteLines(QByteArray("8,1.1.1.1,0.0.0.0,0,0,1,2.2.2.2,255.0.0.0\n").repeated(lines));
    QCOMPARE(int(PolicyCsv::LoadPolicyFile(config, path.toStdString(), at.toStdString())), result);
    // A refused load must leave everything as before, including the pre-set deleted entry 7 and
    // the held state of the highest policy.
    if (result == PolicyCsv::LoadRefused) {
        QCOMPARE(config.usedIndices, Indices({1, highest}));
        QCOMPARE(config.policies.size(), size_t{2});
        QCOMPARE(config.policies.back()->index, highest);
        QVERIFY(!Pending(config, highest));
        QCOMPARE(config.lastIndex, highest);
        QCOMPARE(config.deletedIndices, Indices({7}));
    } else {
        // After a successful load, lastIndex must be the last used index and the used list must
        // stay ascending.
        QCOMPARE(config.policies.size(), size_t(2 + lines));
        QVERIFY(config.lastIndex > 0);
        QCOMPARE(config.lastIndex, config.usedIndices.back());
        QVERIFY(std::is_sorted(config.usedIndices.begin(), config.usedIndices.end()));
    }
}

void TestPolicyCsv::loadMatchesStepByStepRule()
{
    // A fixed seed makes each failing round repeat, and the round number is in the failure
    // message.
    std::mt19937 random(20261212);
    // The result lies in [0, n), so n must be positive.
    auto below = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 3000; ++round) {
        RouterConfig config{RouterConfig::NoDefaults{}};
        // Mostly well-formed ascending tables; now and then a disordered
        // one, with repeated indices, as a broken router reply could leave.
        const bool disordered = below(8) == 0;
        int32_t index = 0;
        const int size = below(7);
        for (int i = 0; i < size; ++i) {
            // Ordered tables step up by 1 to 3. Disordered ones draw each index from 1 to 10, so
            // repeats and descents occur.
            index = disordered ? 1 + below(10) : index + 1 + below(3);
            config.AppendPolicy(MakePolicy(index, below(10)));
        }
        config.lastIndex = config.usedIndices.empty() ? 0 : config.usedIndices.back();
        // Because highest is at least 1, the deleted indices and the load index are drawn from
        // non-empty ranges even for an empty table.
        const int highest = std::max(index, 1);
        for (int i = below(7); i > 0; --i)
            config.AddDeleted(1 + below(highest + 8));
        if (below(10) == 0 && !config.deletedIndices.empty())
            config.deletedIndices.push_back(config.deletedIndices.front()); // a repeat
        // Shuffling makes the deleted list unsorted, and Difference compares it in order.
        std::shuffle(config.deletedIndices.begin(), config.deletedIndices.end(), random);

        std::vector<std::string> lines;
        QByteArray text;
        for (int i = below(6); i > 0; --i) {
            lines.push_back(sampleLines[below(std::size(sampleLines))]);
            text += QByteArray::fromStdString(lines.back()) + (below(2) ? "\r\n" : "\n");
        }
        if (!lines.empty() && !lines.back().empty() && below(3) == 0)
            text.chop(text.endsWith("\r\n") ? 2 : 1); // last line without line end
        const int32_t first = 1 + below(highest + 3);
        // Blank lines at the end of a file are no policies.
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();

        // The reference is built from the config before the load changes that config.
        LiteralTable expected(config);
        expected.Load(lines, first);
        const QString path = WriteLines(text);
        QCOMPARE(PolicyCsv::LoadPolicyFile(config, path.toStdString(), std::to_string(first)), PolicyCsv::Loaded);
        const QString difference = Difference(config, expected);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QString("round %1: %2").arg(round).arg(difference)));
        // Each round's file is removed, so the 3000 rounds do not pile up files in the directory.
        QFile::remove(path);
    }
}

void TestPolicyCsv::fieldsNotAsWrittenAreNeverSent_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("text");
    // Bits of the fields marked, field n as bit n-1; 0x100 for a line that
    // is not eight fields.
    QTest::addColumn<int>("faults");

    // field is the 1-based field to replace, with 0 meaning the line as written and -1 meaning
    // text that replaces the whole line.
    const struct
    {
        int field;
        const char* text;
        int faults;
    } rows[] = {
        {0, "", 0},         // the good line itself
        {4, "70000", 0x08}, // wraps to 4464
        {5, "65536", 0x10},
        {4, "-1", 0x08},
        {4, "", 0x08},
        {4, " 80", 0x08},
        {4, "500", 0x18}, // start above end (80)
        {6, "0", 0x20},
        {6, "65537", 0x20}, // wraps to WAN 1
        {1, "10", 0x01},
        {7, "1.2.3", 0x40},      // inet_addr reads 1.2.0.3
        {7, "10", 0x40},         // 0.0.0.10
        {7, "010.0.0.1", 0x40},  // octal: 8.0.0.1
        {7, "0x0A.0.0.1", 0x40}, // hex: 10.0.0.1
        {2, "192.168.1.256", 0x02},
        {3, "", 0x04},
        {8, "255.0.0.0 ", 0x80},
        {-1, "0,1.1.1.0,255.255.255.0,80,80,1,2.2.2.0", 0x100}, // seven fields
        {-1, "", 0x100},
    };
    // Each row is named after its field and text.
    for (const auto& row : rows)
        QTest::addRow("field %d \"%s\"", row.field, row.text) << row.field << QByteArray(row.text) << row.faults;
}

// Whatever a line says that the model cannot keep is marked when it loads,
// the same lines the load check flags; the apply plan never writes them.
void TestPolicyCsv::fieldsNotAsWrittenAreNeverSent()
{
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    QFETCH(int, faults);

    // This line has no faults, so each row changes exactly one thing.
    QByteArray line = "0,10.0.0.0,255.0.0.0,80,80,1,1.1.1.0,255.255.255.0";
    if (field > 0) {
        QList<QByteArray> parts = line.split(',');
        parts[field - 1] = text;
        line = parts.join(',');
    } else if (field < 0) {
        line = text;
    }
    // Good lines come before and after the tested line, so the test also checks that a faulty line
    // leaves its neighbours clean and their indices at 1 and 3.
    const QByteArray good = "8,0.0.0.0,0.0.0.0,0,0,2,58.0.0.0,255.0.0.0\r\n";
    RouterConfig config{RouterConfig::NoDefaults{}};
    const QByteArray file = good + line + "\r\n" + good;
    QCOMPARE(PolicyCsv::LoadPolicyFile(config, WriteLines(file).toStdString(), "1"), PolicyCsv::Loaded);
    QCOMPARE(config.policies.size(), size_t{3});
    QCOMPARE(int(config.policies[1]->fieldFaults), faults);
    QCOMPARE(config.policies[0]->fieldFaults, uint16_t{0});

    // The separate file check must flag exactly one line when the loader marked any fault, and
    // none otherwise.
    const PolicyFileCheck::Result check = PolicyFileCheck::Check(std::string_view(file.constData(), file.size()));
    QCOMPARE(check.flagged.size(), size_t(faults ? 1 : 0));

    const ApplyPlan plan = ApplyPlan::Build(config);
    std::vector<int32_t> written;
    for (const ApplyPlan::Step& step : plan.steps) {
        if (step.kind == ApplyPlan::Write)
            written.push_back(step.index);
    }
    // The faulty policy at index 2 is not written, and notSendable holds its zero-based position
    // 1.
    QCOMPARE(written, faults ? Indices({1, 3}) : Indices({1, 2, 3}));
    QCOMPARE(plan.notSendable, faults ? std::vector<size_t>{1} : std::vector<size_t>{});
    // The report of an apply that sent the rest names it, as never sent.
    ApplyOutcome sentTheRest;
    // The outcome is built as a committed apply that wrote every Write step, so only the
    // unsendable policy is left unresolved.
    sentTheRest.committed = true;
    for (const ApplyPlan::Step& step : plan.steps) {
        if (step.kind == ApplyPlan::Write)
            sentTheRest.written.push_back(step.policy);
    }
    ApplySettlement::Settle(config, sentTheRest);
    const ApplyReport report = ApplySettlement::BuildReport(config, sentTheRest, {}, false);
    // The report then has exactly one row, for index 2, marked NotSendable.
    QCOMPARE(report.rows.size(), size_t(faults ? 1 : 0));
    if (faults) {
        QCOMPARE(report.rows[0].index, 2);
        QCOMPARE(report.rows[0].why, ApplyReport::Why::NotSendable);
    }

    // Save writes the line as the file had it, so a load of the saved file
    // flags it again instead of taking the values shown as written.
    const QString saved = dir.filePath(QStringLiteral("saved%1.csv").arg(++fileCount));
    QVERIFY(PolicyCsv::SavePolicyFile(config, saved.toStdString()));
    // Splitting on '\n' leaves the CR at the end of each line, so the saved second line must be
    // the original text plus '\r'.
    QCOMPARE(ReadFile(saved).split('\n').at(1), line + '\r');
    RouterConfig again{RouterConfig::NoDefaults{}};
    QCOMPARE(PolicyCsv::LoadPolicyFile(again, saved.toStdString(), "1"), PolicyCsv::Loaded);
    // Reloading the saved file marks the same fault bits, so a save never turns a faulty line into
    // one that counts as written.
    QCOMPARE(int(again.policies[1]->fieldFaults), faults);
}

// The test runs without an application object.
QTEST_APPLESS_MAIN(TestPolicyCsv)
#include "tst_policycsv.moc"
