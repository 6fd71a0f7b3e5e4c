// Router jobs under the progress window against a misbehaving router (the
// simulator's fault options), over a real connection with the program's own
// timing. Every run must end (ctest's time-out catches a hang), tell the
// user what happened, keep the window painting while it waits, and leave the
// table and its pending changes exactly as they should be: nothing the router
// has not confirmed may be lost. The jobs' handling of each fault in detail is tested against the
// scripted CLI (tst_routerjobs).

#include "dialogs/MessageDialog.h"
#include "dialogs/CLoadCfgDlg.h"
#include "jobs/SettingsPerCharacterRouters.h"
#include "lang/LanguageTable.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyText.h"
#include "tests/support/RouterSimProcess.h"
#include "tests/support/SampleRouter.h"

#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <cstdint>
#include <vector>

namespace {

using PolicyText::Describe;
using PolicyText::Unread;

// The sample table after the user deleted 5, changed 2 to WAN 4 and added 7.
QStringList PendingEdits()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);
    return Describe(config);
}

QString Text(const char* key)
{
    return LanguageTable::Global().GetUiText(key);
}

struct Message
{
    QString caption;
    QString text;
};

// Counts the paints of the status line while the job runs, up to the moment
// the window ends. A job that waited outside the event loop would paint
// "Auto login..." only once it was over, if at all: the window would freeze.
class PaintProbe : public QObject
{
public:
    explicit PaintProbe(CLoadCfgDlg& dialog)
        : QObject(&dialog),
          status(dialog.findChild<QLabel*>())
    {
        status->installEventFilter(this);
        connect(&dialog, &QDialog::finished, this, [this] { ended = true; });
    }
    int LoginPaints() const { return loginPaints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !ended && status->text() == Text("Login"))
            ++loginPaints;
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* status;
    bool ended = false;
    int loginPaints = 0;
};

struct JobRun
{
    int endCode = 0;
    int loginPaints = 0; // paints of the status line while the job logged in
    QList<Message> messages;
};

// Runs one router job under a progress window, as the main window does.
JobRun RunWindow(RouterConfig& config, int loadMode, const QString& userName = QStringLiteral("korvex"))
{
    JobRun run;
    MessageDialog::SetTestHandler([&run](const QString& caption, const QString& text) {
        run.messages << Message{caption, text};
    });
    CLoadCfgDlg dialog;
    const RouterLogin login{QStringLiteral("127.0.0.1"), userName, QStringLiteral("r5500")};
    dialog.SetJob(CLoadCfgDlg::RequestFor(loadMode ? JobKind::Load : JobKind::Apply, login), &config);
    const auto* probe = new PaintProbe(dialog);
    run.endCode = dialog.exec();
    run.loginPaints = probe->LoginPaints();
    MessageDialog::SetTestHandler(nullptr);
    return run;
}

} // namespace

class TestRouterFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // A router one case found per-character must not change how the next one types.
    void init() { SettingsPerCharacterRouters::ForgetAll(); }
    void applyUnderFaults_data();
    void applyUnderFaults();
    void loadUnderFaults_data();
    void loadUnderFaults();
};

void TestRouterFaults::initTestCase()
{
    // Snapshots of an apply go to a test folder, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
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

    const QString incomplete = Text("Apply_Incomplete");
    QTest::newRow("connection closed during the apply")
        << QStringList{"--close-after", "3"} << 1 << QCoreApplication::applicationName() << incomplete
        << QStringList{"network policy -used"} + SampleRouter::EditCommands().mid(0, 2) << false;
    QTest::newRow("login refused") << QStringList{"--refuse-login"} << 102 << QCoreApplication::applicationName()
                                   << Text("Job_LoginRefused") << QStringList{} << false;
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

    RouterSimProcess sim(simArguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};
    SampleRouter::FillPendingEdits(config);

    const JobRun run = RunWindow(config, 0);

    QCOMPARE(run.endCode, endCode);
    QVERIFY(run.loginPaints > 0);
    QCOMPARE(run.messages.size(), 1);
    QCOMPARE(run.messages[0].caption, caption);
    QCOMPARE(run.messages[0].text, message);
    QCOMPARE(sim.logLines(), commandsSeen);
    QCOMPARE(!sim.committedTable().trimmed().isEmpty(), routerCommitted);

    QCOMPARE(Describe(config), PendingEdits());
    QVERIFY(Pending(config, 2));
    QVERIFY(Pending(config, 7));
    QCOMPARE(config.usedIndices, (std::vector<int32_t>{1, 2, 7}));
    QCOMPARE(config.deletedIndices, std::vector<int32_t>{5});
    QCOMPARE(config.lastIndex, 7);
}

void TestRouterFaults::loadUnderFaults_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("table");

    const QStringList sample = Describe(SampleRouter::Table());
    // Closed after "system status", the LAN read, the used indices and policy 1.
    QTest::newRow("connection closed during the load") << QStringList{"--close-after", "4"} << Text("Load_Incomplete")
                                                       << "R5500" << QStringList{sample[0], Unread(2), Unread(5)};
    QTest::newRow("IAC bytes inside replies") << QStringList{"--iac"} << QString() << "R5500" << sample;
}

void TestRouterFaults::loadUnderFaults()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QString, message);
    QFETCH(QString, model);
    QFETCH(QStringList, table);

    RouterSimProcess sim(simArguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};

    const JobRun run = RunWindow(config, 1);

    QCOMPARE(run.endCode, 1);
    QVERIFY(run.loginPaints > 0);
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

QTEST_MAIN(TestRouterFaults)
#include "tst_routerfaults.moc"
