// What every window of the program promises about its controls, checked
// window by window: each control has a name of its own, by which tests and
// the screenshot tool find it.

#include "app/CAboutDlg.h"
#include "app/CMainDlg.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "jobs/CLoadCfgDlg.h"
#include "lang/LanguageTable.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char* const kWindows[] = {"main window", "About box", "login", "policy editor", "load file", "progress"};

std::unique_ptr<QDialog> MakeWindow(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<CMainDlg>(CMainDlg::WithoutStartUp);
    case 1: return std::make_unique<CAboutDlg>();
    case 2: return std::make_unique<CLoginDlg>(RouterLogin{});
    case 3: return std::make_unique<CPolicySetDlg>();
    case 4: return std::make_unique<CSaveLoadDlg>();
    default: return std::make_unique<CLoadCfgDlg>();
    }
}

} // namespace

class TestWindowControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyControlHasItsOwnName_data();
    void everyControlHasItsOwnName();

private:
    QTemporaryDir workDir;
};

void TestWindowControls::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));   // no defaults.csv
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestWindowControls::everyControlHasItsOwnName_data()
{
    QTest::addColumn<int>("kind");
    for (int kind = 0; kind < int(std::size(kWindows)); ++kind)
        QTest::newRow(kWindows[kind]) << kind;
}

void TestWindowControls::everyControlHasItsOwnName()
{
    QFETCH(int, kind);
    const std::unique_ptr<QDialog> window = MakeWindow(kind);
    QStringList names;
    QStringList unnamed;
    for (const QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->objectName().isEmpty())
            unnamed << QString::fromLatin1(control->metaObject()->className());
        names << control->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

QTEST_MAIN(TestWindowControls)
#include "tst_windowcontrols.moc"
