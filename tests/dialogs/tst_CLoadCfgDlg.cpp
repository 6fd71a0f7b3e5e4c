// The progress window: its end codes, its messages, the command count and
// time left, "Succeed." after an apply, that the user cannot close it under a
// running load, that Cancel asks a running apply to stop and that an apply
// holds the router's lock.

#include "dialogs/CLoadCfgDlg.h"

#include "connection/CTelnetSocket.h"
#include "dialogs/MessageDialog.h"
#include "jobs/ProgressMeter.h"
#include "jobs/RouterLock.h"
#include "jobs/SettingsPerCharacterRouters.h"
#include "lang/LanguageTable.h"
#include "lang/UiText.h"
#include "model/RouterConfig.h"
#include "tests/jobs/JobTestSupport.h"
#include "tests/support/RouterSimProcess.h"
#include "tests/support/SampleRouter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStandardPaths>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

struct Message
{
    QString caption;
    QString text;
    QString statusLine; // what the window showed while the box was up
};

// Remembers every text the label had when it was painted, and when.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QLabel* label, const QElapsedTimer& clock)
        : label(label),
          clock(clock)
    {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label && event->type() == QEvent::Paint)
            paints.push_back({label->text(), clock.elapsed()});
        return false;
    }
    // Time of the first paint showing `text`, or -1.
    qint64 FirstPaintOf(const QString& text) const
    {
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

class TestLoadCfgDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void endCodeFollowsResult_data();
    void endCodeFollowsResult();
    void reportFollowsResult_data();
    void reportFollowsResult();
    void countText_data();
    void countText();
    void startsWithStaticAndEmptyBar_data();
    void startsWithStaticAndEmptyBar();
    void barRunsFromStartToFull_data();
    void barRunsFromStartToFull();
    void loginFailuresAreShownOnce_data();
    void loginFailuresAreShownOnce();
    void jobEndsTheWindow_data();
    void jobEndsTheWindow();
    void cancelAsksTheApplyToStop_data();
    void cancelAsksTheApplyToStop();
    void applyHoldsTheRouterLock_data();
    void applyHoldsTheRouterLock();

private:
    int RunWindow(CLoadCfgDlg& dialog, RouterConfig& config, int loadMode);

    QList<Message> messages;
};

void TestLoadCfgDlg::initTestCase()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The snapshots each apply saves stay out of the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLoadCfgDlg::cleanup()
{
    // A router one case found per-character must not change how the next one types.
    SettingsPerCharacterRouters::ForgetAll();
    MessageDialog::SetTestHandler(nullptr);
    messages.clear();
}

int TestLoadCfgDlg::RunWindow(CLoadCfgDlg& dialog, RouterConfig& config, int loadMode)
{
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("statusLabel"));
    MessageDialog::SetTestHandler([this, label](const QString& caption, const QString& text) {
        messages << Message{caption, text, label->text()};
    });
    const RouterLogin login{QStringLiteral("127.0.0.1"), QStringLiteral("korvex"), QStringLiteral("r5500")};
    dialog.SetJob(CLoadCfgDlg::RequestFor(loadMode ? JobKind::Load : JobKind::Apply, login), &config);
    return dialog.exec();
}

void TestLoadCfgDlg::endCodeFollowsResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("load");
    QTest::addColumn<int>("expected");

    QTest::newRow("load ok") << int(JobOk) << true << 1;
    QTest::newRow("apply ok") << int(JobOk) << false << 1;
    QTest::newRow("load without socket") << int(JobNoSocket) << true << 2;
    QTest::newRow("apply without socket") << int(JobNoSocket) << false << 1;
    QTest::newRow("connection failed") << int(JobConnectFailed) << false << 100;
    QTest::newRow("login failed") << int(JobLoginFailed) << true << 101;
    QTest::newRow("login refused") << int(JobLoginRefused) << false << 102;
    QTest::newRow("apply cancelled") << int(JobCancelled) << false << 1;
    QTest::newRow("stale table") << int(JobStaleTable) << false << 1;
    QTest::newRow("apply incomplete") << int(JobApplyIncomplete) << false << 1;
    QTest::newRow("router locked") << int(JobRouterLocked) << false << 1;
    QTest::newRow("lock not created") << int(JobLockFailed) << false << 1;
    QTest::newRow("load incomplete") << int(JobLoadIncomplete) << true << 1;
}

