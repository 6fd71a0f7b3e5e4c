// The progress window: its end codes, its messages, "Succeed." after an
// apply, and that the user cannot close it under a running job.

#include "jobs/CLoadCfgDlg.h"

#include "dialogs/MessageDialog.h"
#include "lang/LanguageTable.h"
#include "model/RouterConfig.h"
#include "tests/jobs/JobTestSupport.h"
#include "tests/support/RouterSimProcess.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// One message box the window raised, as the test handler caught it in place of a real box,
// together with the label text at that moment.
struct Message
{
    QString caption;
    QString text;
    QString statusLine;  // what the window showed while the box was up
};

// Remembers every text the label had when it was painted, and when.
class PaintLog : public QObject
{
public:
    // The clock is held by reference, so it must outlive the log; in jobEndsTheWindow it is
    // declared and started before the log.
    explicit PaintLog(QLabel* label, const QElapsedTimer& clock) : label(label), clock(clock)
    {
        label->installEventFilter(this);
    }
    // Returns false in every case, so the label still paints normally; only paint events of the
    // watched label are recorded, each with the text shown and the clock's elapsed milliseconds.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label && event->type() == QEvent::Paint)
            paints.push_back({label->text(), clock.elapsed()});
        return false;
    }
    // Time of the first paint showing `text`, or -1.
    qint64 FirstPaintOf(const QString& text) const
    {
        // Entries are appended in paint order, so the first match is the earliest paint of that
        // text.
        for (const auto& paint : paints) {
            if (paint.first == text)
                return paint.second;
        }
        return -1;
    }

private:
    QLabel* label;
    const QElapsedTimer& clock;
    std::vector<std::pair<QString, qint64>> paints;
};

} // namespace

// Drives the progress window from outside: the end-code table directly, the progress bar through
// RouterConfig, and whole jobs against the router simulator with message boxes caught by a test
// handler.
class TestLoadCfgDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void endCodeFollowsResult_data();
    void endCodeFollowsResult();
    void startsWithStaticAndHiddenBar();
    void barRunsFromStartToFull_data();
    void barRunsFromStartToFull();
    void loginFailuresAreShownOnce_data();
    void loginFailuresAreShownOnce();
    void jobEndsTheWindow_data();
    void jobEndsTheWindow();

private:
    // Installs the message handler, hands the window its job, then blocks in exec until the window
    // ends; the return value is exec's end code.
    int RunWindow(CLoadCfgDlg& dialog, RouterConfig& config, int loadMode);

    // Filled by the handler set in RunWindow; cleanup removes the handler and empties this list so
    // no test sees another's messages.
    QList<Message> messages;
};

void TestLoadCfgDlg::initTestCase()
{
    // The captions and texts compared below are the English ones, so the table must be loaded
    // before any test runs.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestLoadCfgDlg::cleanup()
{
    MessageDialog::SetTestHandler(nullptr);
    messages.clear();
}

int TestLoadCfgDlg::RunWindow(CLoadCfgDlg& dialog, RouterConfig& config, int loadMode)
{
    auto* label = dialog.findChild<QLabel*>();
    MessageDialog::SetTestHandler([this, label](const QString& caption, const QString& text) {
        messages << Message{caption, text, label->text()};
    });
    dialog.SetJob(loadMode, {QStringLiteral("127.0.0.1"), QStringLiteral("korvex"), QStringLiteral("r5500")}, &config);
    return dialog.exec();
}

void TestLoadCfgDlg::endCodeFollowsResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("load");
    QTest::addColumn<int>("expected");

    QTest::newRow("load ok") << int(JobOk) << true << 1;
    QTest::newRow("apply ok") << int(JobOk) << false << 1;
    // The same result can end differently by mode: without a socket a load ends with 2 but an
    // apply with 1.
    QTest::newRow("load without socket") << int(JobNoSocket) << true << 2;
    QTest::newRow("apply without socket") << int(JobNoSocket) << false << 1;
    QTest::newRow("connection failed") << int(JobConnectFailed) << false << 100;
    QTest::newRow("login failed") << int(JobLoginFailed) << true << 101;
    QTest::newRow("apply incomplete") << int(JobApplyIncomplete) << false << 1;
    QTest::newRow("load incomplete") << int(JobLoadIncomplete) << true << 1;
}

