/*
 * Tests the router login dialog: it opens showing the login it was given, and returns 1 with the
 * entered values on OK or Return. Cancel, Escape and the close box all return 2 and keep the given
 * login. Most tests run the dialog modally through ExecWith, which queues the user's actions on a
 * zero-delay timer so they run inside exec(). Controls are found by object name, so renaming a
 * control breaks these lookups. init reloads English before each test, because one test switches
 * to the Chinese tables.
 */
#include "dialogs/CLoginDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "lang/LanguageTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// These lookups return null when no child has the name. The tests use the result without checking
// it.
QLineEdit* UserNameEdit(CLoginDlg& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("userNameEdit"));
}

QLineEdit* PasswordEdit(CLoginDlg& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
}

IpAddressEdit* AddressEdit(CLoginDlg& dialog)
{
    return dialog.findChild<IpAddressEdit*>(QStringLiteral("addressEdit"));
}

QPushButton* Button(CLoginDlg& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QLatin1String(name));
}

// Runs the dialog modally and lets `act` end it from inside the modal loop.
template <typename Action>
int ExecWith(CLoginDlg& dialog, Action act)
{
    // The zero-delay timer fires only once exec() is running its loop. act must end the dialog, or
    // exec() never returns. Tying the timer to &dialog drops it if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
    return dialog.exec();
}

// The password is empty, and perCharacter and readBack keep their defaults.
const RouterLogin kShown{QStringLiteral("192.168.1.1"), QStringLiteral("korvex"), QString()};

} // namespace

class TestLoginDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void opensWithTheLoginGiven();
    void okHandsBackWhatWasEntered();
    void okTakesValuesUnchecked();
    void cancelEndsWithTwoAndReadsNothing_data();
    void cancelEndsWithTwoAndReadsNothing();
    void chineseTextsKeepTheCaption();
    void tickBoxGoesInAndOut_data();
    void tickBoxGoesInAndOut();
    void refusedAddressPartHoldsOkOnce();
};

void TestLoginDialog::init()
{
    LanguageTable::Global().LoadLanguage(LanguageTable::English);
}

void TestLoginDialog::opensWithTheLoginGiven()
{
    // The password starts empty and masked, whatever the given login holds.
    CLoginDlg dialog({QStringLiteral("10.0.0.138"), QStringLiteral("admin"), QString()});
    QCOMPARE(AddressEdit(dialog)->Text(), QStringLiteral("10.0.0.138"));
    QCOMPARE(UserNameEdit(dialog)->text(), QStringLiteral("admin"));
    QCOMPARE(PasswordEdit(dialog)->text(), QString());
    QCOMPARE(PasswordEdit(dialog)->echoMode(), QLineEdit::Password);
    QVERIFY(Button(dialog, "okButton")->isDefault());
}