void TestLoadCfgDlg::endCodeFollowsResult()
{
    QFETCH(int, result);
    QFETCH(bool, load);
    QFETCH(int, expected);
    QCOMPARE(CLoadCfgDlg::EndCodeFor(JobOutcome(result), load), expected);
}

void TestLoadCfgDlg::reportFollowsResult_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("detail"); // what the job names: a snapshot or lock reason, or what was not read

    const QString diskFull = QStringLiteral("disk full");

    const int en = LanguageTable::English;
    const int warning = MessageDialog::Warning;
    QTest::newRow("connection failed") << en << int(JobConnectFailed)
                                       << "Can't reach the router at 192.168.1.1 (TCP port 2323)." << warning
                                       << diskFull;
    QTest::newRow("connection failed, zh_TW")
        << int(LanguageTable::TraditionalChinese) << int(JobConnectFailed)
        << QString::fromUtf8("無法連線到位於 192.168.1.1 的路由器 (TCP 連接埠 2323)。") << warning << diskFull;
    QTest::newRow("login timed out") << en << int(JobLoginFailed) << "Login Failed! Please retry later." << warning
                                     << diskFull;
    QTest::newRow("login refused") << en << int(JobLoginRefused) << "The router refused the user name or password."
                                   << warning << diskFull;
    QTest::newRow("stale table") << en << int(JobStaleTable)
                                 << "The router's policy table has changed since it was read. Nothing was sent. Read "
                                    "the table again, then apply."
                                 << warning << QString();
    // The job names what of the table it could not read.
    QTest::newRow("table not read whole, zh_TW")
        << int(LanguageTable::TraditionalChinese) << int(JobStaleTable)
        << QString::fromUtf8("Brisel 無法完整讀取路由器的 Policy 表：已使用 Policy 的清單，或路由器列出的某個 Policy，"
                             "無法讀取。未送出任何內容。請重新讀取；若仍如此，請檢查路由器。")
        << warning << QStringLiteral("the router's list of used indices cannot be read");
    QTest::newRow("cancelled")
        << en << int(JobCancelled)
        << "Apply was cancelled. The changes the router did not confirm stay pending for the next Apply."
        << int(MessageDialog::Information) << diskFull;
    QTest::newRow("apply incomplete") << en << int(JobApplyIncomplete)
                                      << LanguageTable::Global().GetUiText("Apply_Incomplete") << warning << diskFull;
    QTest::newRow("snapshot not saved")
        << en << int(JobSnapshotFailed)
        << "The router's table could not be saved before Apply: disk full. Nothing was sent." << warning << diskFull;
    QTest::newRow("snapshot not saved, zh_CN")
        << int(LanguageTable::SimplifiedChinese) << int(JobSnapshotFailed)
        << QString::fromUtf8("应用前无法保存路由器的规则表：disk full。没有发送任何内容。") << warning << diskFull;
    QTest::newRow("read-back differs") << en << int(JobReadBackDiffers)
                                       << LanguageTable::Global().GetUiText("Apply_ReadBackDiffers") << warning
                                       << diskFull;
    QTest::newRow("router locked")
        << en << int(JobRouterLocked)
        << "Another Brisel is applying changes to this router. Nothing was sent; try again when it has finished."
        << warning << diskFull;
    QTest::newRow("lock not created, zh_TW")
        << int(LanguageTable::TraditionalChinese) << int(JobLockFailed)
        << QString::fromUtf8("Brisel 無法建立鎖定檔 disk full。沒有送出任何內容。") << warning << diskFull;
    QTest::newRow("ok says nothing") << en << int(JobOk) << QString() << int(MessageDialog::NoIcon) << diskFull;
}

