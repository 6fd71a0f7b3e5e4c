#include "app/CMainDlg.h"
#include "app/CPolicyApp.h"
#include "app/Settings.h"
#include "connection/CTelnetSocket.h"
#include "dialogs/ApplyReportDlg.h"
#include "dialogs/CLoadCfgDlg.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/ReviewDlg.h"
#include "lang/LanguageTable.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyText.h"
#include "tests/support/RouterSimProcess.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QLineEdit* Field(const QWidget& window, const char* name)
{
    return window.findChild<QLineEdit*>(QLatin1String(name));
}

QPushButton* Button(const QWidget& window, const char* name)
{
    return window.findChild<QPushButton*>(QLatin1String(name));
}

QString Cell(const CMainDlg& window, int row, int column)
{
    return window.findChild<QTableView*>(QStringLiteral("policyList"))->model()->index(row, column).data().toString();
}

QString StatusLine(const CMainDlg& window)
{
    return window.findChild<QLabel*>(QStringLiteral("statusLine"))->text();
}

struct Login
{
    QString address;
    QString user;
    QString password;
};

// Types the login into the dialog and presses OK, or Cancel.
void Answer(CLoginDlg* dialog, const Login& login, bool ok)
{
    dialog->findChild<IpAddressEdit*>(QStringLiteral("addressEdit"))->SetText(login.address);
    Field(*dialog, "userNameEdit")->setText(login.user);
    Field(*dialog, "passwordEdit")->setText(login.password);
    if (ok)
        dialog->accept();
    else
        dialog->reject();
}

// Shows the window, logs in to the simulator through the start-up dialog and
// waits until the main window shows the router.
bool ShowLoggedIn(CMainDlg& window)
{
    ModalAnswer<CLoginDlg> login([](CLoginDlg* dialog) {
        Answer(dialog, {QStringLiteral("127.0.0.1"), QStringLiteral("korvex"), QStringLiteral("r5500")}, true);
    });
    window.show();
    return QTest::qWaitFor([&window] { return Field(window, "ipField")->text() == QStringLiteral("127.0.0.1"); },
                           30000);
}

QByteArray SettingsFileBytes()
{
    QFile file(
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvex"), QStringLiteral("Brisel"))
            .fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Start-up and Apply end to end: the login dialog answered in-process, the
// router simulator on a loopback port, the settings in a temporary home.
class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void successfulStartShowsRouterAndRemembersLogin();
    void failedLoginAsksAgain_data();
    void failedLoginAsksAgain();
    void cancelledLoginEndsSilently();
    void clearAllThenApplyDeletesEveryFormerPolicy();
    void failedApplyKeepsTheChanges();
    void reloadAsksWhileChangesArePending();
    void cancelledReloadKeepsTheTable();
    void reviewListsWhatApplyThenSends();
    void applyReportsWhatTheRouterDidNotKeep_data();
    void applyReportsWhatTheRouterDidNotKeep();

private:
    // Starts the simulator with policies 1, 2 and 12.
    std::unique_ptr<RouterSimProcess> StartRouter(const QStringList& extra = {});

    QTemporaryDir home;
    QTemporaryDir workDir;
    QStringList messages;
};

void TestStartUp::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("BRISEL_ROUTERSIM"))
        QSKIP("the router simulator is not built");
    QVERIFY(home.isValid() && workDir.isValid());
    // Settings go to a temporary home; the user's own stay untouched.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    // So do the snapshots each Apply saves.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    QVERIFY(QDir::setCurrent(workDir.path()));
    CPolicyApp::NameApplication();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tst_startup"));
    QCoreApplication::setApplicationName(QStringLiteral("Brisel"));
    MessageDialog::SetTestHandler(
        [this](const QString& caption, const QString& text) { messages << caption + QLatin1String(": ") + text; });

    QFile policies(workDir.filePath(QStringLiteral("router.csv")));
    QVERIFY(policies.open(QIODevice::WriteOnly));
    policies.write("0,192.168.1.0,255.255.255.0,1000,2000,1,10.1.0.0,255.255.0.0\r\n"
                   "8,0.0.0.0,0.0.0.0,0,0,2,10.2.0.0,255.255.0.0\r\n"
                   "9,0.0.0.0,0.0.0.0,0,0,3,10.3.0.0,255.255.0.0\r\n");
}

void TestStartUp::init()
{
    messages.clear();
}

std::unique_ptr<RouterSimProcess> TestStartUp::StartRouter(const QStringList& extra)
{
    auto sim = std::make_unique<RouterSimProcess>(
        QStringList{"--policies", workDir.filePath(QStringLiteral("router.csv")), "--indices", "1,2,12"} + extra);
    if (sim->isRunning())
        sim->exportPort();
    return sim;
}

