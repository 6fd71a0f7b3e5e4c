// Router jobs under the progress window against a misbehaving router (the
// simulator's fault options). Every run must end within its time limit, tell
// the user what happened, keep the window responsive, and leave the table and
// its pending changes exactly as they should be: nothing the router has not
// confirmed may be lost.

#include "dialogs/MessageDialog.h"
#include "jobs/CLoadCfgDlg.h"
#include "lang/LanguageTable.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"
#include "tests/support/RouterSimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kTopIndex = std::numeric_limits<int32_t>::max();

// One policy as the tests write it down: index, protocol, source, source
// mask, ports, WAN, destination, destination mask, changed.
struct Policy
{
    int32_t index;
    int32_t protocol;
    const char* src;
    const char* srcMask;
    uint16_t portStart;
    uint16_t portEnd;
    uint16_t wan;
    const char* dst;
    const char* dstMask;
    int32_t changed;
};

// The simulator's sample table (indices 1, 2, 5) as a load reads it.
const Policy kSample[] = {
    {1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 1, "10.0.0.0", "255.0.0.0", 0},
    {2, 1, "192.168.1.0", "255.255.255.0", 53, 53, 2, "172.16.0.0", "255.240.0.0", 0},
    {5, 7, "192.168.1.10", "255.255.255.255", 80, 8080, 3, "203.0.113.0", "255.255.255.0", 0},
};

std::unique_ptr<PolicyRecord> MakeRecord(const Policy& p)
{
    auto record = std::make_unique<PolicyRecord>();
    record->index = p.index;
    record->protocol = p.protocol;
    record->srcAddr = TextConvert::DottedToAddr(p.src);
    record->srcMask = TextConvert::DottedToAddr(p.srcMask);
    record->portStart = p.portStart;
    record->portEnd = p.portEnd;
    record->wan = p.wan;
    record->dstAddr = TextConvert::DottedToAddr(p.dst);
    record->dstMask = TextConvert::DottedToAddr(p.dstMask);
    record->changed = p.changed;
    return record;
}

// "index,protocol,src,srcMask,portStart,portEnd,wan,dst,dstMask,changed":
// one text per record, so a failing comparison shows the whole policy.
QString Describe(const PolicyRecord& r)
{
    using TextConvert::AddrToDotted;
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
        .arg(r.index)
        .arg(r.protocol)
        .arg(QString::fromStdString(AddrToDotted(r.srcAddr)), QString::fromStdString(AddrToDotted(r.srcMask)))
        .arg(r.portStart)
        .arg(r.portEnd)
        .arg(r.wan)
        .arg(QString::fromStdString(AddrToDotted(r.dstAddr)), QString::fromStdString(AddrToDotted(r.dstMask)))
        .arg(r.changed);
}

QStringList Describe(const RouterConfig& config)
{
    QStringList rows;
    for (const auto& record : config.policies)
        rows << Describe(*record);
    return rows;
}

// A record fresh from the load whose read failed: only its index is known.
QString Unread(int32_t index)
{
    PolicyRecord record;
    record.index = index;
    return Describe(record);
}

QString Read(const Policy& policy)
{
    return Describe(*MakeRecord(policy));
}

