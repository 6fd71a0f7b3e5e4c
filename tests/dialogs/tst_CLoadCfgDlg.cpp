// The progress window: its end codes, its messages, the count with its stage
// and the time left, "Succeed." after an apply, that the user cannot close it
// under a load that cannot be cancelled, that Cancel asks a running job to
// stop and that an apply holds the router's lock. The jobs run against the
// simulator with the pauses shortened; nothing here waits for a clock: what
// happens "while the job runs" is triggered by the job's own progress.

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
#include "tests/support/LocalTiming.h"
#include "tests/support/RouterSimProcess.h"
#include "tests/support/SampleRouter.h"

#include <QDir>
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

#include <functional>
#include <optional>
#include <utility>

namespace {

struct Message
{
    QString caption;
    QString text;
    QString statusLine; // what the window showed while the box was up
};

// How long "Succeed." stays after an apply in these cases. The window's
// timer is checked for it; no case waits to see it run out early.
constexpr int kSucceedShownMs = 50;

// Remembers every text the label had when it was painted, and whether the
// window's "Succeed." pause was running then, for how long.
class PaintLog : public QObject
{
public:
    PaintLog(QLabel* label, const QTimer* succeedTimer)
        : label(label),
          succeedTimer(succeedTimer)
    {
        label->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label && event->type() == QEvent::Paint)
            paints.push_back({label->text(), succeedTimer->isActive() ? succeedTimer->interval() : -1});
        return false;
    }
    // The pause running at the first paint showing `text`: its length, -1
    // without one, or nullopt when `text` was never painted.
    std::optional<int> PauseAtFirstPaintOf(const QString& text) const
    {
        for (const auto& paint : paints) {
            if (paint.first == text)
                return paint.second;
        }
        return std::nullopt;
    }

private:
    QLabel* label;
    const QTimer* succeedTimer;
    std::vector<std::pair<QString, int>> paints;
};

// The progress window with a hook on the job's first status text: the job
// has started and runs on, so the hook acts "while the job runs" whatever
// the machine's speed.
class ProbedDlg : public CLoadCfgDlg
{
public:
    std::function<void()> whileRunning;

    void SetStatusText(const std::string& text) override
    {
        CLoadCfgDlg::SetStatusText(text);
        if (auto hook = std::exchange(whileRunning, nullptr))
            hook();
    }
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
    void readBackWarningSaysWhatDiffered_data();
    void readBackWarningSaysWhatDiffered();
    void countText_data();
    void countText();
    void stageNamesTheCount_data();
    void stageNamesTheCount();
    void startsWithStaticAndEmptyBar_data();
    void startsWithStaticAndEmptyBar();
    void barRunsFromStartToFull_data();
    void barRunsFromStartToFull();
    void barFollowsTheCount_data();
    void barFollowsTheCount();
    void loginFailuresAreShownOnce_data();
    void loginFailuresAreShownOnce();
    void jobEndsTheWindow_data();
    void jobEndsTheWindow();
    void cancelAsksTheApplyToStop_data();
    void cancelAsksTheApplyToStop();
    void applyHoldsTheRouterLock_data();
    void applyHoldsTheRouterLock();

private:
    // Runs the window's job on `config` against the simulator, with the pauses
    // shortened. loadMode: 0 an apply, 1 the first load, 2 a reload (cancellable).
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
    dialog.SetLoadCancellable(loadMode == 2);
    RouterTiming timing = LocalTiming();
    timing.succeedShownMs = kSucceedShownMs;
    dialog.SetTiming(timing);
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

void TestLoadCfgDlg::readBackWarningSaysWhatDiffered_data()
{
    QTest::addColumn<QList<int>>("whys");    // ApplyReport::Why of each row left in the report
    QTest::addColumn<bool>("othersChanged"); // the used list showed an index added or removed
    QTest::addColumn<QString>("key");

    using Why = ApplyReport::Why;
    QTest::newRow("a write that did not take") << QList<int>{int(Why::Differs)} << false << "Apply_ReadBackDiffers";
    QTest::newRow("a write that did not take, and another's change")
        << QList<int>{int(Why::StillUsed)} << true << "Apply_ReadBackDiffers";
    QTest::newRow("only another's change") << QList<int>{} << true << "Apply_ReadBackOthers";
    QTest::newRow("another's change beside a policy never sendable")
        << QList<int>{int(Why::NotSendable)} << true << "Apply_ReadBackOthers";
}

// "Some changes did not take; they stay pending" is wrong when every change
// took and only someone else's additions or deletions showed up.
void TestLoadCfgDlg::readBackWarningSaysWhatDiffered()
{
    QFETCH(QList<int>, whys);
    QFETCH(bool, othersChanged);
    QFETCH(QString, key);

    JobResult result;
    result.outcome = JobReadBackDiffers;
    for (const int why : whys) {
        ApplyReport::Row row;
        row.index = 3;
        row.why = ApplyReport::Why(why);
        result.report.rows.push_back(row);
    }
    if (othersChanged)
        result.report.appeared.push_back(9);
    const CLoadCfgDlg::Report report = CLoadCfgDlg::ReportFor(result, QStringLiteral("127.0.0.1"), 23, false);
    QCOMPARE(report.text, LanguageTable::Global().GetUiText(qPrintable(key)));
    QCOMPARE(report.icon, MessageDialog::Warning);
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
    QCOMPARE(CLoadCfgDlg::CountText(JobStage::None, done, total, doneAtStart, elapsedMs), expected);
}

void TestLoadCfgDlg::stageNamesTheCount_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("expected");