void TestStartUp::successfulStartShowsRouterAndRemembersLogin()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));

    QVERIFY(window.isVisible());
    QCOMPARE(messages, QStringList{});
    QCOMPARE(Field(window, "modelField")->text(), QStringLiteral("R5500"));
    QCOMPARE(Field(window, "macField")->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(Cell(window, 0, 1), QStringLiteral("WAN 1"));
    QCOMPARE(Cell(window, 1, 2), QStringLiteral("ALL"));
    QCOMPARE(Cell(window, 2, 2), QString());
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("gotoList"))->count(), 2);

    // The address and user name are remembered; the password never is.
    const QByteArray stored = SettingsFileBytes();
    QVERIFY2(stored.contains("[Login]"), stored.constData());
    QVERIFY2(stored.contains("Router%20IP=127.0.0.1"), stored.constData());
    QVERIFY2(stored.contains("User%20Name=korvex"), stored.constData());
    QVERIFY2(!stored.contains("r5500"), stored.constData());
    QVERIFY2(!stored.contains("assword"), stored.constData());
}

void TestStartUp::failedLoginAsksAgain_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("routerRunning");
    QTest::addColumn<bool>("passwordKept");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("The router refused the user name or password.");
    const QString failed = QStringLiteral("Login Failed! Please retry later.");
    const QString unreachable = QStringLiteral("Can't reach the router at 127.0.0.1 (TCP port %1).");
    QTest::newRow("password refused") << "wrong" << QStringList{} << true << false << refused;
    QTest::newRow("no login prompt") << "r5500" << QStringList{"--no-login"} << true << false << failed;
    QTest::newRow("no router on the port") << "r5500" << QStringList{} << false << true << unreachable;
}

// Every failed login brings the dialog back with the address and user name
// kept; the password only when the router was never reached. The second
// answer here is Cancel, which still ends the program.
void TestStartUp::failedLoginAsksAgain()
{
    QFETCH(QString, password);
    QFETCH(QStringList, simOptions);
    QFETCH(bool, routerRunning);
    QFETCH(bool, passwordKept);
    QFETCH(QString, message);
    auto sim = StartRouter(simOptions);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    if (!routerRunning)
        sim->stop();

    const QString user = QStringLiteral("admin-%1").arg(QTest::currentDataTag()[0] == 'n' ? 2 : 1);
    CMainDlg window;
    Login second;
    int asked = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, &window, [&] {
        auto* dialog = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        if (++asked == 1) {
            Answer(dialog, {QStringLiteral("127.0.0.1"), user, password}, true);
        } else {
            second = {dialog->findChild<IpAddressEdit*>(QStringLiteral("addressEdit"))->Text(),
                      Field(*dialog, "userNameEdit")->text(), Field(*dialog, "passwordEdit")->text()};
            dialog->reject();
        }
    });
    answer.start(5);
    QCOMPARE(window.exec(), int(QDialog::Rejected));

    QCOMPARE(asked, 2);
    QCOMPARE(second.address, QStringLiteral("127.0.0.1"));
    QCOMPARE(second.user, user);
    QCOMPARE(second.password, passwordKept ? password : QString());
    // Message boxes are captioned with the program's name; an unreachable
    // router is named with its address and port.
    QCOMPARE(messages, QStringList{QStringLiteral("Brisel: ") + message.arg(CTelnetSocket::TelnetPort())});
    QVERIFY(Field(window, "ipField")->text().isEmpty());

    // Remembered for the next start, never the password.
    const Settings::Login next = Settings::ReadLogin();
    QCOMPARE(next.routerAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(next.userName, user);
    QVERIFY(!SettingsFileBytes().contains(password.toUtf8()));
}

void TestStartUp::cancelledLoginEndsSilently()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QByteArray before = SettingsFileBytes();

    CMainDlg window;
    ModalAnswer<CLoginDlg> login([](CLoginDlg* dialog) {
        Answer(dialog, {QStringLiteral("10.9.9.9"), QStringLiteral("nobody"), QString()}, false);
    });
    QCOMPARE(window.exec(), int(QDialog::Rejected));
    QCOMPARE(login.answered, 1);
    QCOMPARE(messages, QStringList{});
    QCOMPARE(SettingsFileBytes(), before);
    QCOMPARE(sim->logLines(), QStringList{});
}

