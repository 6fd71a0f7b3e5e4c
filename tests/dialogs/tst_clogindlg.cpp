#include "dialogs/CLoginDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "lang/LanguageTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QLineEdit* UserNameEdit(CLoginDlg& dialog)
{
    return dialog.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).value(0);
}

QLineEdit* PasswordEdit(CLoginDlg& dialog)
{
    return dialog.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).value(1);
}

IpAddressEdit* AddressEdit(CLoginDlg& dialog)
{
    return dialog.findChild<IpAddressEdit*>();
}

QPushButton* Button(CLoginDlg& dialog, int position)
{
    return dialog.findChildren<QPushButton*>().value(position);
}

// Runs the dialog modally and lets `act` end it from inside the modal loop.
template <typename Action>
int ExecWith(CLoginDlg& dialog, Action act)
{
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    return dialog.exec();
}

QString SettingsFileText()
{
    QFile file(QSettings(QStringLiteral("Korvex"), QCoreApplication::applicationName()).fileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstOpenShowsDefaults();
    void okHandsBackAndRemembers();
    void okTakesValuesUnchecked();
    void cancelEndsWithTwoAndStoresNothing_data();
    void cancelEndsWithTwoAndStoresNothing();
    void passwordIsNeverStored();
    void chineseTextsKeepTheCaption();
};

void TestLoginDialog::init()
{
    LanguageTable::Global().LoadLanguage(LanguageTable::English);
    QSettings(QStringLiteral("Korvex"), QCoreApplication::applicationName()).clear();
}

void TestLoginDialog::firstOpenShowsDefaults()
{
    CLoginDlg dialog;
    QCOMPARE(AddressEdit(dialog)->Text(), QStringLiteral("192.168.1.1"));
    QCOMPARE(UserNameEdit(dialog)->text(), QStringLiteral("korvex"));
    QCOMPARE(PasswordEdit(dialog)->text(), QString());
    QCOMPARE(PasswordEdit(dialog)->echoMode(), QLineEdit::Password);
    QVERIFY(Button(dialog, 0)->isDefault());
}

void TestLoginDialog::okHandsBackAndRemembers()
{
    {
        CLoginDlg dialog;
        const int result = ExecWith(dialog, [](CLoginDlg& d) {
            AddressEdit(d)->SetText(QStringLiteral("10.0.0.138"));
            UserNameEdit(d)->setText(QStringLiteral("admin"));
            PasswordEdit(d)->setText(QStringLiteral("s3cret"));
            QTest::keyClick(&d, Qt::Key_Return);
        });
        QCOMPARE(result, 1);
        QCOMPARE(dialog.routerAddress(), QStringLiteral("10.0.0.138"));
        QCOMPARE(dialog.userName(), QStringLiteral("admin"));
        QCOMPARE(dialog.password(), QStringLiteral("s3cret"));
    }
    CLoginDlg next;
    QCOMPARE(AddressEdit(next)->Text(), QStringLiteral("10.0.0.138"));
    QCOMPARE(UserNameEdit(next)->text(), QStringLiteral("admin"));
    QCOMPARE(PasswordEdit(next)->text(), QString());
}

// No value is refused: an empty name and password and a zero address pass.
void TestLoginDialog::okTakesValuesUnchecked()
{
    CLoginDlg dialog;
    const int result = ExecWith(dialog, [](CLoginDlg& d) {
        AddressEdit(d)->Clear();
        UserNameEdit(d)->clear();
        Button(d, 0)->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(dialog.routerAddress(), QStringLiteral("0.0.0.0"));
    QCOMPARE(dialog.userName(), QString());
    QCOMPARE(dialog.password(), QString());
    QCOMPARE(CLoginDlg().userName(), QString());
}

void TestLoginDialog::cancelEndsWithTwoAndStoresNothing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestLoginDialog::cancelEndsWithTwoAndStoresNothing()
{
    QFETCH(int, way);
    CLoginDlg dialog;
    const int result = ExecWith(dialog, [way](CLoginDlg& d) {
        AddressEdit(d)->SetText(QStringLiteral("10.9.9.9"));
        UserNameEdit(d)->setText(QStringLiteral("someone"));
        if (way == 0)
            Button(d, 1)->click();
        else if (way == 1)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    });
    QCOMPARE(result, 2);
    QCOMPARE(dialog.password(), QString());
    CLoginDlg next;
    QCOMPARE(AddressEdit(next)->Text(), QStringLiteral("192.168.1.1"));
    QCOMPARE(UserNameEdit(next)->text(), QStringLiteral("korvex"));
}

void TestLoginDialog::passwordIsNeverStored()
{
    const QString password = QStringLiteral("Pw-7f3a9c");
    CLoginDlg dialog;
    ExecWith(dialog, [&password](CLoginDlg& d) {
        PasswordEdit(d)->setText(password);
        Button(d, 0)->click();
    });
    QCOMPARE(dialog.password(), password);
    const QString stored = SettingsFileText();
    QVERIFY2(stored.contains(QStringLiteral("korvex")), qPrintable(stored));
    QVERIFY2(!stored.contains(password), qPrintable(stored));
    QCOMPARE(QSettings(QStringLiteral("Korvex"), QCoreApplication::applicationName()).allKeys(),
             QStringList({QStringLiteral("Login/Router IP"), QStringLiteral("Login/User Name")}));
}

void TestLoginDialog::chineseTextsKeepTheCaption()
{
    for (int language : {LanguageTable::SimplifiedChinese, LanguageTable::TraditionalChinese}) {
        LanguageTable::Global().LoadLanguage(language);
        CLoginDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        const QString cancel = Button(dialog, 1)->text();
        QCOMPARE(cancel, QString::fromUtf8("取消"));
        for (const QLabel* label : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!label->text().contains(QStringLiteral("####")), qPrintable(label->text()));
    }
}

// The settings live in a fresh directory, so the user's own are never touched.
int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Brisel"));
    TestLoginDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clogindlg.moc"
