// What every window of the program promises about its controls, checked
// window by window: each control has a name of its own, by which tests and
// the screenshot tool find it.

#include "app/CAboutDlg.h"
#include "app/CMainDlg.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/CLoadCfgDlg.h"
#include "dialogs/HelpDlg.h"
#include "dialogs/MnemonicText.h"
#include "lang/LanguageTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Each entry names one data row, and its position in the array is the kind number MakeWindow
// takes, so the two must list the windows in the same order: seven entries, kinds 0 to 6.
const char* const kWindows[] = {"main window", "About box", "login", "policy editor", "load file", "progress", "help"};

// Builds a new window of the given kind and hands ownership to the caller. Kind 6, and any number
// outside 0 to 5, reaches the default branch and gets the help window in English.
std::unique_ptr<QDialog> MakeWindow(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<CMainDlg>(CMainDlg::WithoutStartUp);
    case 1: return std::make_unique<CAboutDlg>();
    case 2: return std::make_unique<CLoginDlg>(RouterLogin{});
    case 3: return std::make_unique<CPolicySetDlg>();
    case 4: return std::make_unique<CSaveLoadDlg>();
    case 5: return std::make_unique<CLoadCfgDlg>();
    default: return std::make_unique<HelpDlg>(LanguageTable::English);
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
    void mainWindowControlsHaveAccessibleNames_data();
    void mainWindowControlsHaveAccessibleNames();
    void selectingARowLeavesTheHeadersAlone();

private:
    // Made the current directory in initTestCase, so windows that look for files in the current
    // directory find an empty folder. QTemporaryDir removes the folder when the test object is
    // destroyed.
    QTemporaryDir workDir;
};

// The folder is checked before it is made current. English is loaded before any test builds a
// window, so every window is built with its texts loaded.
void TestWindowControls::initTestCase()
{
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path())); // no defaults.csv
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestWindowControls::everyControlHasItsOwnName_data()
{
    QTest::addColumn<int>("kind");
    // One row per kWindows entry: the entry's text is the row name and its index is the kind.
    for (int kind = 0; kind < int(std::size(kWindows)); ++kind)
        QTest::newRow(kWindows[kind]) << kind;
}