void TestLoadCfgDlg::reportFollowsResult()
{
    QFETCH(int, lang);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, detail);

    QVERIFY(LanguageTable::Global().LoadLanguage(lang));
    const CLoadCfgDlg::Report report = CLoadCfgDlg::ReportFor(JobOutcome(result), QStringLiteral("192.168.1.1"), 2323,
                                                              detail);
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    QCOMPARE(report.text, text);
    QCOMPARE(int(report.icon), icon);
}

void TestLoadCfgDlg::countText_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("doneAtStart");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing sent yet: no estimate")
        << qint64(0) << qint64(8058) << qint64(0) << qint64(0) << "0 of 8,058 commands";
    QTest::newRow("100 ms a command") << qint64(412) << qint64(8058) << qint64(0) << qint64(41200)
                                      << "412 of 8,058 commands   about 12:45 left";
    QTest::newRow("part of a second rounds up")
        << qint64(1) << qint64(3) << qint64(0) << qint64(10) << "1 of 3 commands   about 0:01 left";
    QTest::newRow("over an hour") << qint64(1) << qint64(40001) << qint64(0) << qint64(1000)
                                  << "1 of 40,001 commands   about 11:06:40 left";
    QTest::newRow("counted from the first count seen")
        << qint64(150) << qint64(250) << qint64(100) << qint64(5000) << "150 of 250 commands   about 0:10 left";
    QTest::newRow("all sent") << qint64(8058) << qint64(8058) << qint64(0) << qint64(60000)
                              << "8,058 of 8,058 commands";
}

void TestLoadCfgDlg::countText()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, doneAtStart);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, expected);
    QCOMPARE(CLoadCfgDlg::CountText(done, total, doneAtStart, elapsedMs), expected);
}

void TestLoadCfgDlg::startsWithStaticAndEmptyBar_data()
{
    QTest::addColumn<int>("loadMode");
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("load") << 1 << false;
    QTest::newRow("apply") << 0 << true;
}

// The bar shows from the start, empty, so the login is not a blank window;
// only an apply offers Cancel.
void TestLoadCfgDlg::startsWithStaticAndEmptyBar()
{
    QFETCH(int, loadMode);
    QFETCH(bool, cancellable);

    CLoadCfgDlg dialog;
    dialog.SetJob(CLoadCfgDlg::RequestFor(loadMode ? JobKind::Load : JobKind::Apply, {}), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Ostrand Brisel Configurator 1.0.0"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("statusLabel"));
    QCOMPARE(status->text(), QStringLiteral("Static"));
    QVERIFY(status->alignment() & Qt::AlignHCenter);
    auto* bar = dialog.findChild<QProgressBar*>();
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->value(), bar->minimum());
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QCOMPARE(!cancel->isHidden(), cancellable);
    QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
    if (cancellable)
        QVERIFY(dialog.rect().contains(cancel->geometry()));
}

void TestLoadCfgDlg::barRunsFromStartToFull_data()
{
    QTest::addColumn<bool>("bits16");
    QTest::addColumn<qint64>("upper");

    QTest::newRow("load of 40000 defaults x 30000 policies") << false << qint64(4) * 40000 * 30000;
    QTest::newRow("apply of 70000 deletions and policies") << true << qint64(70000);
    QTest::newRow("small apply") << true << qint64(4);
    QTest::newRow("router without policies") << false << qint64(0);
}

// Counts beyond the bar's own range are scaled onto it; an empty range must
// not turn the bar into a busy indicator.
void TestLoadCfgDlg::barRunsFromStartToFull()
{
    QFETCH(bool, bits16);
    QFETCH(qint64, upper);

    CLoadCfgDlg dialog;
    ProgressMeter meter(&dialog);
    auto* bar = dialog.findChild<QProgressBar*>();

    meter.Show();
    meter.SetRange(upper, bits16 ? ProgressMeter::RangeForm::Bits16 : ProgressMeter::RangeForm::Bits32);
    QVERIFY(bar->maximum() > bar->minimum());
    meter.MoveTo(0);
    QCOMPARE(bar->value(), bar->minimum());
    meter.MoveTo(upper / 2);
    const int middle = bar->value();
    meter.MoveTo(upper);
    if (upper > 0) {
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(middle > bar->minimum() || upper < 2);
        QVERIFY(middle < bar->maximum());
    }
    QVERIFY(!bar->isHidden());
}

