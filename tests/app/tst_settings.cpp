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
    void remembersAddressAndUserNameOnly();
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
}

// The two values keep their names with blanks; on Linux the file spells them
// escaped. Nothing else is written.
void TestSettings::remembersAddressAndUserNameOnly()
{
    Settings::WriteLogin({QStringLiteral("10.0.0.138"), QStringLiteral("admin")});
    const Settings::Login login = Settings::ReadLogin();
    QCOMPARE(login.routerAddress, QStringLiteral("10.0.0.138"));
    QCOMPARE(login.userName, QStringLiteral("admin"));

    const QSettings store(QStringLiteral("Korvex"), QCoreApplication::applicationName());
    QCOMPARE(store.allKeys(), QStringList({QStringLiteral("Login/Router IP"), QStringLiteral("Login/User Name")}));
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.contains("[Login]") && bytes.contains("Router%20IP=10.0.0.138")
                 && bytes.contains("User%20Name=admin"),
             bytes.constData());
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