void TestLoginDialog::okHandsBackWhatWasEntered()
{
    CLoginDlg dialog(kShown);
    const int result = ExecWith(dialog, [](CLoginDlg& d) {
        AddressEdit(d)->SetText(QStringLiteral("10.0.0.138"));
        UserNameEdit(d)->setText(QStringLiteral("admin"));
        PasswordEdit(d)->setText(QStringLiteral("s3cret"));
        // Return works through the default OK button that opensWithTheLoginGiven checks.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    QCOMPARE(result, 1);
    QCOMPARE(dialog.Entered().routerAddress, QStringLiteral("10.0.0.138"));
    QCOMPARE(dialog.Entered().userName, QStringLiteral("admin"));
    QCOMPARE(dialog.Entered().password, QStringLiteral("s3cret"));
}

// No value is refused: an empty name and password and a zero address pass.
void TestLoginDialog::okTakesValuesUnchecked()
{
    CLoginDlg dialog(kShown);
    const int result = ExecWith(dialog, [](CLoginDlg& d) {
        AddressEdit(d)->Clear();
        UserNameEdit(d)->clear();
        Button(d, "okButton")->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(dialog.Entered().routerAddress, QStringLiteral("0.0.0.0"));
    QCOMPARE(dialog.Entered().userName, QString());
    QCOMPARE(dialog.Entered().password, QString());
}

void TestLoginDialog::cancelEndsWithTwoAndReadsNothing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestLoginDialog::cancelEndsWithTwoAndReadsNothing()
{
    QFETCH(int, way);
    CLoginDlg dialog(kShown);
    const int result = ExecWith(dialog, [way](CLoginDlg& d) {
        AddressEdit(d)->SetText(QStringLiteral("10.9.9.9"));
        UserNameEdit(d)->setText(QStringLiteral("someone"));
        PasswordEdit(d)->setText(QStringLiteral("typed"));
        if (way == 0)
            Button(d, "cancelButton")->click();
        else if (way == 1)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    });
    // All three ways must give 2 and leave Entered() equal to the given login. The typed address,
    // name and password are all dropped.
    QCOMPARE(result, 2);
    QCOMPARE(dialog.Entered().routerAddress, kShown.routerAddress);
    QCOMPARE(dialog.Entered().userName, kShown.userName);
    QCOMPARE(dialog.Entered().password, QString());
}

void TestLoginDialog::chineseTextsKeepTheCaption()
{
    // Both Chinese tables are loaded in turn, and a fresh dialog is built under each.
    for (int language : {LanguageTable::SimplifiedChinese, LanguageTable::TraditionalChinese}) {
        LanguageTable::Global().LoadLanguage(language);
        CLoginDlg dialog(kShown);
        QCOMPARE(dialog.windowTitle(), LanguageTable::Global().GetUiText("Title_Login"));
        // The cancel caption keeps its &C accelerator in Chinese.
        QCOMPARE(Button(dialog, "cancelButton")->text(), QString::fromUtf8("取消(&C)"));
        // No direct child label may contain "####". A failing label's text is printed in the
        // failure message.
        for (const QLabel* label : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!label->text().contains(QStringLiteral("####")), qPrintable(label->text()));
    }
}

// Each tick box shows its part of the login and hands it back on OK only.
void TestLoginDialog::tickBoxGoesInAndOut_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("toggle"); // the user toggles the box (Space)
    QTest::addColumn<bool>("ok");     // OK, else Cancel
    QTest::addColumn<bool>("entered");

    // Each box's text carries an & accelerator.
    const struct
    {
        const char* box;
        const char* text;
    } boxes[] = {{"perCharacterBox", "&Type one character at a time"}, {"readBackBox", "&Read back after Apply"}};
    for (const auto& b : boxes) {
        const auto row = [&b](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", b.box, name) << QString::fromLatin1(b.box) << QString::fromLatin1(b.text);
        };
        // The columns are shown, toggle, ok and entered. On OK, entered is shown flipped by toggle
        // ("on, cleared": true becomes false). On Cancel, entered equals shown ("cleared, then
        // Cancel" stays true).
        row("off, kept") << false << false << true << false;
        row("on, kept") << true << false << true << true;
        row("off, ticked") << false << true << true << true;
        row("on, cleared") << true << true << true << false;
        row("ticked, then Cancel") << false << true << false << false;
        row("cleared, then Cancel") << true << true << false << true;
    }
}

void TestLoginDialog::tickBoxGoesInAndOut()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(bool, toggle);
    QFETCH(bool, ok);
    QFETCH(bool, entered);

    // The other box shows the opposite, so a box wired to the wrong field fails.
    const bool perCharacter = box == QLatin1String("perCharacterBox");
    RouterLogin login = kShown;
    login.perCharacter = perCharacter ? shown : !shown;
    login.readBack = perCharacter ? !shown : shown;
    CLoginDlg dialog(login);
    QCheckBox* checkBox = dialog.findChild<QCheckBox*>(box);
    QVERIFY(checkBox);
    QCOMPARE(checkBox->isChecked(), shown);
    QCOMPARE(checkBox->text(), text);
    const int result = ExecWith(dialog, [box, toggle, ok](CLoginDlg& d) {
        if (toggle) {
            QCheckBox* b = d.findChild<QCheckBox*>(box);
            // Space toggles only the focused box, so focus comes first.
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Space);
        }
        Button(d, ok ? "okButton" : "cancelButton")->click();
    });
    QCOMPARE(result, ok ? 1 : 2);
    const RouterLogin out = dialog.Entered();
    QCOMPARE(perCharacter ? out.perCharacter : out.readBack, entered);
    // The untouched box must come back with its opposite value in every case, on OK as on Cancel.
    QCOMPARE(perCharacter ? out.readBack : out.perCharacter, !shown);
}

// Enter straight after "300" shows the 255 that replaced it before logging in.
void TestLoginDialog::refusedAddressPartHoldsOkOnce()
{
    CLoginDlg dialog(kShown);
    int enters = 0;
    bool openAfterFirst = false;
    const int result = ExecWith(dialog, [&enters, &openAfterFirst](CLoginDlg& d) {
        // selectAll makes the typed digits replace the first part's "192" instead of adding to it.
        QLineEdit* part = AddressEdit(d)->Part(0);
        part->setFocus();
        part->selectAll();
        QTest::keyClicks(part, QStringLiteral("300"));
        // The third digit moved on to the second part.
        QTest::keyClick(AddressEdit(d)->Part(1), Qt::Key_Return);
        ++enters;
        // If the first Enter had closed the dialog, this would be false.
        openAfterFirst = d.isVisible() && AddressEdit(d)->IsPartRefused(0);
        QTest::keyClick(part, Qt::Key_Return);
        ++enters;
    });
    // Two Enters show that the action ran to its end. The second one accepts with 255 in the first
    // part.
    QCOMPARE(enters, 2);
    QVERIFY(openAfterFirst);
    QCOMPARE(result, 1);
    QCOMPARE(dialog.Entered().routerAddress, QStringLiteral("255.168.1.1"));
}

QTEST_MAIN(TestLoginDialog)
#include "tst_clogindlg.moc"