    const int en = LanguageTable::English;
    QTest::newRow("load") << en << int(JobStage::Reading) << "Reading 2,058 of 8,001";
    QTest::newRow("check") << en << int(JobStage::Checking) << "Checking the table 2,058 of 8,001";
    QTest::newRow("read again") << en << int(JobStage::Rereading) << "Reading again 2,058 of 8,001";
    QTest::newRow("changes") << en << int(JobStage::Sending) << "Sending changes 2,058 of 8,001";
    QTest::newRow("commit") << en << int(JobStage::Committing) << "Committing 2,058 of 8,001";
    QTest::newRow("read-back") << en << int(JobStage::ReadingBack) << "Reading back 2,058 of 8,001";
    QTest::newRow("read-back, zh_TW") << int(LanguageTable::TraditionalChinese) << int(JobStage::ReadingBack)
                                      << QString::fromUtf8("正在讀回 2,058 / 8,001");
    QTest::newRow("load, zh_CN") << int(LanguageTable::SimplifiedChinese) << int(JobStage::Reading)
                                 << QString::fromUtf8("正在读取 2,058 / 8,001");
    QTest::newRow("no stage") << en << int(JobStage::None) << "2,058 of 8,001 commands";
}

// The count line names the job's stage; the numbers keep their grouping.
void TestLoadCfgDlg::stageNamesTheCount()
{
    QFETCH(int, lang);
    QFETCH(int, stage);
    QFETCH(QString, expected);

    QVERIFY(LanguageTable::Global().LoadLanguage(lang));
    const QString text = CLoadCfgDlg::CountText(JobStage(stage), 2058, 8001, 2058, 0);
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    QCOMPARE(text, expected);
}

void TestLoadCfgDlg::startsWithStaticAndEmptyBar_data()
{
    QTest::addColumn<int>("loadMode");
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("first load") << 1 << false;
    QTest::newRow("reload") << 2 << true;
    QTest::newRow("apply") << 0 << true;
}

// The bar shows from the start, empty, so the login is not a blank window;
// an apply and a reload offer Cancel, the first load has nothing to go back
// to and does not. Every job has its count line.
void TestLoadCfgDlg::startsWithStaticAndEmptyBar()
{
    QFETCH(int, loadMode);
    QFETCH(bool, cancellable);

    CLoadCfgDlg dialog;
    dialog.SetJob(CLoadCfgDlg::RequestFor(loadMode ? JobKind::Load : JobKind::Apply, {}), nullptr);
    dialog.SetLoadCancellable(loadMode == 2);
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
    auto* count = dialog.findChild<QLabel*>(QStringLiteral("countLabel"));
    QVERIFY(!count->isHidden());
    QVERIFY(dialog.rect().contains(count->geometry()));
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

void TestLoadCfgDlg::barFollowsTheCount_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("expectedPercent");

    QTest::newRow("a fifth of a load") << qint64(1602) << qint64(8010) << 20;
    QTest::newRow("nothing done yet") << qint64(0) << qint64(8010) << 0;
    QTest::newRow("all done") << qint64(8010) << qint64(8010) << 100;
    QTest::newRow("count beyond 32 bits") << (qint64(1) << 40) << (qint64(1) << 42) << 25;
}