void TestStartUp::clearAllThenApplyDeletesEveryFormerPolicy()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    const qsizetype loadCommands = sim->logLines().size();

    Button(window, "clearAllButton")->click();
    Button(window, "applyButton")->click();

    const QStringList applied = sim->logLines().mid(loadCommands);
    QCOMPARE(applied,
             (QStringList{"network policy -used", "network policy -d 1", "network policy -d 2", "network policy -d 12",
                          "network policy -commit", "network policy -used"}));
    QCOMPARE(sim->committedTable(), QByteArray());
    QCOMPARE(Cell(window, 0, 2), QString());
    QVERIFY(window.isVisible());
    QCOMPARE(messages, QStringList{});
    // The figures are the job's own summary; the line stays after Apply.
    QCOMPARE(StatusLine(window),
             QStringLiteral("Applied: 0 written, 3 deleted, 0 left alone because nothing differed."));
}

// With the router gone the user is told, the window stays open and the
// pending deletions wait for the next Apply.
void TestStartUp::failedApplyKeepsTheChanges()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    Button(window, "clearAllButton")->click();
    sim->stop();
    Button(window, "applyButton")->click();

    window.activateWindow();
    Field(window, "modelField")->setFocus();
    QTest::keyClick(Field(window, "modelField"), Qt::Key_Return);

    QCOMPARE(messages,
             QStringList{QStringLiteral("Brisel: Can't reach the router at 127.0.0.1 (TCP port %1).")
                             .arg(CTelnetSocket::TelnetPort())});
    std::vector<int32_t> pending = window.Config().deletedIndices;
    std::sort(pending.begin(), pending.end());
    QCOMPARE(pending, (std::vector<int32_t>{1, 2, 12}));
    QVERIFY(window.isVisible());
    QCOMPARE(StatusLine(window), QStringLiteral("Policies to write: 0, to delete: 3; not applied yet"));
}

// Reload reads the router's table again. With changes pending it asks
// first: No keeps them and sends nothing, Yes replaces them with the router's table.
void TestStartUp::reloadAsksWhileChangesArePending()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    const qsizetype loadCommands = sim->logLines().size();
    Button(window, "clearAllButton")->click();

    QStringList questions;
    bool answer = false;
    MessageDialog::SetQuestionHandler([&](const QString& text) {
        questions << text;
        return answer;
    });
    Button(window, "reloadButton")->click();
    QCOMPARE(questions,
             QStringList{"Changes not applied to the router: 3. Reading the router's table again "
                         "throws them away. Reload anyway?"});
    QCOMPARE(sim->logLines().size(), loadCommands);
    QCOMPARE(window.Config().deletedIndices.size(), size_t(3));

    answer = true;
    Button(window, "reloadButton")->click();
    QTRY_COMPARE(Cell(window, 1, 2), QStringLiteral("ALL"));
    QCOMPARE(sim->logLines().mid(loadCommands), sim->logLines().mid(0, loadCommands));
    QVERIFY(window.Config().deletedIndices.empty());
    QCOMPARE(StatusLine(window), QString());

    // Nothing pending: no question.
    questions.clear();
    Button(window, "reloadButton")->click();
    QCOMPARE(questions, QStringList{});
    QCOMPARE(sim->logLines().size(), 3 * loadCommands);
    MessageDialog::SetQuestionHandler(nullptr);
    QCOMPARE(messages, QStringList{});
}

