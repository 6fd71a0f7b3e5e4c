#include "app/CMainDlg.h"
#include "app/CPolicyApp.h"
#include "app/Settings.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MessageDialog.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/RouterSimProcess.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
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
    return QTest::qWaitFor([&window] { return Field(window, "ipField")->text() == QStringLiteral("127.0.0.1"); }, 30000);
}

QByteArray SettingsFileBytes()
{
    QFile file(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvex"),
                         QStringLiteral("Brisel")).fileName());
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
    void failedLoginEndsAfterMessage_data();
    void failedLoginEndsAfterMessage();
    void cancelledLoginEndsSilently();
    void clearAllThenApplyDeletesEveryFormerPolicy();
    void enterAppliesAndAFailedApplyKeepsTheChanges();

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
    QVERIFY(QDir::setCurrent(workDir.path()));
    CPolicyApp::NameApplication();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tst_startup"));
    QCoreApplication::setApplicationName(QStringLiteral("Brisel"));
    MessageDialog::SetTestHandler([this](const QString& caption, const QString& text) {
        messages << caption + QLatin1String(": ") + text;
    });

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

void TestStartUp::failedLoginEndsAfterMessage_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("routerRunning");
    QTest::newRow("wrong password") << "wrong" << true;
    QTest::newRow("no router on the port") << "r5500" << false;
}

void TestStartUp::failedLoginEndsAfterMessage()
{
    QFETCH(QString, password);
    QFETCH(bool, routerRunning);
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    if (!routerRunning)
        sim->stop();

    const QString user = QStringLiteral("admin-%1").arg(QTest::currentDataTag()[0] == 'w' ? 1 : 2);
    CMainDlg window;
    ModalAnswer<CLoginDlg> login([&](CLoginDlg* dialog) {
        Answer(dialog, {QStringLiteral("127.0.0.1"), user, password}, true);
    });
    QCOMPARE(window.exec(), int(QDialog::Rejected));
    QCOMPARE(messages, QStringList{QStringLiteral("Login Error: Login Failed! Please retry later.")});
    QVERIFY(Field(window, "ipField")->text().isEmpty());

    // Remembered anyway for the next start.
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
    QCOMPARE(applied, (QStringList{"network policy -used", "network policy -d 1", "network policy -d 2", "network policy -d 12",
                                   "network policy -commit"}));
    QCOMPARE(sim->committedTable(), QByteArray());
    QCOMPARE(Cell(window, 0, 2), QString());
    QVERIFY(window.isVisible());
    QCOMPARE(messages, QStringList{});
}

// Enter in the main window means Apply. With the router gone the user is
// told, the window stays open and the pending deletions wait for the next Apply.
void TestStartUp::enterAppliesAndAFailedApplyKeepsTheChanges()
{
    auto sim = StartRouter();
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    CMainDlg window;
    QVERIFY(ShowLoggedIn(window));
    Button(window, "clearAllButton")->click();
    sim->stop();

    window.activateWindow();
    Field(window, "modelField")->setFocus();
    QTest::keyClick(Field(window, "modelField"), Qt::Key_Return);

    QCOMPARE(messages, QStringList{QStringLiteral("Login Error: Login Failed! Please retry later.")});
    std::vector<int32_t> pending = window.Config().deletedIndices;
    std::sort(pending.begin(), pending.end());
    QCOMPARE(pending, (std::vector<int32_t>{1, 2, 12}));
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