// Once the job counts, the bar shows the count and no longer the job's own
// bar steps, so a bar whose range was empty (a load without quick-set
// defaults) is not shown full while the count has just begun.
void TestLoadCfgDlg::barFollowsTheCount()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, expectedPercent);

    CLoadCfgDlg dialog;
    ProgressMeter meter(&dialog);
    auto* bar = dialog.findChild<QProgressBar*>();
    meter.SetRange(0, ProgressMeter::RangeForm::Bits32);
    meter.MoveTo(3);
    QCOMPARE(bar->value(), bar->maximum());

    meter.StartCount(total);
    meter.Count(done);
    meter.MoveTo(3);

    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(qRound(100.0 * bar->value() / bar->maximum()), expectedPercent);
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

    ProbedDlg dialog;
    auto* succeedTimer = dialog.findChild<QTimer*>(QStringLiteral("succeedTimer"));
    PaintLog paints(dialog.findChild<QLabel*>(QStringLiteral("statusLabel")), succeedTimer);
    int succeedTimeouts = 0;
    connect(succeedTimer, &QTimer::timeout, &dialog, [&succeedTimeouts] { ++succeedTimeouts; });
    bool openBeforeClose = false;
    bool openAfterClose = false;
    dialog.whileRunning = [&dialog, &openBeforeClose, &openAfterClose, loadMode] {
        openBeforeClose = dialog.isVisible();
        if (loadMode == 1) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
        }
        openAfterClose = dialog.isVisible();
    };

    const int code = RunWindow(dialog, config, loadMode);

    QCOMPARE(code, 1);
    QVERIFY(openBeforeClose);
    QVERIFY2(openAfterClose, "Escape or the close box ended the window under a running job");
    if (expectedMessage.isEmpty()) {
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, expectedMessage);
    }
    // "Succeed." is on screen while the window's pause runs, and the window
    // ends when that pause has run out, not before.
    const std::optional<int> pause = paints.PauseAtFirstPaintOf(QStringLiteral("Succeed."));
    QCOMPARE(pause.has_value(), showsSucceed);
    if (showsSucceed)
        QCOMPARE(*pause, kSucceedShownMs);
    QCOMPARE(succeedTimeouts, showsSucceed ? 1 : 0);
    QCOMPARE(succeedTimer->timerType(), Qt::PreciseTimer);
}

void TestLoadCfgDlg::cancelAsksTheApplyToStop_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("loadMode");
    QTest::newRow("Cancel button") << "button" << 0;
    QTest::newRow("Escape") << "escape" << 0;
    QTest::newRow("close box") << "close" << 0;
    QTest::newRow("reload, Cancel button") << "button" << 2;
    QTest::newRow("reload, close box") << "close" << 2;
}

// The request reaches the running job and the window says so; the window
// itself stays until the job has stopped and reports what it did. A
// cancelled reload leaves the table as it was, its pending edit included.
void TestLoadCfgDlg::cancelAsksTheApplyToStop()
{
    QFETCH(QString, how);
    QFETCH(int, loadMode);

    RouterSimProcess sim(QStringList{});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    sim.exportPort();
    RouterConfig config{RouterConfig::NoDefaults{}};
    config.AppendPolicy(MakePolicy(1, 0, "192.168.1.0", "255.255.255.0", 1, 65535, 2, "10.0.0.0", "255.0.0.0"));
    config.lastIndex = 1;
    const uint64_t tableVersion = config.TableVersion();

    ProbedDlg dialog;
    bool openAfterCancel = false;
    QString statusAfterCancel;
    bool buttonEnabledAfterCancel = true;
    dialog.whileRunning = [&] {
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
    };

    QString statusAtEnd;
    connect(&dialog, &QDialog::finished, this,
            [&] { statusAtEnd = dialog.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(); });

    const int code = RunWindow(dialog, config, loadMode);

    QVERIFY(dialog.cancelRequested());
    QVERIFY(openAfterCancel);
    QCOMPARE(statusAfterCancel, QStringLiteral("Stopping after the command being typed..."));
    // The job's later steps do not hide that it is stopping.
    QCOMPARE(statusAtEnd, statusAfterCancel);
    QVERIFY(!buttonEnabledAfterCancel);
    QCOMPARE(code, 1);
    // The stop came before the first change: nothing was sent, and the user is told.
    QCOMPARE(dialog.result().outcome, JobCancelled);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text,
             loadMode
                 ? QStringLiteral("Reload was cancelled. The table and its pending changes are as they were before.")
                 : CLoadCfgDlg::ReportFor(JobCancelled, {}, 0).text);
    QVERIFY(Pending(config, 1));
    QCOMPARE(config.TableVersion(), tableVersion);
    QCOMPARE(config.usedIndices, std::vector<int32_t>{1});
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

    ProbedDlg dialog;
    std::optional<bool> heldDuringJob;
    dialog.whileRunning = [&] {
        QLockFile probe(lockPath);
        heldDuringJob = !probe.tryLock(0) && probe.error() == QLockFile::LockFailedError;
    };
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