// Reload shows its count and can be cancelled midway: the table, its pending
// changes, the router's copy and the status line stay as they were, no more
// is read, and the user is told.
void TestStartUp::cancelledReloadKeepsTheTable()
{
    // Each round trip takes 20 ms, so the reads can be watched one by one.
    auto sim = StartRouter({"--rtt-us", "20000"});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    const qsizetype loadCommands = sim->logLines().size();
    Button(window, "clearAllButton")->click();
    RouterConfig& config = window.Config();
    const QStringList table = PolicyText::Describe(config);
    const std::vector<int32_t> deleted = config.deletedIndices;
    const uint64_t tableVersion = config.TableVersion();
    const uint64_t copyVersion = config.routerCopy.Version();
    const QString status = StatusLine(window);
    messages.clear();

    // Cancel is pressed once the window counts the fourth read (the first policy);
    // the fifth is then under way, and the last is never made.
    static const QRegularExpression reading(QStringLiteral("^Reading (\\d+) of (\\d+)"));
    QString countAtCancel;
    bool cancelShown = false;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, &watch, [&] {
        auto* progress = qobject_cast<CLoadCfgDlg*>(QApplication::activeModalWidget());
        if (!progress)
            return;
        const QString count = progress->findChild<QLabel*>(QStringLiteral("countLabel"))->text();
        const QRegularExpressionMatch match = reading.match(count);
        if (!match.hasMatch() || match.captured(1).toInt() < 4)
            return;
        watch.stop();
        countAtCancel = count;
        auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        cancelShown = cancel->isVisible();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    MessageDialog::SetQuestionHandler([](const QString&) { return true; });
    Button(window, "reloadButton")->click();
    MessageDialog::SetQuestionHandler(nullptr);

    QVERIFY2(countAtCancel.startsWith(QStringLiteral("Reading 4 of 6")), qPrintable(countAtCancel));
    QVERIFY(cancelShown);
    QCOMPARE(messages,
             QStringList{"Brisel: Reload was cancelled. The table and its pending changes are as they were before."});
    QVERIFY2(sim->logLines().size() < 2 * loadCommands, "the reload read on after Cancel");
    QCOMPARE(PolicyText::Describe(config), table);
    QCOMPARE(config.deletedIndices, deleted);
    QCOMPARE(config.TableVersion(), tableVersion);
    QCOMPARE(config.routerCopy.Version(), copyVersion);
    QCOMPARE(StatusLine(window), status);
    messages.clear();
}

// The review of a table that deletes, edits, adds and keeps policies lists
// exactly the changes the router then receives, in the same order; the reads
// around them (the used list, the read-back) are Apply's own checks.
void TestStartUp::reviewListsWhatApplyThenSends()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    const qsizetype loadCommands = sim->logLines().size();
    RouterConfig& config = window.Config();
    config.RemovePolicy(2);
    config.PolicyAt(1)->wan = 4;
    config.TableChanged();
    auto added = std::make_unique<PolicyRecord>(*config.PolicyAt(12));
    added->index = 5;
    config.InsertPolicy(std::move(added));
    window.ShowPage(0);

    QString review;
    ModalAnswer<ReviewDlg> reviewed([&review](ReviewDlg* dialog) {
        review = dialog->text();
        dialog->accept();
    });
    Button(window, "reviewButton")->click();
    QCOMPARE(reviewed.answered, 1);
    QCOMPARE(sim->logLines().size(), loadCommands);
    const QStringList reviewedCommands =
        review.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^network policy ")));
    QCOMPARE(reviewedCommands.size(), 4);

    Button(window, "applyButton")->click();
    const QRegularExpression check(QStringLiteral("^network policy -(used|s \\d+)$"));
    QStringList sent;
    for (const QString& line : sim->logLines().mid(loadCommands))
        if (!check.match(line).hasMatch())
            sent << line;
    QCOMPARE(sent, reviewedCommands);
    QCOMPARE(messages, QStringList{});
}

void TestStartUp::applyReportsWhatTheRouterDidNotKeep_data()
{
    QTest::addColumn<QString>("readBackSetting");
    QTest::addColumn<bool>("reported");

    QTest::newRow("read back by default") << QString() << true;
    QTest::newRow("Read Back set to 0") << QStringLiteral("0") << false;
}

// The router acknowledges the write to policy 2, then drops it. Read back,
// the window says so and opens the report on that policy; with read-back
// turned off, nothing is read and the apply counts as done.
void TestStartUp::applyReportsWhatTheRouterDidNotKeep()
{
    QFETCH(QString, readBackSetting);
    QFETCH(bool, reported);

    QSettings(QStringLiteral("Korvex"), QStringLiteral("Brisel")).remove(QStringLiteral("Login/Read Back"));
    if (!readBackSetting.isEmpty())
        QVERIFY(Settings::WriteSetting(QStringLiteral("Login"), QStringLiteral("Read Back"), readBackSetting));
    auto sim = StartRouter({"--ignore-writes", "2"});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    const qsizetype loadCommands = sim->logLines().size();
    window.Config().PolicyAt(2)->wan = 4;
    window.Config().TableChanged();

    QStringList rows;
    ModalAnswer<ApplyReportDlg> report([&rows](ApplyReportDlg* dialog) {
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("reportTable"));
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text() + QLatin1Char(' ') + table->item(row, 3)->text();
        dialog->accept();
    });
    Button(window, "applyButton")->click();

    const QStringList applied = sim->logLines().mid(loadCommands);
    QCOMPARE(applied.mid(applied.indexOf(QStringLiteral("network policy -commit")) + 1),
             (reported ? QStringList{"network policy -used", "network policy -s 2"} : QStringList()));
    QCOMPARE(report.answered, reported ? 1 : 0);
    QCOMPARE(rows, (reported ? QStringList{"2 differs"} : QStringList()));
    QCOMPARE(messages.size(), reported ? 1 : 0);
    if (reported)
        QVERIFY(messages[0].endsWith(LanguageTable::Global().GetUiText("Apply_ReadBackDiffers")));
    QCOMPARE(Pending(window.Config(), 2), reported);
    // Not read back, the dropped write cannot be seen: the status line says
    // the commit was answered and no more.
    if (!reported)
        QVERIFY2(
            StatusLine(window).startsWith(QLatin1String("Sent and committed, not read back: 1 written, 0 deleted")),
            qPrintable(StatusLine(window)));
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