void TestLoadCfgDlg::endCodeFollowsResult()
{
    QFETCH(int, result);
    QFETCH(bool, load);
    QFETCH(int, expected);
    QCOMPARE(CLoadCfgDlg::EndCodeFor(JobResult(result), load), expected);
}

void TestLoadCfgDlg::startsWithStaticAndHiddenBar()
{
    CLoadCfgDlg dialog;
    // Checks the window's initial title, label text and alignment, and that the bar stays hidden
    // until a job shows it.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Ostrand Brisel Configurator 1.0.0"));
    QCOMPARE(dialog.findChild<QLabel*>()->text(), QStringLiteral("Static"));
    QVERIFY(dialog.findChild<QLabel*>()->alignment() & Qt::AlignHCenter);
    QVERIFY(dialog.findChild<QProgressBar*>()->isHidden());
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void TestLoadCfgDlg::barRunsFromStartToFull_data()
{
    QTest::addColumn<bool>("bits16");
    QTest::addColumn<qint64>("upper");

    // 4 x 40000 x 30000 = 4,800,000,000, beyond a 32-bit int's 2,147,483,647, so the count must be
    // scaled onto the bar's range.
    QTest::newRow("load of 40000 defaults x 30000 policies") << false << qint64(4) * 40000 * 30000;
    // 70000 is beyond 65535, the largest 16-bit count.
    QTest::newRow("apply of 70000 deletions and policies") << true << qint64(70000);
    QTest::newRow("small apply") << true << qint64(4);
    // An upper bound of 0 checks the empty range; QProgressBar with minimum equal to maximum shows
    // a busy indicator.
    QTest::newRow("router without policies") << false << qint64(0);
}

// Counts beyond the bar's own range are scaled onto it; an empty range must
// not turn the bar into a busy indicator.
void TestLoadCfgDlg::barRunsFromStartToFull()
{
    QFETCH(bool, bits16);
    QFETCH(qint64, upper);

    CLoadCfgDlg dialog;
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.progress = &dialog;
    auto* bar = dialog.findChild<QProgressBar*>();

    config.ShowProgress();
    config.progressPos = 0;
    config.SetProgressRange(upper, bits16 ? RouterConfig::RangeForm::Bits16 : RouterConfig::RangeForm::Bits32);
    // Holds even for an upper bound of 0: the bar keeps a real range.
    QVERIFY(bar->maximum() > bar->minimum());
    config.MoveProgressTo(0);
    QCOMPARE(bar->value(), bar->minimum());
    // For the small apply, 4 / 2 = 2 lands strictly between the ends; for an upper bound of 1 it
    // is 0, which the check on middle lets through.
    config.MoveProgressTo(upper / 2);
    const int middle = bar->value();
    config.MoveProgressTo(upper);
    if (upper > 0) {
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(middle > bar->minimum() || upper < 2);
        QVERIFY(middle < bar->maximum());
    }
    QVERIFY(!bar->isHidden());
    // The window is destroyed after config, so config is left not pointing at it.
    config.progress = nullptr;
}

void TestLoadCfgDlg::loginFailuresAreShownOnce_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("loadMode");
    QTest::addColumn<int>("expected");

    QTest::newRow("load, nothing listens") << false << 1 << 100;
    // A simulator that wants another password refuses the test login; this row expects 102, where
    // the end-code table gives 101 for a failed login.
    QTest::newRow("apply, wrong password") << true << 0 << 102;
}

