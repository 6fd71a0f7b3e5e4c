// The snapshot store in a temporary folder: what a snapshot holds and how it
// is named, when nothing is written, how routers are kept apart, how many
// files are kept, that no file is ever overwritten, and why a write fails.

#include "jobs/SnapshotStore.h"

#include "tests/support/PolicyBuilder.h"
#include "tests/support/PolicyText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using Policies = std::vector<PolicyRecord>;
// Declaring both types as metatypes lets them be stored in QTest data columns and taken back out
// with QFETCH.
Q_DECLARE_METATYPE(Policies)
Q_DECLARE_METATYPE(SnapshotStore::Failure)

namespace {

using Outcome = SnapshotStore::WriteResult::Outcome;

const QString kMac = QStringLiteral("00:11:22:33:44:55");
const QString kAddress = QStringLiteral("192.168.1.1");
// The time is already in UTC and carries 120 milliseconds, so file names built from it end in
// ".120" with no conversion.
const QDateTime kNow(QDate(2024, 5, 21), QTime(14, 30, 5, 120), Qt::UTC);

// A table with gaps in its indices; `variant` changes one field of one
// policy, so different variants are different tables.
Policies Table(int variant = 0)
{
    // The indices 2, 7 and 40 leave gaps. `variant` moves only the upper port of policy 40:
    // Table(1) gives ports 25 to 26, Table(0) gives 25 to 25.
    return {PolicyBuilder(2).Protocol(8).Destination("10.0.0.0", "255.0.0.0").Wan(2).Record(),
            PolicyBuilder(7).Protocol(0).Source("192.168.1.0", "255.255.255.0").Ports(443, 443).Record(),
            PolicyBuilder(40).Protocol(5).Ports(25, uint16_t(25 + variant)).Wan(4).Record()};
}

// The policies as a restore gets them: in index order.
QStringList AsRead(Policies policies)
{
    // A copy is sorted by index, so the expected text matches a restore whatever order the caller
    // gave the policies in.
    std::sort(policies.begin(), policies.end(),
              [](const PolicyRecord& a, const PolicyRecord& b) { return a.index < b.index; });
    return PolicyText::Describe(policies);
}

// The paths keep the list's order, so comparing them checks the order as well as the members.
QStringList Paths(const QList<SnapshotStore::Entry>& entries)
{
    QStringList paths;
    for (const SnapshotStore::Entry& entry : entries)
        paths << entry.path;
    return paths;
}

QByteArray Content(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker text rather than an empty array, so it can
    // never pass for an empty snapshot.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Touch(const QString& path, const QByteArray& content = {})
{
    QFile file(path);
    // QFile's WriteOnly mode truncates, so Touch empties or creates the file; with no content it
    // leaves an empty file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// init and cleanup give every test function a new temporary folder, so no snapshot from one test
// is seen by another.
class TestSnapshotStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void holdsTheTable_data();
    void holdsTheTable();
    void writesOnlyWhatChanged_data();
    void writesOnlyWhatChanged();
    void keepsRoutersApart();
    void macForFileName_data();
    void macForFileName();
    void keepsTheNewestPerRouter();
    void neverOverwrites_data();
    void neverOverwrites();
    void refuses_data();
    void refuses();
    void readsDamagedFiles();

private:
    // The subfolder does not exist when a test starts; a successful Write has to create it.
    QString Root() const { return folder->filePath(QStringLiteral("snapshots")); }

    // Resetting this pointer in cleanup removes the temporary folder and everything left in it.
    std::unique_ptr<QTemporaryDir> folder;
};

void TestSnapshotStore::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestSnapshotStore::cleanup()
{
    folder.reset();
}

void TestSnapshotStore::holdsTheTable_data()
{
    QTest::addColumn<Policies>("policies");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("fileName");

    const Policies table = Table();
    // The name is the twelve MAC digits in upper case, then the address, then the UTC time to the
    // millisecond, joined by dashes.
    QTest::newRow("a table with gaps") << table << kMac << kAddress << kNow
                                       << "001122334455-192.168.1.1-20240521-143005.120.csv";
    // Policies given out of order still read back in index order, and the name is unchanged.
    QTest::newRow("given out of order: written in index order")
        << Policies{table[2], table[0], table[1]} << kMac << kAddress << kNow
        << "001122334455-192.168.1.1-20240521-143005.120.csv";
    QTest::newRow("empty table") << Policies{} << kMac << kAddress << kNow
                                 << "001122334455-192.168.1.1-20240521-143005.120.csv";
    // An offset of 36000 seconds is ten hours, so 00:30:05.120 local time is 14:30:05.120 UTC on
    // the day before, which is the same name as kNow.
    QTest::newRow("local time: the name is in UTC")
        << table << kMac << kAddress << QDateTime(QDate(2024, 5, 22), QTime(0, 30, 5, 120), Qt::OffsetFromUTC, 36000)
        << "001122334455-192.168.1.1-20240521-143005.120.csv";
    // The dashes go, the hex digits are upper-cased and the blanks around the host name are
    // trimmed.
    QTest::newRow("host name, lower-case MAC with dashes")
        << table << "0a-1b-2c-3d-4e-5f"
        << " router-7.example " << kNow << "0A1B2C3D4E5F-router-7.example-20240521-143005.120.csv";
    // An empty MAC becomes "unknown", and the colons and the percent sign in the address each
    // become an underscore.
    QTest::newRow("unknown MAC, unsafe characters in the address")
        << table << ""
        << "fe80::1%eth0" << kNow << "unknown-fe80__1_eth0-20240521-143005.120.csv";
}

void TestSnapshotStore::holdsTheTable()
{
    QFETCH(Policies, policies);
    QFETCH(QString, mac);
    QFETCH(QString, address);
    QFETCH(QDateTime, now);
    QFETCH(QString, fileName);

    const SnapshotStore store(Root());
    const SnapshotStore::WriteResult result = store.Write(mac, address, policies, now);
    QCOMPARE(result.outcome, Outcome::Written);
    QCOMPARE(result.path, QDir(Root()).filePath(fileName));

    // The test reads the snapshot back through the store's own reader, so a written table has to
    // survive the round trip with nothing flagged.
    const std::optional<IndexedPolicyFile::Result> read = SnapshotStore::Read(result.path);
    QVERIFY(read.has_value());
    QCOMPARE(read->flagged.size(), size_t(0));
    QCOMPARE(PolicyText::Describe(read->policies), AsRead(policies));
    // A non-empty snapshot ends its last line with CR LF.
    QVERIFY(Content(result.path).isEmpty() || Content(result.path).endsWith("\r\n"));

    const QList<SnapshotStore::Entry> entries = store.List(mac, address);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].path, result.path);
    // The time the entry reports is the UTC time carried in the name, milliseconds included.
    QCOMPARE(entries[0].time, now.toUTC());
    QCOMPARE(entries[0].policies, int(policies.size()));
    // section(0, -3) drops the last two dash-separated fields, the date and the time. A name
    // beginning "0A1B2C3D4E5F-router-7.example-" keeps "0A1B2C3D4E5F-router-7.example" even though
    // the host name holds a dash.
    QCOMPARE(entries[0].mac + u'-' + entries[0].address, fileName.section(u'-', 0, -3));
    // Hidden is included so that a leftover dot-file beside the snapshot would make this
    // comparison fail.
    QCOMPARE(QDir(Root()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

void TestSnapshotStore::writesOnlyWhatChanged_data()
{
    // Tables written one after the other: A, B and C differ; "a" is A in
    // another order.
    QTest::addColumn<QString>("tables");
    QTest::addColumn<QString>("outcomes"); // W written, U unchanged
    // The number of snapshots listed for the router after the last write.
    QTest::addColumn<int>("files");

    QTest::newRow("same table twice") << "AA"
                                      << "WU" << 1;
    QTest::newRow("same policies in another order") << "Aa"
                                                    << "WU" << 1;
    QTest::newRow("one port changed") << "AB"
                                      << "WW" << 2;
    QTest::newRow("one policy fewer") << "AC"
                                      << "WW" << 2;
    // The third table equals the first, but it is compared only with the newest snapshot, B, so it
    // is written again.
    QTest::newRow("back to an older table: compared with the newest only") << "ABA"
                                                                           << "WWW" << 3;
    QTest::newRow("unchanged several times") << "AAAB"
                                             << "WUUW" << 2;
}

void TestSnapshotStore::writesOnlyWhatChanged()
{
    QFETCH(QString, tables);
    QFETCH(QString, outcomes);
    QFETCH(int, files);

    const Policies a = Table(0);
    // "a" rotates A's policies, B changes one port of policy 40, and C leaves policy 40 out.
    const std::map<QChar, Policies> byName = {
        {u'A', a}, {u'a', Policies{a[1], a[2], a[0]}}, {u'B', Table(1)}, {u'C', Policies{a[0], a[1]}}};
    const SnapshotStore store(Root());
    QString seen;
    QString newest;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // Each write is stamped one second after the last, so every written snapshot gets its own
        // name.
        const SnapshotStore::WriteResult result = store.Write(kMac, kAddress, byName.at(tables[i]), kNow.addSecs(i));
        // Any outcome other than written or unchanged is recorded as 'F', so a failure shows up in
        // the string comparison.
        seen += result.outcome == Outcome::Written ? u'W' : result.outcome == Outcome::Unchanged ? u'U' : u'F';
        // An unchanged write reports the newest existing snapshot as its path.
        if (result.outcome == Outcome::Unchanged)
            QCOMPARE(result.path, newest);
        newest = result.path;
    }
    QCOMPARE(seen, outcomes);
    QCOMPARE(store.List(kMac, kAddress).size(), files);
    // The front of the list is the newest snapshot.
    QCOMPARE(store.List(kMac, kAddress).front().path, newest);
}

void TestSnapshotStore::keepsRoutersApart()
{
    const SnapshotStore store(Root());
    const Policies table = Table();
    const QString otherMac = QStringLiteral("00:11:22:33:44:66");
    // The first snapshot for this MAC and address.
    const QString first = store.Write(kMac, kAddress, table, kNow).path;
    // The same table behind the same address, at another site: written.
    const SnapshotStore::WriteResult other = store.Write(otherMac, kAddress, table, kNow);
    QCOMPARE(other.outcome, Outcome::Written);
    // The same router, its MAC spelt another way: unchanged.
    QCOMPARE(store.Write(QStringLiteral("00-11-22-33-44-55"), kAddress, table, kNow).outcome, Outcome::Unchanged);
    // One second later than the others, so this becomes the newest snapshot of all.
    const QString second = store.Write(kMac, kAddress, Table(1), kNow.addSecs(1)).path;
    // The same router reached at another address is listed apart.
    const QString elsewhere = store.Write(kMac, QStringLiteral("10.0.0.1"), table, kNow).path;

    // A router's list runs newest first and holds only files with its normalized MAC and its
    // address.
    QCOMPARE(Paths(store.List(kMac, kAddress)), QStringList({second, first}));
    QCOMPARE(Paths(store.List(otherMac, kAddress)), QStringList{other.path});
    QCOMPARE(Paths(store.List(kMac, QStringLiteral("10.0.0.1"))), QStringList{elsewhere});

    // Files that are no snapshot are not listed.
    for (const char* name :
         {"notes.txt", "table.csv", ".snapshot-a1b2c3.tmp", "001122334455-192.168.1.1-20241399-000000.000.csv",
          "00112233-1.1.1.1-20240101-000000.000.csv"})
        Touch(QDir(Root()).filePath(QLatin1String(name)));
    // ListAll skips the five decoy files: a foreign name, a plain CSV, a hidden temporary file, an
    // impossible timestamp and an eight-digit MAC part.
    const QList<SnapshotStore::Entry> all = store.ListAll();
    QStringList paths = Paths(all);
    // Only the front is checked before sorting, because the other three snapshots share kNow and
    // their order is not pinned.
    QCOMPARE(paths.front(), second);
    paths.sort();
    QStringList expected{first, second, other.path, elsewhere};
    expected.sort();
    QCOMPARE(paths, expected);
    // One router at one address appears twice, once for each of its two snapshots.
    QStringList routers;
    for (const SnapshotStore::Entry& entry : all)
        routers << entry.mac + u' ' + entry.address;
    routers.sort();
    QCOMPARE(routers,
             QStringList({"001122334455 10.0.0.1", "001122334455 192.168.1.1", "001122334455 192.168.1.1",
                          "001122334466 192.168.1.1"}));
}

void TestSnapshotStore::macForFileName_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("part");

    QTest::newRow("colons") << "00:1a:22:33:44:55"
                            << "001A22334455";
    // Each group is padded to two digits: "0" becomes "00", "2" becomes "02" and "5" becomes "05".
    QTest::newRow("dashes, leading zeros left out") << "0-1a-2-33-4-5"
                                                    << "001A02330405";
    QTest::newRow("dotted groups of four") << "001a.2233.4455"
                                           << "001A22334455";
    // The space and the carriage return around the digits are trimmed before parsing.
    QTest::newRow("digits only, blanks around") << " 001A22334455\r"
                                                << "001A22334455";
    QTest::newRow("empty") << ""
                           << "unknown";
    // Any MAC that does not come to exactly six byte groups, or twelve digits, falls back to
    // "unknown".
    QTest::newRow("too few digits") << "00:11:22:33:44"
                                    << "unknown";
    QTest::newRow("too many digits") << "00:11:22:33:44:55:66"
                                     << "unknown";
    QTest::newRow("a group of three") << "00:11:22:33:44:555"
                                      << "unknown";
    QTest::newRow("a word") << "N/A"
                            << "unknown";
}

void TestSnapshotStore::macForFileName()
{
    QFETCH(QString, mac);
    QFETCH(QString, part);
    QCOMPARE(SnapshotStore::MacForFileName(mac), part);
}

void TestSnapshotStore::keepsTheNewestPerRouter()
{
    const SnapshotStore store(Root());
    // This snapshot of another router is a day older than all the rest; the pruning below must not
    // touch it.
    const QString otherRouter = store.Write(kMac, QStringLiteral("10.0.0.1"), Table(), kNow.addDays(-1)).path;
    QStringList written;
    // Table(i) differs on each pass, so every write is Written; prepending keeps the list newest
    // first.
    for (int i = 0; i < SnapshotStore::kKeptPerRouter + 2; ++i)
        written.prepend(store.Write(kMac, kAddress, Table(i), kNow.addSecs(i)).path);

    QCOMPARE(Paths(store.List(kMac, kAddress)), written.mid(0, SnapshotStore::kKeptPerRouter));
    // With two writes over the limit, the oldest file is deleted from disk, not only left out of
    // the list.
    QVERIFY(!QFile::exists(written.last()));
    QCOMPARE(Paths(store.List(kMac, QStringLiteral("10.0.0.1"))), QStringList{otherRouter});
}

void TestSnapshotStore::neverOverwrites_data()
{
    QTest::addColumn<QDateTime>("secondNow");
    QTest::addColumn<bool>("nameHeldByFolder");

    // The second write has the same millisecond as the first, so it takes the name one millisecond
    // later, ".121".
    QTest::newRow("same millisecond") << kNow << false;
    // The clock goes back an hour, yet the new name is still ".121", one millisecond after the
    // newest existing snapshot, so newest first stays true.
    QTest::newRow("clock set back") << kNow.addSecs(-3600) << false;
    // When ".121" is taken by a folder, the store moves on to ".122".
    QTest::newRow("next name held by a folder") << kNow << true;
}

void TestSnapshotStore::neverOverwrites()
{
    QFETCH(QDateTime, secondNow);
    QFETCH(bool, nameHeldByFolder);

    const SnapshotStore store(Root());
    const QString first = store.Write(kMac, kAddress, Table(0), kNow).path;
    const QByteArray firstContent = Content(first);
    // The name one millisecond after the first snapshot's.
    const QString oneLater = QDir(Root()).filePath(QStringLiteral("001122334455-192.168.1.1-20240521-143005.121.csv"));
    if (nameHeldByFolder)
        QVERIFY(QDir().mkdir(oneLater));

    const SnapshotStore::WriteResult second = store.Write(kMac, kAddress, Table(1), secondNow);
    QCOMPARE(second.outcome, Outcome::Written);
    // The first snapshot's bytes are the same after the second write.
    QCOMPARE(Content(first), firstContent);
    // The newest snapshot is always the one written last.
    QCOMPARE(Paths(store.List(kMac, kAddress)), QStringList({second.path, first}));
    QCOMPARE(second.path,
             nameHeldByFolder ? QDir(Root()).filePath("001122334455-192.168.1.1-20240521-143005.122.csv") : oneLater);
    // The second snapshot holds all three policies of Table(1).
    QCOMPARE(SnapshotStore::Read(second.path)->policies.size(), size_t(3));
}

void TestSnapshotStore::refuses_data()
{
    // The root relative to the test's folder; "" for no data folder at all.
    QTest::addColumn<QString>("root");
    QTest::addColumn<Policies>("policies");
    QTest::addColumn<SnapshotStore::Failure>("failure");
    QTest::addColumn<QString>("reason");

    using F = SnapshotStore::Failure;
    const Policies table = Table();
    // The folder's parent is a regular file: no one, root included, can create it.
    QTest::newRow("folder under a file") << "file/snapshots" << table << F::NoFolder
                                         << "Can't create the snapshot folder %1.";
    QTest::newRow("folder is a file") << "file" << table << F::NoFolder << "Can't create the snapshot folder %1.";
    // The empty root is handed over as a null QString.
    QTest::newRow("no data folder") << "" << table << F::NoFolder << "No data folder is known for the snapshots.";
#ifdef Q_OS_LINUX
    // A folder that takes no new file, whoever asks.
    QTest::newRow("folder takes no file") << "/proc/self" << table << F::NotWritten << "Can't write the snapshot %1";
#endif
    PolicyRecord unread = table[1];
    // A protocol of -1 cannot be written in a way that reads back, so the whole table is refused
    // and the reason names index 7.
    unread.protocol = -1;
    QTest::newRow("protocol not known") << "snapshots" << Policies{table[0], unread, table[2]} << F::NotRecordable
                                        << "Policy 7 cannot be kept in a snapshot: it would not read back as it is.";
    PolicyRecord noWan = table[2];
    // A WAN of 65535 is refused the same way, naming policy 40.
    noWan.wan = 65535;
    QTest::newRow("WAN not known") << "snapshots" << Policies{table[0], noWan} << F::NotRecordable << "Policy 40";
    // Index 7 is given twice, and the second copy is refused.
    QTest::newRow("repeated index") << "snapshots" << Policies{table[0], table[1], table[1]} << F::NotRecordable
                                    << "Policy 7";
    // A policy numbered 0 is refused as well.
    QTest::newRow("index 0") << "snapshots" << Policies{PolicyBuilder(0).Record(), table[0]} << F::NotRecordable
                             << "Policy 0";
}

void TestSnapshotStore::refuses()
{
    QFETCH(QString, root);
    QFETCH(Policies, policies);
    QFETCH(SnapshotStore::Failure, failure);
    QFETCH(QString, reason);

    // The file is made in every row, so the roots "file" and "file/snapshots" both run into it.
    Touch(folder->filePath(QStringLiteral("file")), "not a folder");
    const QString rootPath = root.isEmpty() ? QString() : QDir(folder->path()).filePath(root);
    const SnapshotStore store(rootPath);
    const SnapshotStore::WriteResult result = store.Write(kMac, kAddress, policies, kNow);
    QCOMPARE(result.outcome, Outcome::Failed);
    QVERIFY(!result.Ok());
    QCOMPARE(result.failure, failure);
    // A NotWritten reason names the full target file; the other reasons name the root folder. Both
    // use native separators.
    const QString expected = reason.contains(QLatin1String("%1"))
        ? reason.arg(QDir::toNativeSeparators(failure == SnapshotStore::Failure::NotWritten ? QDir(rootPath).filePath(
                                                  "001122334455-192.168.1.1-20240521-143005.120.csv")
                                                                                            : rootPath))
        : reason;
    // Only the start is compared, so the reason may go on after the text given in the row.
    QVERIFY2(result.reason.startsWith(expected), qPrintable(result.reason));
    // Nothing was left in the test's folder but the file it made.
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"file"});
}

void TestSnapshotStore::readsDamagedFiles()
{
    // A file that does not exist yields no result at all.
    QVERIFY(!SnapshotStore::Read(folder->filePath(QStringLiteral("missing.csv"))).has_value());

    const QString path = folder->filePath(QStringLiteral("damaged.csv"));
    // The second line stops after three fields.
    Touch(path, "2,8,0.0.0.0,0.0.0.0,0,0,2,10.0.0.0,255.0.0.0\r\n3,8,0.0.0.0\r\n");
    const std::optional<IndexedPolicyFile::Result> read = SnapshotStore::Read(path);
    QVERIFY(read.has_value());
    // The complete first line still gives one policy.
    QCOMPARE(read->policies.size(), size_t(1));
    QCOMPARE(read->flagged.size(), size_t(1));
    // The short line is flagged by its line number, counted from 1.
    QCOMPARE(read->flagged[0].line, size_t(2));
}

// The tests need no GUI, so a plain QCoreApplication is enough to run them.
QTEST_GUILESS_MAIN(TestSnapshotStore)
#include "tst_snapshotstore.moc"