// The sample table after the user deleted 5, changed 2 to WAN 4 and added 7:
// the apply owes the router "-d 5", "-v 2", "-v 7" and the commit.
void FillPendingEdits(RouterConfig& config)
{
    for (const Policy& p : kSample)
        config.AppendPolicy(MakeRecord(p));
    config.lastIndex = 5;
    config.RemovePolicy(5);
    config.PolicyAt(2)->wan = 4;
    config.PolicyAt(2)->changed = 1;
    config.InsertPolicy(MakeRecord({7, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0", 1}));
}

QStringList PendingEdits()
{
    return {Read(kSample[0]), Read({2, 1, "192.168.1.0", "255.255.255.0", 53, 53, 4, "172.16.0.0", "255.240.0.0", 1}),
            Read({7, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0", 1})};
}

const QStringList kEditCommands{
    "network policy -d 5",
    "network policy -v 2 1 192.168.1.0 255.255.255.0 53 53 4 172.16.0.0 255.240.0.0",
    "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0",
    "network policy -commit",
};

struct Message
{
    QString caption;
    QString text;
};

// Ticks every 25 ms while a job runs and keeps the largest gap between two
// ticks, up to the moment the window ends. The 800 ms that "Succeed." stays
// on screen block on purpose; they are taken off the gap they fall in.
class ResponsivenessProbe : public QObject
{
public:
    explicit ResponsivenessProbe(CLoadCfgDlg& dialog) : QObject(&dialog), status(dialog.findChild<QLabel*>())
    {
        timer.setInterval(25);
        connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        connect(&dialog, &QDialog::finished, this, [this] { Tick(); });
        clock.start();
        timer.start();
    }
    qint64 LargestGap() const { return largestGap; }

private:
    void Tick()
    {
        const qint64 now = clock.elapsed();
        qint64 gap = now - last;
        if (status->text() == QLatin1String("Succeed.") && !succeedSeen) {
            succeedSeen = true;
            gap -= CLoadCfgDlg::kSucceedShownMs;
        }
        largestGap = std::max(largestGap, gap);
        last = now;
    }

    const QLabel* status;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 largestGap = 0;
    bool succeedSeen = false;
};

struct JobRun
{
    int endCode = 0;
    qint64 elapsedMs = 0;
    qint64 largestGapMs = 0;
    QList<Message> messages;
};

// Runs one router job under a progress window, as the main window does.
JobRun RunWindow(RouterConfig& config, int loadMode, const QString& userName = QStringLiteral("korvex"))
{
    JobRun run;
    MessageDialog::SetTestHandler(
        [&run](const QString& caption, const QString& text) { run.messages << Message{caption, text}; });
    CLoadCfgDlg dialog;
    dialog.loadMode = loadMode;
    dialog.routerAddress = QStringLiteral("127.0.0.1");
    dialog.password = QStringLiteral("r5500");
    dialog.userName = userName;
    dialog.config = &config;
    const auto* probe = new ResponsivenessProbe(dialog);
    QElapsedTimer clock;
    clock.start();
    run.endCode = dialog.exec();
    run.elapsedMs = clock.elapsed();
    run.largestGapMs = probe->LargestGap();
    MessageDialog::SetTestHandler(nullptr);
    return run;
}

QString Text(const char* key)
{
    return LanguageTable::Global().GetUiText(key);
}

constexpr qint64 kLargestGapMs = 1000;

} // namespace

class TestRouterFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applyUnderFaults_data();
    void applyUnderFaults();
    void loadUnderFaults_data();
    void loadUnderFaults();
    void slowEchoesStillComplete();
    void topIndexLoadsAndApplies();
};

void TestRouterFaults::initTestCase()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    QVERIFY2(!qgetenv("BRISEL_ROUTERSIM").isEmpty(), "the router simulator is not built");
}

void TestRouterFaults::applyUnderFaults_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("commandsSeen");
    QTest::addColumn<bool>("routerCommitted");
    QTest::addColumn<int>("limitMs");

    const QString incomplete = Text("Apply_Incomplete");
    // Each unconfirmed command costs its 5 s prompt wait and the 2 s pause.
    // The router did commit, but never said so: resending is harmless,
    // losing the edits would not be.
    QTest::newRow("no prompt after the third command")
        << QStringList{"--no-prompt-after", "2"} << 1 << Text("MainTitle") << incomplete << kEditCommands << true
        << 30000;
    QTest::newRow("connection closed during the apply")
        << QStringList{"--close-after", "2"} << 1 << Text("MainTitle") << incomplete << kEditCommands.mid(0, 2)
        << false << 10000;
    QTest::newRow("login refused")
        << QStringList{"--refuse-login"} << 101 << Text("Login_Err") << Text("Login_Fail") << QStringList{}
        << false << 15000;
}

// Nothing is on the router for good before the commit is confirmed, so each
// of these applies must keep every edit pending for the next one.
void TestRouterFaults::applyUnderFaults()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, endCode);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    QFETCH(QStringList, commandsSeen);
    QFETCH(bool, routerCommitted);
    QFETCH(int, limitMs);

    RouterSimProcess sim(simArguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};
    FillPendingEdits(config);

    const JobRun run = RunWindow(config, 0);

    QCOMPARE(run.endCode, endCode);
    QVERIFY2(run.elapsedMs <= limitMs, qPrintable(QStringLiteral("took %1 ms").arg(run.elapsedMs)));
    QVERIFY2(run.largestGapMs < kLargestGapMs, qPrintable(QStringLiteral("stalled %1 ms").arg(run.largestGapMs)));
    QCOMPARE(run.messages.size(), 1);
    QCOMPARE(run.messages[0].caption, caption);
    QCOMPARE(run.messages[0].text, message);
    QCOMPARE(sim.logLines(), commandsSeen);
    QCOMPARE(!sim.committedTable().trimmed().isEmpty(), routerCommitted);

    QCOMPARE(Describe(config), PendingEdits());
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{1, 2, 7}));
    QCOMPARE(config.deletedIndices, std::vector<int32_t>{5});
    QCOMPARE(config.lastIndex, 7);
    QVERIFY(config.progress == nullptr);
}

void TestRouterFaults::loadUnderFaults_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<int>("limitMs");

    const QStringList sample{Read(kSample[0]), Read(kSample[1]), Read(kSample[2])};
    // Closed after "system status", the LAN read, the used indices and policy 1.
    QTest::newRow("connection closed during the load")
        << QStringList{"--close-after", "4"} << Text("Load_Incomplete") << "R5500"
        << QStringList{Read(kSample[0]), Unread(2), Unread(5)} << 10000;
    // A reply beyond the 1 MB limit fails its command; the load goes on and
    // then tells that a read failed.
    QTest::newRow("2 MB reply") << QStringList{"--oversized-reply", "2097152"} << Text("Load_ReadFail") << QString()
                                << sample
                                << 30000;
    QTest::newRow("IAC bytes inside replies") << QStringList{"--iac"} << QString() << "R5500" << sample << 10000;
}