void TestLoadCfgDlg::loginFailuresAreShownOnce_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("loadMode");

    QTest::newRow("load, nothing listens") << false << 1;
    QTest::newRow("apply, wrong password") << true << 0;
}

// Whatever the router's answer was taken to be, the window ends with the code
// and says the message that belong to that one result, once, under the
// program's name and with the warning icon.
void TestLoadCfgDlg::loginFailuresAreShownOnce()
{
    QFETCH(bool, listening);
    QFETCH(int, loadMode);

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

    const int code = RunWindow(dialog, config, loadMode);

    const JobOutcome result = dialog.result().outcome;
    if (listening)
        QCOMPARE(result, JobLoginRefused);
    else
        QCOMPARE(result, JobConnectFailed);
    QCOMPARE(code, CLoadCfgDlg::EndCodeFor(result, loadMode != 0));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].caption, QCoreApplication::applicationName());
    QCOMPARE(messages[0].text,
             CLoadCfgDlg::ReportFor(result, QStringLiteral("127.0.0.1"), CTelnetSocket::TelnetPort()).text);
    if (!listening)
        QVERIFY(messages[0].text.contains(QStringLiteral("(TCP port %1)").arg(CTelnetSocket::TelnetPort())));
    QCOMPARE(messages[0].statusLine, QStringLiteral("Auto login..."));
}

void TestLoadCfgDlg::jobEndsTheWindow_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("loadMode");
    QTest::addColumn<QString>("expectedMessage");
    QTest::addColumn<bool>("showsSucceed");

    QTest::newRow("load") << QStringList{} << 1 << QString() << false;
    QTest::newRow("apply") << QStringList{} << 0 << QString() << true;
    QTest::newRow("load, connection lost")
        << QStringList{"--close-after", "1"} << 1 << LanguageTable::Global().GetUiText("Load_Incomplete") << false;
    QTest::newRow("load, a read failed") << QStringList{"--oversized-reply", "1100000"} << 1
                                         << LanguageTable::Global().GetUiText("Load_ReadFail") << false;
    // Named after the load, with what could not be read; no failure.
    QTest::newRow("load, a policy Brisel cannot read")
        << QStringList{"--unreadable-policy", "2"} << 1
        << UiText::Fill(LanguageTable::Global().GetUiText("J2_UnreadablePolicies"), {"policy 2: Protocol: GRE"})
        << false;
    QTest::newRow("load, used list unreadable")
        << QStringList{"--bad-used-list"} << 1 << LanguageTable::Global().GetUiText("J2_TableNotWhole") << false;
    QTest::newRow("apply, connection lost")
        << QStringList{"--close-after", "0"} << 0 << LanguageTable::Global().GetUiText("Apply_Incomplete") << false;
}

