#include "app/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The remembered login, in a settings store under a temporary home.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstStartOffersDefaults();
    void remembersLoginWithoutPassword_data();
    void remembersLoginWithoutPassword();
    void onlyOneTurnsTypeAheadOn_data();
    void onlyOneTurnsTypeAheadOn();
    void onlyZeroTurnsReadBackOff_data();
    void onlyZeroTurnsReadBackOff();
    void rowsPerPageIsOneOfTheChoices_data();
    void rowsPerPageIsOneOfTheChoices();
};

void TestSettings::init()
{
    QSettings(QStringLiteral("Korvex"), QCoreApplication::applicationName()).clear();
}

void TestSettings::firstStartOffersDefaults()
{
    const Settings::Login login = Settings::ReadLogin();
    QCOMPARE(login.routerAddress, QStringLiteral("192.168.1.1"));
    QCOMPARE(login.userName, QStringLiteral("korvex"));
    QVERIFY(!login.typeAhead);
    QVERIFY(login.readBack);
}

void TestSettings::remembersLoginWithoutPassword_data()
{
    QTest::addColumn<bool>("typeAhead");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QByteArray>("storedTypeAhead");
    QTest::addColumn<QByteArray>("storedReadBack");
    QTest::newRow("per-character typing, read-back") << false << true << QByteArray("Type%20Ahead=0")
                                                      << QByteArray("Read%20Back=1");
    QTest::newRow("type-ahead, no read-back") << true << false << QByteArray("Type%20Ahead=1")
                                               << QByteArray("Read%20Back=0");
}

// The values keep their names with blanks; on Linux the file spells them
// escaped. Nothing else is written.
void TestSettings::remembersLoginWithoutPassword()
{
    QFETCH(bool, typeAhead);
    QFETCH(bool, readBack);
    QFETCH(QByteArray, storedTypeAhead);
    QFETCH(QByteArray, storedReadBack);
    Settings::WriteLogin({QStringLiteral("10.0.0.138"), QStringLiteral("admin"), typeAhead, readBack});
    const Settings::Login login = Settings::ReadLogin();
    QCOMPARE(login.routerAddress, QStringLiteral("10.0.0.138"));
    QCOMPARE(login.userName, QStringLiteral("admin"));
    QCOMPARE(login.typeAhead, typeAhead);
    QCOMPARE(login.readBack, readBack);

    const QSettings store(QStringLiteral("Korvex"), QCoreApplication::applicationName());
    QCOMPARE(store.allKeys(), QStringList({QStringLiteral("Login/Read Back"), QStringLiteral("Login/Router IP"),
                                           QStringLiteral("Login/Type Ahead"), QStringLiteral("Login/User Name")}));
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.contains("[Login]") && bytes.contains("Router%20IP=10.0.0.138")
                 && bytes.contains("User%20Name=admin") && bytes.contains(storedTypeAhead)
                 && bytes.contains(storedReadBack),
             bytes.constData());
}

void TestSettings::onlyOneTurnsTypeAheadOn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("typeAhead");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("true, as hand-edited") << "true" << false;
    QTest::newRow("empty") << "" << false;
}

// A value that is not plainly "1" keeps the safe per-character typing.
void TestSettings::onlyOneTurnsTypeAheadOn()
{
    QFETCH(QString, stored);
    QFETCH(bool, typeAhead);
    QVERIFY(Settings::WriteSetting(QStringLiteral("Login"), QStringLiteral("Type Ahead"), stored));
    QCOMPARE(Settings::ReadLogin().typeAhead, typeAhead);
}

void TestSettings::onlyZeroTurnsReadBackOff_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("false, as hand-edited") << "false" << true;
    QTest::newRow("empty") << "" << true;
}

// Checking what the router kept is the safe default: only a plain "0" turns
// it off.
void TestSettings::onlyZeroTurnsReadBackOff()
{
    QFETCH(QString, stored);
    QFETCH(bool, readBack);
    QVERIFY(Settings::WriteSetting(QStringLiteral("Login"), QStringLiteral("Read Back"), stored));
    QCOMPARE(Settings::ReadLogin().readBack, readBack);
}

void TestSettings::rowsPerPageIsOneOfTheChoices_data()
{
    QTest::addColumn<QString>("stored");   // empty: nothing stored
    QTest::addColumn<int>("rows");
    QTest::newRow("nothing stored") << "" << 10;
    QTest::newRow("25") << "25" << 25;
    QTest::newRow("100") << "100" << 100;
    QTest::newRow("not a choice") << "7" << 10;
    QTest::newRow("too many") << "100000" << 10;
    QTest::newRow("not a number") << "fifty" << 10;
}

// A hand-edited value outside the drop-down's choices gives the default page.
void TestSettings::rowsPerPageIsOneOfTheChoices()
{
    QFETCH(QString, stored);
    QFETCH(int, rows);
    if (!stored.isEmpty())
        QVERIFY(Settings::WriteSetting(QStringLiteral("Login"), QStringLiteral("Rows Per Page"), stored));
    QCOMPARE(Settings::ReadRowsPerPage(), rows);
    Settings::WriteRowsPerPage(50);
    QCOMPARE(Settings::ReadRowsPerPage(), 50);
    QCOMPARE(Settings::ReadLogin().routerAddress, QStringLiteral("192.168.1.1"));   // the login untouched
}

// The settings live in a fresh directory, so the user's own are never touched.
int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Brisel"));
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