void TestRouterFaults::loadUnderFaults()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QString, message);
    QFETCH(QString, model);
    QFETCH(QStringList, table);
    QFETCH(int, limitMs);

    RouterSimProcess sim(simArguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};

    const JobRun run = RunWindow(config, 1);

    QCOMPARE(run.endCode, 1);
    QVERIFY2(run.elapsedMs <= limitMs, qPrintable(QStringLiteral("took %1 ms").arg(run.elapsedMs)));
    QVERIFY2(run.largestGapMs < kLargestGapMs, qPrintable(QStringLiteral("stalled %1 ms").arg(run.largestGapMs)));
    if (message.isEmpty()) {
        QCOMPARE(run.messages.size(), 0);
    } else {
        QCOMPARE(run.messages.size(), 1);
        QCOMPARE(run.messages[0].text, message);
    }
    QCOMPARE(QString::fromStdString(config.routerInfo.model), model);
    QCOMPARE(Describe(config), table);
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{1, 2, 5}));
    QCOMPARE(config.lastIndex, 5);
    QVERIFY(config.deletedIndices.empty());
}

// Every echo comes 1.9 s late, just inside the 2 s echo wait. Nothing is
// pending, so the apply types only the commit (and the login a one-letter
// user name): about 50 s of echoes.
void TestRouterFaults::slowEchoesStillComplete()
{
    RouterSimProcess sim({"--echo-delay-ms", "1900", "--user", "k"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};
    for (const Policy& p : kSample)
        config.AppendPolicy(MakeRecord(p));
    config.lastIndex = 5;

    const JobRun run = RunWindow(config, 0, QStringLiteral("k"));

    QCOMPARE(run.endCode, 1);
    QVERIFY2(run.elapsedMs <= 90000, qPrintable(QStringLiteral("took %1 ms").arg(run.elapsedMs)));
    QVERIFY2(run.largestGapMs < kLargestGapMs, qPrintable(QStringLiteral("stalled %1 ms").arg(run.largestGapMs)));
    QCOMPARE(run.messages.size(), 0);
    QCOMPARE(sim.logLines(), QStringList{"network policy -commit"});
    QCOMPARE(Describe(config), (QStringList{Read(kSample[0]), Read(kSample[1]), Read(kSample[2])}));
    QVERIFY(config.deletedIndices.empty());
}

// A router whose "network policy -used" lists 2,147,483,647: the policy at
// the top index loads like any other, and an edit of it is written back.
void TestRouterFaults::topIndexLoadsAndApplies()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("table.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0,192.168.1.0,255.255.255.0,1,65535,1,10.0.0.0,255.0.0.0\n"
               "1,192.168.1.0,255.255.255.0,53,53,2,172.16.0.0,255.240.0.0\n"
               "8,0.0.0.0,0.0.0.0,0,65535,3,1.2.3.0,255.255.255.0\n");
    file.close();
    RouterSimProcess sim({"--policies", file.fileName(), "--indices", "1,2,2147483647"});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};

    const JobRun load = RunWindow(config, 1);

    QCOMPARE(load.endCode, 1);
    QVERIFY2(load.elapsedMs <= 10000, qPrintable(QStringLiteral("took %1 ms").arg(load.elapsedMs)));
    QVERIFY2(load.largestGapMs < kLargestGapMs, qPrintable(QStringLiteral("stalled %1 ms").arg(load.largestGapMs)));
    QCOMPARE(load.messages.size(), 0);
    const Policy top{kTopIndex, 8, "0.0.0.0", "0.0.0.0", 0, 65535, 3, "1.2.3.0", "255.255.255.0", 0};
    QCOMPARE(Describe(config), (QStringList{Read(kSample[0]), Read(kSample[1]), Read(top)}));
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{1, 2, kTopIndex}));
    QCOMPARE(config.lastIndex, kTopIndex);

    config.PolicyAt(kTopIndex)->wan = 4;
    config.PolicyAt(kTopIndex)->changed = 1;
    const JobRun apply = RunWindow(config, 0);

    QCOMPARE(apply.endCode, 1);
    QCOMPARE(apply.messages.size(), 0);
    QCOMPARE(sim.logLines().mid(6), (QStringList{"network policy -v 2147483647 8 0.0.0.0 0.0.0.0 0 65535 4 1.2.3.0 "
                                                 "255.255.255.0",
                                                 "network policy -commit"}));
    QVERIFY(sim.committedTable().contains("2147483647,8,0.0.0.0,0.0.0.0,0,65535,4,1.2.3.0,255.255.255.0"));
    QCOMPARE(config.PolicyAt(kTopIndex)->changed, 0);
}

QTEST_MAIN(TestRouterFaults)
#include "tst_routerfaults.moc"
