// Qt's own texts follow the language Brisel picks from the locale variables,
// by the same rule, and a later choice replaces an earlier one.

#include "lang/LanguageTable.h"
#include "lang/QtTranslation.h"

#include <QCoreApplication>
#include <QTest>

// Each row sets the three locale variables, lets LanguageTable detect a language, installs Qt's
// translation for it and checks two Qt texts through the global translator.
class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void followsTheLocale_data();
    void followsTheLocale();
};

// Runs after every row. It clears the three variables and installs English, which, as the English
// rows show, leaves no Qt translation installed, so a Chinese one cannot leak into the next row.
void TestQtTranslation::cleanup()
{
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
    QtTranslation::Install(LanguageTable::English);
}

void TestQtTranslation::followsTheLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("open"); // Qt's "Open" button text
    QTest::addColumn<QString>("ok");

    // The expected Traditional and Simplified texts for Qt's "Open" and "OK". Only these two
    // strings are checked.
    const QString tcOpen = QString::fromUtf8("開啟");
    const QString tcOk = QString::fromUtf8("確定");
    const QString scOpen = QString::fromUtf8("打开");
    const QString scOk = QString::fromUtf8("确定");
    QTest::newRow("zh_TW") << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8") << tcOpen << tcOk;
    QTest::newRow("zh_HK reads Traditional")
        << QByteArray() << QByteArray() << QByteArray("zh_HK.UTF-8") << tcOpen << tcOk;
    // No encoding suffix here: the MO region alone must pick Traditional.
    QTest::newRow("zh_MO reads Traditional") << QByteArray() << QByteArray() << QByteArray("zh_MO") << tcOpen << tcOk;
    // An encoding other than UTF-8 after the dot does not change the choice.
    QTest::newRow("zh_CN") << QByteArray() << QByteArray() << QByteArray("zh_CN.GB2312") << scOpen << scOk;
    QTest::newRow("zh_SG reads Simplified")
        << QByteArray() << QByteArray() << QByteArray("zh_SG.UTF-8") << scOpen << scOk;
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray() << QByteArray("zh_TW.UTF-8") << QByteArray("en_US.UTF-8") << tcOpen << tcOk;
    // LC_ALL names English and overrides both Chinese values, so the expected texts are Qt's
    // untranslated source texts.
    QTest::newRow("LC_ALL before both") << QByteArray("en_US.UTF-8") << QByteArray("zh_TW.UTF-8")
                                        << QByteArray("zh_CN.UTF-8") << "Open"
                                        << "OK";
    // A locale that is neither Chinese variant yields English, and Qt's texts stay as written.
    QTest::newRow("English keeps Qt's texts") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << "Open"
                                              << "OK";
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << "Open"
                                 << "OK";
}

void TestQtTranslation::followsTheLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(QString, open);
    QFETCH(QString, ok);

    // A translation installed before must give way to the new choice.
    QVERIFY(QtTranslation::Install(LanguageTable::SimplifiedChinese));
    // Every variable is put even when its value is empty. The "nothing set" row thus runs with
    // empty variables, not missing ones.
    qputenv("LC_ALL", lcAll);
    qputenv("LC_MESSAGES", lcMessages);
    qputenv("LANG", lang);

    LanguageTable table;
    table.DetectLanguage();
    // Only English means no translation, so any other detected language must install one.
    const bool chinese = table.language() != LanguageTable::English;
    // Install reports whether a translation was loaded. For English it must report false and
    // Installed() must then be null, which shows the Simplified one installed just before was
    // removed.
    QCOMPARE(QtTranslation::Install(table.language()), chinese);
    QCOMPARE(QtTranslation::Installed() != nullptr, chinese);
    // Without an installed translator, translate returns the source text unchanged, so these lines
    // show which translation is active.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), open);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), ok);
}

// Creates a QCoreApplication without GUI, so the test runs with no display.
QTEST_GUILESS_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