// Every load also tries Escape and the close box while the job runs: the
// window must stay until the job has ended. (In an apply they cancel; see
// cancelAsksTheApplyToStop.)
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
    config.AppendPolicy(MakePolicy(1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0"));
    config.lastIndex = 1;
    // The simulator starts with policies 1, 2 and 5.
    KnowRouterHolds(config, SampleRouter::Table());

    CLoadCfgDlg dialog;
    QElapsedTimer clock;
    clock.start();
    PaintLog paints(dialog.findChild<QLabel*>(QStringLiteral("statusLabel")), clock);
    bool openBeforeClose = false;
    bool openAfterClose = false;
    // Fires inside the job's first pause, after the start timer.
    QTimer::singleShot(600, &dialog, [&dialog, &openBeforeClose, &openAfterClose, loadMode] {
        openBeforeClose = dialog.isVisible();
        if (loadMode == 1) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
        }
        openAfterClose = dialog.isVisible();
    });

    const int code = RunWindow(dialog, config, loadMode);
    const qint64 ended = clock.elapsed();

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

void TestLoadCfgDlg::cancelAsksTheApplyToStop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

// The request reaches the running job and the window says so; the window
// itself stays until the job has stopped and reports what it did.
void TestLoadCfgDlg::cancelAsksTheApplyToStop()
{
    QFETCH(QString, how);

    RouterSimProcess sim(QStringList{});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(MakePolicy(1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0"));
    config.lastIndex = 1;

    CLoadCfgDlg dialog;
    bool openAfterCancel = false;
    QString statusAfterCancel;
    bool buttonEnabledAfterCancel = true;
    QTimer::singleShot(600, &dialog, [&] {
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"));
        if (how == QLatin1String("button"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        openAfterCancel = dialog.isVisible();
        statusAfterCancel = dialog.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
        buttonEnabledAfterCancel = cancel->isEnabled();
    });

    const int code = RunWindow(dialog, config, 0);

    QVERIFY(dialog.cancelRequested());
    QVERIFY(openAfterCancel);
    QCOMPARE(statusAfterCancel, QStringLiteral("Stopping after the command being typed..."));
    QVERIFY(!buttonEnabledAfterCancel);
    QCOMPARE(code, 1);
    // The stop came before the first change: nothing was sent, and the user is told.
    QCOMPARE(dialog.result().outcome, JobCancelled);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, CLoadCfgDlg::ReportFor(JobCancelled, {}, 0).text);
}

void TestLoadCfgDlg::applyHoldsTheRouterLock_data()
{
    QTest::addColumn<QString>("lockState");
    QTest::addColumn<int>("expectedResult");

    QTest::newRow("free") << "free" << int(JobOk);
    QTest::newRow("held by another run") << "held" << int(JobRouterLocked);
    QTest::newRow("lock folder cannot be made") << "blocked" << int(JobLockFailed);
}

// A refused apply makes no connection (the simulator logs nothing) and keeps
// the edit pending; an apply that runs holds the lock until it has ended.
void TestLoadCfgDlg::applyHoldsTheRouterLock()
{
    QFETCH(QString, lockState);
    QFETCH(int, expectedResult);

    RouterSimProcess sim(QStringList{});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString lockPath = RouterLock::FilePathFor(dataFolder, QStringLiteral("127.0.0.1"), sim.port());
    const QString locksFolder = QFileInfo(lockPath).absolutePath();
    QDir(locksFolder).removeRecursively();
    QFile::remove(locksFolder);
    QLockFile other(lockPath);
    if (lockState == QLatin1String("free")) {
        QVERIFY(QDir().mkpath(locksFolder));
    } else if (lockState == QLatin1String("held")) {
        QVERIFY(QDir().mkpath(locksFolder));
        QVERIFY(other.tryLock(0));
    } else if (lockState == QLatin1String("blocked")) {
        // A plain file where the lock folder belongs.
        QVERIFY(QDir().mkpath(dataFolder));
        QFile blocker(locksFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(MakePolicy(1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0"));
    config.lastIndex = 1;
    KnowRouterHolds(config, SampleRouter::Table());

    CLoadCfgDlg dialog;
    std::optional<bool> heldDuringJob;
    QTimer::singleShot(600, &dialog, [&] {
        QLockFile probe(lockPath);
        heldDuringJob = !probe.tryLock(0) && probe.error() == QLockFile::LockFailedError;
    });
    const int code = RunWindow(dialog, config, 0);
    QFile::remove(locksFolder);

    QCOMPARE(code, 1);
    QCOMPARE(int(dialog.result().outcome), expectedResult);
    if (expectedResult == JobOk) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(heldDuringJob, std::optional<bool>(true));
        QVERIFY(!sim.logLines().isEmpty());
        QVERIFY(!Pending(config, 1));
        QLockFile after(lockPath);
        QVERIFY2(after.tryLock(0), "the lock outlived the apply");
        return;
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(
        messages[0].text,
        CLoadCfgDlg::ReportFor(JobOutcome(expectedResult), QStringLiteral("127.0.0.1"), sim.port(), lockPath).text);
    QVERIFY(sim.logLines().isEmpty());
    QVERIFY(Pending(config, 1));
}

QTEST_MAIN(TestLoadCfgDlg)
#include "tst_CLoadCfgDlg.moc"