void TestLoadCfgDlg::loginFailuresAreShownOnce()
{
    QFETCH(bool, listening);
    QFETCH(int, loadMode);
    QFETCH(int, expected);

    // Only started when something must listen; otherwise UseClosedPort points the jobs at a
    // loopback port with no listener.
    std::optional<RouterSimProcess> sim;
    if (listening) {
        sim.emplace(QStringList{"--password", "other"});
        QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
        sim->exportPort();
    } else {
        UseClosedPort();
    }
    RouterConfig config{RouterConfig::NoDefaults{}};
    CLoadCfgDlg dialog;

    QCOMPARE(RunWindow(dialog, config, loadMode), expected);

    // The failure is shown exactly once, while the label still reads "Auto login...", and
    // afterwards the bar is hidden and config no longer refers to the window.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].caption, QStringLiteral("Login Error"));
    QCOMPARE(messages[0].text, QStringLiteral("Login Failed! Please retry later."));
    QCOMPARE(messages[0].statusLine, QStringLiteral("Auto login..."));
    QVERIFY(dialog.findChild<QProgressBar*>()->isHidden());
    QVERIFY(config.progress == nullptr);
}

void TestLoadCfgDlg::jobEndsTheWindow_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("loadMode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<bool>("showsSucceed");

    QTest::newRow("load") << QStringList{} << 1 << QString() << false;
    QTest::newRow("apply") << QStringList{} << 0 << QString() << true;
    // --close-after 1 lets a load run one command before the connection closes; --close-after 0
    // closes an apply before any command.
    QTest::newRow("load, connection lost") << QStringList{"--close-after", "1"} << 1
                                           << LanguageTable::Global().GetUiText("Load_Incomplete") << false;
    // A reply of 1100000 bytes makes the load report a failed read.
    QTest::newRow("load, a read failed") << QStringList{"--oversized-reply", "1100000"} << 1
                                         << LanguageTable::Global().GetUiText("Load_ReadFail") << false;
    QTest::newRow("apply, connection lost") << QStringList{"--close-after", "0"} << 0
                                            << LanguageTable::Global().GetUiText("Apply_Incomplete") << false;
}

// Every run also tries Escape and the close box while the job runs: the
// window must stay until the job has ended.
void TestLoadCfgDlg::jobEndsTheWindow()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, loadMode);
    QFETCH(QString, expectedMessage);
    QFETCH(bool, showsSucceed);

    RouterSimProcess sim(simArguments);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(MakePolicy(1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0", 1));
    config.lastIndex = 1;
    // The simulator starts with policies 1, 2 and 5.
    KnowRouterHolds(config, {PolicyRecord{0, 1}, PolicyRecord{0, 2}, PolicyRecord{0, 5}});

    CLoadCfgDlg dialog;
    QElapsedTimer clock;
    clock.start();
    PaintLog paints(dialog.findChild<QLabel*>(), clock);
    bool openBeforeClose = false;
    bool openAfterClose = false;
    // Fires inside the job's first pause, after the start timer.
    QTimer::singleShot(600, &dialog, [&dialog, &openBeforeClose, &openAfterClose] {
        openBeforeClose = dialog.isVisible();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        openAfterClose = dialog.isVisible();
    });

    const int code = RunWindow(dialog, config, loadMode);
    // Taken as soon as exec returns, so it marks when the window ended.
    const qint64 ended = clock.elapsed();

    // Every row, including the failed ones, expects end code 1.
    QCOMPARE(code, 1);
    QVERIFY(openBeforeClose);
    QVERIFY2(openAfterClose, "Escape or the close box ended the window under a running job");
    if (expectedMessage.isEmpty()) {
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, expectedMessage);
    }
    const qint64 succeedPainted = paints.FirstPaintOf(QStringLiteral("Succeed."));
    QCOMPARE(succeedPainted >= 0, showsSucceed);
    if (showsSucceed)
        QVERIFY2(ended - succeedPainted >= 790, "\"Succeed.\" was not on screen for 800 ms");
}

// Creates the application and runs the private slots in order, each data row as its own run.
QTEST_MAIN(TestLoadCfgDlg)
#include "tst_CLoadCfgDlg.moc"