// Only the window's direct children are checked (FindDirectChildrenOnly), so widgets nested inside
// them are not.
void TestWindowControls::everyControlHasItsOwnName()
{
    QFETCH(int, kind);
    const std::unique_ptr<QDialog> window = MakeWindow(kind);
    QStringList names;
    QStringList unnamed;
    for (const QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The class name is collected rather than the empty object name, so a failure shows which
        // kind of control has no name.
        if (control->objectName().isEmpty())
            unnamed << QString::fromLatin1(control->metaObject()->className());
        // Empty names are added too, but the comparison of unnamed fails first whenever one
        // occurs.
        names << control->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    // A repeated name shrinks the set: names {"ok", "ok", "cancel"} give a set of 2 against a list
    // of 3, and the comparison fails.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

void TestWindowControls::mainWindowControlsHaveAccessibleNames_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QString>("filterName");
    QTest::addColumn<QString>("pageSizeName");
    // Each row gives the language to load and the accessible names the policy list, model field,
    // filter field and page-size list must then carry.
    QTest::newRow("en") << int(LanguageTable::English) << "Policy table"
                        << "Model"
                        << "Filter"
                        << "Page size";
    QTest::newRow("zh_TW") << int(LanguageTable::TraditionalChinese) << QString::fromUtf8("Policy 表")
                           << QString::fromUtf8("型號") << QString::fromUtf8("篩選") << QString::fromUtf8("每頁筆數");
    QTest::newRow("zh_CN") << int(LanguageTable::SimplifiedChinese) << QString::fromUtf8("Policy 表")
                           << QString::fromUtf8("型号") << QString::fromUtf8("筛选") << QString::fromUtf8("每页条数");
}

// Screen readers and tools that drive the window find a control by its
// accessible name: every control a user can reach has one, in the user's language.
void TestWindowControls::mainWindowControlsHaveAccessibleNames()
{
    QFETCH(int, language);
    QFETCH(QString, listName);
    QFETCH(QString, modelName);
    QFETCH(QString, filterName);
    QFETCH(QString, pageSizeName);
    // The language is loaded before the window is built, so the window's texts are in that
    // language. The last line of the test loads English again for the tests that follow.
    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    CMainDlg window(CMainDlg::WithoutStartUp);
    // The window is shown and exposed before any accessible interface is queried.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList unnamed;
    int controls = 0;
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only buttons, line edits, combo boxes and item views count as controls a user can reach.
        // Labels and other widgets are passed over and are not counted.
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLineEdit*>(control)
            && !qobject_cast<QComboBox*>(control) && !qobject_cast<QAbstractItemView*>(control))
            continue;
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // A missing interface, or a name that is blank once trimmed, counts as unnamed, and the
        // control's object name is reported.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << control->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    // There must be exactly 26 reachable direct children, so adding or removing a control means
    // changing this count.
    QCOMPARE(controls, 26);
    QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(QStringLiteral("filterField")))
                 ->text(QAccessible::Name),
             filterName);
    QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(QStringLiteral("pageSizeList")))
                 ->text(QAccessible::Name),
             pageSizeName);
    // The filter field must hold exactly one tool button. Its accessible name must be the language
    // table's Win_ClearFilter text in the loaded language.
    const auto clearButtons = window.findChild<QWidget*>(QStringLiteral("filterField"))->findChildren<QToolButton*>();
    QCOMPARE(clearButtons.size(), 1);
    for (QToolButton* clear : clearButtons)
        QCOMPARE(QAccessible::queryAccessibleInterface(clear)->text(QAccessible::Name),
                 LanguageTable::Global().GetUiText("Win_ClearFilter"));
    QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(QStringLiteral("policyList")))
                 ->text(QAccessible::Name),
             listName);
    QCOMPARE(QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(QStringLiteral("modelField")))
                 ->text(QAccessible::Name),
             modelName);
    // The WAN drop-downs are named by their labels, not by the WAN they show.
    for (const auto& [list, label] :
         {std::pair{"cncWanList", "quickSetBox"}, std::pair{"otherWanList", "othersLabel"}}) {
        // Index 2 is the third entry, so the accessible value must read "WAN 3" while the name
        // stays the label's text.
        auto* combo = window.findChild<QComboBox*>(QLatin1String(list));
        combo->setCurrentIndex(2);
        QWidget* labelWidget = window.findChild<QWidget*>(QLatin1String(label));
        // The label is read through the generic "text" property, so the widget named by label
        // needs only a property of that name.
        const QString labelText = labelWidget->property("text").toString();
        // The name is the label's text passed through MnemonicText::PlainName, so choosing another
        // WAN changes the value but never the name.
        QCOMPARE(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name),
                 MnemonicText::PlainName(labelText));
        QCOMPARE(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Value), QStringLiteral("WAN 3"));
    }
    // English is loaded again so later tests build their windows in English.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

// Every column holds part of a selected row, so a style that marks the
// headers of selected columns would set all nine in bold, wider than their
// columns were sized for: "Dest Start Port" lost its last letters.
void TestWindowControls::selectingARowLeavesTheHeadersAlone()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    // Page 0 is chosen before the window is shown, so the policy list is the page on screen when
    // the header is grabbed.
    window.ShowPage(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QTableView*>(QStringLiteral("policyList"));
    // The header is grabbed as an image before the selection and compared pixel for pixel
    // afterwards: any change of font or shading in any header fails the test.
    const QImage before = list->horizontalHeader()->grab().toImage();
    list->selectRow(3);
    // The check fails when the list has fewer than four rows, because selecting a row that does
    // not exist leaves nothing selected.
    QVERIFY(list->selectionModel()->isRowSelected(3, QModelIndex()));
    QCOMPARE(list->horizontalHeader()->grab().toImage(), before);
}

// QTEST_MAIN creates the application object the widgets need before the tests run.
QTEST_MAIN(TestWindowControls)
#include "tst_windowcontrols.moc"
