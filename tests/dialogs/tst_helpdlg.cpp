// The help window: the guide in the interface's language, and About from it.

#include "dialogs/HelpDlg.h"
#include "lang/LanguageTable.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest>

class TestHelpDlg : public QObject
{
    Q_OBJECT
private slots:
    void guideInEachLanguage_data();
    void guideInEachLanguage();
    void aboutIsOneButtonAway();
};

// Each row pairs a language number with the title and the snapshots heading that its guide must
// show.
void TestHelpDlg::guideInEachLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("snapshotsHeading");
    QTest::newRow("en") << int(LanguageTable::English) << "Brisel Help"
                        << "Snapshots and Restore";
    QTest::newRow("zh_TW") << int(LanguageTable::TraditionalChinese) << QString::fromUtf8("Brisel 說明")
                           << QString::fromUtf8("快照與還原");
    QTest::newRow("zh_CN") << int(LanguageTable::SimplifiedChinese) << QString::fromUtf8("Brisel 帮助")
                           << QString::fromUtf8("快照与还原");
}

// Each language has its own guide, and every guide names the same keys and
// the same files: a translation that lost a part shows here.
void TestHelpDlg::guideInEachLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, snapshotsHeading);
    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    // The language is passed to HelpDlg as well as loaded into the global table, and both get the
    // same value here.
    HelpDlg help(language);
    QCOMPARE(help.windowTitle(), title);
    // No button may show the #### marker, and a failure names the button by its object name.
    for (QPushButton* button : help.findChildren<QPushButton*>())
        QVERIFY2(!button->text().contains(QLatin1String("####")), qPrintable(button->objectName()));

    const QString guide = help.findChild<QTextBrowser*>(QStringLiteral("guideView"))->toPlainText();
    QVERIFY(guide.contains(snapshotsHeading));
    // These names stay untranslated, so every guide must contain each one literally, and a guide
    // that lost a part fails on the name it lacks.
    for (const char* named : {"F1", "F2", "Alt+A", "Enter", "Delete", "defaults.csv", "snapshots/", "Brisel.conf",
                              "%LOCALAPPDATA%", "HKEY_CURRENT_USER"})
        QVERIFY2(guide.contains(QLatin1String(named)), named);
    // A U+FFFD replacement character would mean that some text was decoded wrongly.
    QVERIFY(!guide.contains(QChar::ReplacementCharacter));
    // English is loaded again because this class has no init to reset the shared table for the
    // next test.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestHelpDlg::aboutIsOneButtonAway()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    HelpDlg help(LanguageTable::English);
    help.show();
    // Clicking About must emit aboutRequested exactly once and leave the help window open; Close
    // then hides it with an Accepted result.
    QSignalSpy about(&help, &HelpDlg::aboutRequested);
    QTest::mouseClick(help.findChild<QPushButton*>(QStringLiteral("aboutButton")), Qt::LeftButton);
    QCOMPARE(about.count(), 1);
    QVERIFY(help.isVisible());
    QTest::mouseClick(help.findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!help.isVisible());
    QCOMPARE(help.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestHelpDlg)
#include "tst_helpdlg.moc"
