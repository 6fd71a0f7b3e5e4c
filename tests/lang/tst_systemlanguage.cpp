/*
 * Tests how SystemLanguage turns a locale name into a four-character language id, and how the
 * default language follows the locale variables. The first table passes names straight to
 * IdFromLocaleName. A Hans or Hant script tag decides before the region. Regions CN and SG give
 * 0804, TW, HK and MO give 0404, and anything else gives 0409, including bare zh, C and empty. The
 * second table sets LC_ALL, LC_MESSAGES and LANG, checks DefaultLanguageId, then checks that
 * LanguageTable::DetectLanguage reaches the language paired with that id: 0404 Traditional, 0804
 * Simplified, 0409 English.
 */
#include "lang/SystemLanguage.h"

#include "lang/LanguageTable.h"

#include <QTest>

class TestSystemLanguage : public QObject
{
    Q_OBJECT

private slots:
    void idFromLocaleName_data();
    void idFromLocaleName();
    void defaultLanguageFollowsEnvironment_data();
    void defaultLanguageFollowsEnvironment();
};

void TestSystemLanguage::idFromLocaleName_data()
{
    QTest::addColumn<QByteArray>("localeName");
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("zh_CN with encoding") << QByteArray("zh_CN.UTF-8") << QByteArray("0804");
    QTest::newRow("zh_SG") << QByteArray("zh_SG") << QByteArray("0804");
    QTest::newRow("zh-Hans") << QByteArray("zh-Hans") << QByteArray("0804");
    // Region HK alone gives 0404, but the Hans script tag decides first.
    QTest::newRow("Hans script beats HK region") << QByteArray("zh-Hans-HK") << QByteArray("0804");
    QTest::newRow("zh_TW with encoding") << QByteArray("zh_TW.UTF-8") << QByteArray("0404");
    QTest::newRow("zh_HK") << QByteArray("zh_HK") << QByteArray("0404");
    // The region is matched regardless of case.
    QTest::newRow("zh_MO lower case region") << QByteArray("zh_mo") << QByteArray("0404");
    QTest::newRow("zh_Hant_TW") << QByteArray("zh_Hant_TW") << QByteArray("0404");
    QTest::newRow("Hant script beats CN region") << QByteArray("zh-Hant-CN") << QByteArray("0404");
    // The @ modifier after the region is ignored.
    QTest::newRow("zh_TW with modifier") << QByteArray("zh_TW@euro") << QByteArray("0404");
    // The language alone, with no region or script, picks neither Chinese variant.
    QTest::newRow("zh without region") << QByteArray("zh") << QByteArray("0409");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QByteArray("0409");
    QTest::newRow("ja_JP") << QByteArray("ja_JP.eucJP") << QByteArray("0409");
    // CN counts only together with language zh.
    QTest::newRow("region CN of another language") << QByteArray("bo_CN") << QByteArray("0409");
    QTest::newRow("C") << QByteArray("C") << QByteArray("0409");
    QTest::newRow("empty") << QByteArray() << QByteArray("0409");
}

void TestSystemLanguage::idFromLocaleName()
{
    QFETCH(QByteArray, localeName);
    QFETCH(QByteArray, id);
    QCOMPARE(SystemLanguage::IdFromLocaleName(localeName), id);
}

void TestSystemLanguage::defaultLanguageFollowsEnvironment_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("envLang");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("language");
    QTest::newRow("LANG only") << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8") << QByteArray("0404")
                               << int(LanguageTable::TraditionalChinese);
    QTest::newRow("LC_MESSAGES before LANG") << QByteArray() << QByteArray("zh_CN.UTF-8") << QByteArray("en_US.UTF-8")
                                             << QByteArray("0804") << int(LanguageTable::SimplifiedChinese);
    QTest::newRow("LC_ALL before all") << QByteArray("en_GB.UTF-8") << QByteArray("zh_CN") << QByteArray("zh_TW")
                                       << QByteArray("0409") << int(LanguageTable::English);
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray("0409")
                                 << int(LanguageTable::English);
}

void TestSystemLanguage::defaultLanguageFollowsEnvironment()
{
#ifdef Q_OS_WIN
    QSKIP("Windows reads the language from the registry");
#endif
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, envLang);
    QFETCH(QByteArray, id);
    QFETCH(int, language);
    // Empty values are unset rather than put. Each row sets all three variables, so one row's
    // values never carry into the next.
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("LC_ALL", lcAll);
    set("LC_MESSAGES", lcMessages);
    set("LANG", envLang);
    QCOMPARE(SystemLanguage::DefaultLanguageId(), id);

    LanguageTable table;
    // English is loaded with no bytes first. In the Chinese rows, the comparison then shows that
    // DetectLanguage replaces that language with the one the environment names.
    table.LoadFromBytes(LanguageTable::English, {});
    table.DetectLanguage();
    QCOMPARE(table.language(), language);
}

QTEST_GUILESS_MAIN(TestSystemLanguage)
#include "tst_systemlanguage.moc"
