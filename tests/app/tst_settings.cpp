#include "app/Settings.h"
#include "jobs/SettingsPerCharacterRouters.h"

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
    void onlyOneTypesPerCharacter_data();
    void onlyOneTypesPerCharacter();
    void onlyZeroTurnsReadBackOff_data();
    void onlyZeroTurnsReadBackOff();
    void rowsPerPageIsOneOfTheChoices_data();
    void rowsPerPageIsOneOfTheChoices();
    void perCharacterRoutersOutliveTheStore();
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
    QVERIFY(!login.perCharacter);
    QVERIFY(login.readBack);
}

void TestSettings::remembersLoginWithoutPassword_data()
{
    QTest::addColumn<bool>("perCharacter");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<QByteArray>("storedPerCharacter");
    QTest::addColumn<QByteArray>("storedReadBack");
    QTest::newRow("type-ahead, read-back")
        << false << true << QByteArray("Per%20Character=0") << QByteArray("Read%20Back=1");
    QTest::newRow("per-character typing, no read-back")
        << true << false << QByteArray("Per%20Character=1") << QByteArray("Read%20Back=0");
}

// The values keep their names with blanks; on Linux the file spells them
// escaped. Nothing else is written.
void TestSettings::remembersLoginWithoutPassword()
{
    QFETCH(bool, perCharacter);
    QFETCH(bool, readBack);
    QFETCH(QByteArray, storedPerCharacter);
    QFETCH(QByteArray, storedReadBack);
    Settings::WriteLogin({QStringLiteral("10.0.0.138"), QStringLiteral("admin"), perCharacter, readBack});
    const Settings::Login login = Settings::ReadLogin();
    QCOMPARE(login.routerAddress, QStringLiteral("10.0.0.138"));
    QCOMPARE(login.userName, QStringLiteral("admin"));
    QCOMPARE(login.perCharacter, perCharacter);
    QCOMPARE(login.readBack, readBack);

    const QSettings store(QStringLiteral("Korvex"), QCoreApplication::applicationName());
    QCOMPARE(store.allKeys(),
             QStringList({QStringLiteral("Login/Per Character"), QStringLiteral("Login/Read Back"),
                          QStringLiteral("Login/Router IP"), QStringLiteral("Login/User Name")}));
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.contains("[Login]") && bytes.contains("Router%20IP=10.0.0.138")
                 && bytes.contains("User%20Name=admin") && bytes.contains(storedPerCharacter)
                 && bytes.contains(storedReadBack),
             bytes.constData());
}

void TestSettings::onlyOneTypesPerCharacter_data()
{
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("perCharacter");
    const QString perCharacter = QStringLiteral("Per Character");
    QTest::newRow("1") << perCharacter << "1" << true;
    QTest::newRow("0") << perCharacter << "0" << false;
    QTest::newRow("true, as hand-edited") << perCharacter << "true" << false;
    QTest::newRow("empty") << perCharacter << "" << false;
    // The older setting asked for type-ahead, the default now; its "0" was
    // the old default, no choice of per-character typing.
    QTest::newRow("older Type Ahead=0 ignored") << QStringLiteral("Type Ahead") << "0" << false;
    QTest::newRow("older Type Ahead=1 ignored") << QStringLiteral("Type Ahead") << "1" << false;
}

// Only a plain "1" types one character at a time: typing ahead is checked
// by its echo and falls back by itself.
void TestSettings::onlyOneTypesPerCharacter()
{
    QFETCH(QString, valueName);
    QFETCH(QString, stored);
    QFETCH(bool, perCharacter);
    QVERIFY(Settings::WriteSetting(QStringLiteral("Login"), valueName, stored));
    QCOMPARE(Settings::ReadLogin().perCharacter, perCharacter);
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
    QTest::addColumn<QString>("stored"); // empty: nothing stored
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
    QCOMPARE(Settings::ReadLogin().routerAddress, QStringLiteral("192.168.1.1")); // the login untouched
}

// A router remembered as per-character is known to the next run (a new
// store), by its MAC address and by its address, beside the login.
void TestSettings::perCharacterRoutersOutliveTheStore()
{
    SettingsPerCharacterRouters().Remember(QStringLiteral("00:1a:2b:3c:4d:5e"), QStringLiteral("10.0.0.138"));
    const SettingsPerCharacterRouters next;
    QVERIFY(next.Contains(QStringLiteral("00:1A:2B:3C:4D:5E"), QStringLiteral("192.0.2.1")));
    QVERIFY(next.Contains(QString(), QStringLiteral("10.0.0.138")));
    QVERIFY(!next.Contains(QStringLiteral("02:00:00:00:00:01"), QStringLiteral("10.0.0.138")));
    QVERIFY(!next.Contains(QString(), QStringLiteral("10.0.0.1")));
    const QSettings store(QStringLiteral("Korvex"), QCoreApplication::applicationName());
    QCOMPARE(store.childGroups(), (QStringList{QStringLiteral("Per Character Routers")}));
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
