/*
 * Drives the main policy-table window through its widgets, as a user would, and checks paging,
 * cell text, editing, Quick Set, save and load, pending-change marks, keyboard handling, filtering
 * and layout. Most tests build a window with WithoutStartUp, fill its RouterConfig so that the
 * router's copy already holds every policy (nothing pending), act through buttons, keys or emitted
 * signals, then read the list model's cells and the config. Modal dialogs are handled by
 * ModalAnswer callbacks, file dialogs by names queued with FileDialog::SetNextFileName, and
 * messages and questions go to handlers installed once in initTestCase, which answer with
 * answerYes. init resets that shared state before each test, and cleanup requires that no modal
 * widget is left open.
 */
#include "app/CAboutDlg.h"
#include "app/CMainDlg.h"
#include "app/GotoPageModel.h"
#include "app/PolicyPageModel.h"
#include "app/Settings.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/FileDialog.h"
#include "dialogs/HelpDlg.h"
#include "dialogs/MessageDialog.h"
#include "model/ApplySettlement.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/PolicyRecord.h"
#include "model/TextConvert.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyBuilder.h"
#include "tests/support/WindowControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeySequence>
#include <QScrollBar>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using IndexList = QList<int32_t>;

namespace {

// The largest int32_t index. With ten rows per page starting at index 1, it sits on zero-based
// page 2147483647 / 10 = 214748364, row 6, so a table holding it has 214,748,365 pages; nothing
// can be added after it, which the overflow tests rely on.
constexpr int32_t kMaxIndex = std::numeric_limits<int32_t>::max();

// A TCP policy to 10.0.0.0/8 through WAN 1.
PolicyBuilder Policy(int32_t index)
{
    // Callers chain Protocol, Wan, Ports or Source onto the builder before Build; the tests pass
    // index -1 for entries pushed onto defaultEntries, which are provider networks rather than
    // table rows.
    return PolicyBuilder(index).Destination("10.0.0.0", "255.0.0.0");
}

// An edit Apply must send: the policy now leaves through WAN 3.
void Edit(CMainDlg& window, int32_t index)
{
    // The record is changed in place through the returned pointer, so TableChanged is called after
    // the write to report it; the tests then count the policy as a pending write, because the
    // router's copy still holds the earlier WAN.
    PolicyRecord* policy = window.Config().PolicyAt(index);
    policy->wan = 3;
    window.Config().TableChanged();
}

// A table as a load of a router holding these policies leaves it: the
// router's copy holds each one, so nothing is pending.
void Fill(CMainDlg& window, const IndexList& indices)
{
    RouterConfig& config = window.Config();
    for (int32_t index : indices) {
        // Each policy is built fresh, so every index gets an equal record; a caller passing the
        // same index twice would insert two records at one index.
        auto policy = Policy(index).Build();
        // The router's copy is given the record before std::move hands it to the config, so held
        // and shown policies start equal and nothing is pending.
        config.routerCopy.SetHeld(*policy);
        config.InsertPolicy(std::move(policy));
    }
    // Marks the router's list as known, as a completed read would leave it; tests that expect
    // deletions of filled policies start from this state.
    config.routerCopy.SetListKnown(true);
}

// As Fill, each policy with its own ports (its index), so that a policy
// moved to another index differs from what the router holds there.
void FillNumbered(CMainDlg& window, const IndexList& indices)
{
    RouterConfig& config = window.Config();
    for (int32_t index : indices) {
        // Ports are set to the index, so policy 14 carries ports 14 to 14. Renumbered to index 8
        // it then differs from the router's policy 8, which is what makes a renumbering save show
        // up as pending writes.
        auto policy = Policy(index).Ports(uint16_t(index), uint16_t(index)).Build();
        config.routerCopy.SetHeld(*policy);
        config.InsertPolicy(std::move(policy));
    }
    config.routerCopy.SetListKnown(true);
}

IndexList UsedIndices(CMainDlg& window)
{
    // Not sorted here, unlike DeletedIndices: the comparisons with ascending lists depend on
    // usedIndices iterating in ascending order.
    return IndexList(window.Config().usedIndices.begin(), window.Config().usedIndices.end());
}

IndexList DeletedIndices(CMainDlg& window)
{
    IndexList list(window.Config().deletedIndices.begin(), window.Config().deletedIndices.end());
    // Sorted so that comparisons do not depend on the order in which deletedIndices was filled or
    // iterates.
    std::sort(list.begin(), list.end());
    return list;
}

// The tests find widgets only by object name through Control, so renaming a widget in the window
// breaks every test that uses that name.
QPushButton* Button(const QWidget& window, const char* name)
{
    return Control<QPushButton>(window, name);
}

QComboBox* GotoList(const CMainDlg& window)
{
    return Control<QComboBox>(window, "gotoList");
}

QTableView* PolicyList(const CMainDlg& window)
{
    return Control<QTableView>(window, "policyList");
}

GotoPageModel* GotoPages(const CMainDlg& window)
{
    // qobject_cast yields nullptr if the Goto combo's model is not a GotoPageModel; the callers
    // dereference it without a check.
    return qobject_cast<GotoPageModel*>(GotoList(window)->model());
}

IndexList Range(int32_t first, int32_t last)
{
    // Inclusive of both ends: Range(3, 5) gives 3, 4, 5, and Range(1, 10) gives ten indices; the
    // list is empty when first is above last.
    IndexList list;
    for (int32_t i = first; i <= last; ++i)
        list << i;
    return list;
}

QString Cell(const CMainDlg& window, int row, int column)
{
    // Reads the display text; for a row or column outside the model the index is invalid and the
    // text comes back empty, which the tests use to check rows past the page or past the highest
    // index.
    return PolicyList(window)->model()->index(row, column).data().toString();
}

// Moves the pointer onto the row (hover selects it) and clicks it.
void ClickRow(CMainDlg& window, int row)
{
    QTableView* list = PolicyList(window);
    // Column 0 is the index cell; any cell of the row would select the same row.
    const QModelIndex cell = list->model()->index(row, 0);
    // Scrolling first keeps the cell inside the viewport, so visualRect gives a point that can be
    // clicked even when the window is too small for the whole page.
    list->scrollTo(cell);
    const QPoint at = list->visualRect(cell).center();
    // The move comes before the click because hovering is what selects the row; a click without it
    // could act on the row selected earlier.
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Loads `path` with the Load button and its dialog: mode 0 replaces the
// table, mode 1 inserts at `index`.
void LoadThroughDialog(CMainDlg& window, const QString& path, int mode, int index)
{
    // The answer is registered before the Load button is pressed, since the dialog opens inside
    // that click and would otherwise block the test.
    ModalAnswer<CSaveLoadDlg> answer([&](CSaveLoadDlg* dialog) {
        // Queued just before Browse, so the file dialog that Browse opens returns this path
        // instead of waiting for a user.
        FileDialog::SetNextFileName(path);
        Button(*dialog, "browseButton")->click();
        // Replace is left as the dialog's own choice for mode 0; only insert needs the radio
        // button and the index field.
        if (mode == 1) {
            Control<QRadioButton>(*dialog, "insertRadio")->click();
            Control<QLineEdit>(*dialog, "indexEdit")->setText(QString::number(index));
        }
        Button(*dialog, "okButton")->click();
    });
    Button(window, "loadButton")->click();
    // A failed check inside this helper returns from the helper only, so the calling test goes on
    // and reports its own checks as well.
    QCOMPARE(answer.answered, 1);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open returns from the helper before writing; the callers then meet a missing or
    // empty file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each test function uses its own window; the only state carried between tests is the working
// folder, the dialog handlers and the three fields below, reset by init.
class TestCMainDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void providerNetworksFromTheConfigurationFolder();
    void init();
    void cleanup();

    void showPage_data();
    void showPage();
    void showPageFindsPoliciesInAnyOrder();
    void formatRow_data();
    void formatRow();
    void paging_data();
    void paging();
    void hugeTableKeepsEveryPageReachable();
    void quickSettingState_data();
    void quickSettingState();

    void rowClick_data();
    void rowClick();
    void rowClickPastHighestIndexOpensNothing();

    void quickSetUsesSelectedWans();
    void quickSetOverflowIsRefused();
    void quickSetReadsTheChosenProviderFile_data();
    void quickSetReadsTheChosenProviderFile();
    void longProviderPathKeepsTheCounts();
    void quickSetMergesAdjacentNetworks_data();
    void quickSetMergesAdjacentNetworks();
    void clearAll();
    void save_data();
    void save();
    void load_data();
    void load();
    void loadDialogCancelChangesNothing();
    void loadChecksTheFileFirst_data();
    void loadChecksTheFileFirst();
    void saveThenLoadAllSendsNothing_data();
    void saveThenLoadAllSendsNothing();
    void indexedFileLoadsWholeOrNot_data();
    void indexedFileLoadsWholeOrNot();
    void unsendablePoliciesStayInView_data();
    void unsendablePoliciesStayInView();
    void quickSetRemovesUnlistedAndWarns_data();
    void quickSetRemovesUnlistedAndWarns();
    void closingAsksWhileChangesArePending_data();
    void closingAsksWhileChangesArePending();
    void enterSendsNothing();
    void listKeysActOnTheCurrentRow_data();
    void listKeysActOnTheCurrentRow();
    void tabLeavesTheList_data();
    void tabLeavesTheList();
    void pendingChangesInView();
    void gotoTypedPage_data();
    void gotoTypedPage();
    void mnemonicsAreUnique_data();
    void mnemonicsAreUnique();
    void defaultSizeShowsWholePage_data();
    void defaultSizeShowsWholePage();
    void aboutBox_data();
    void aboutBox();
    void pendingSummaryFollowsEveryChange_data();
    void pendingSummaryFollowsEveryChange();
    void rowsPerPage_data();
    void rowsPerPage();
    void filterKeepsMatches_data();
    void filterKeepsMatches();
    void filteredRowsActOnTheirPolicy_data();
    void filteredRowsActOnTheirPolicy();

private:
    // Made the current folder for the whole run, so relative file names resolve inside it and no
    // defaults.csv is found there.
    QTemporaryDir workDir;
    // Texts of the notices MessageDialog shows, in order; tests compare them with the exact
    // strings they expect, so one extra notice fails a test.
    QStringList messages;
    // Texts of the yes/no questions asked, in order, for checking both their wording and how many
    // were asked.
    QStringList questions;
    // What every question returns; set before an action that may ask, for example to load a
    // flagged file anyway or to leave with changes pending.
    bool answerYes = false;
};

void TestCMainDlg::initTestCase()
{
    // Later steps change the current folder into this directory, so a failure to create it ends
    // the whole run here.
    QVERIFY(workDir.isValid());
    // No "defaults.csv" here: the model starts without quick-set entries.
    QVERIFY(QDir::setCurrent(workDir.path()));
    // English is loaded because most expected strings are English texts.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    // The snapshots each apply saves stay out of the user's data folder.
    QStandardPaths::setTestModeEnabled(true);
    // Notices are recorded instead of shown, so no modal box blocks the run.
    MessageDialog::SetTestHandler([this](const QString&, const QString& text) { messages << text; });
    // The handler records the question and returns answerYes as the user's answer.
    MessageDialog::SetQuestionHandler([this](const QString& text) {
        questions << text;
        return answerYes;
    });
}

// Without "defaults.csv" in the working folder, the window's Quick Set uses
// the one in the user's configuration folder.
void TestCMainDlg::providerNetworksFromTheConfigurationFolder()
{
    // The organisation and application names decide the AppConfigLocation folder; they are saved
    // here and restored once the window exists.
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName("Korvex");
    QCoreApplication::setApplicationName("Brisel");
    // Under test mode this is a test location, so the file written below does not touch the real
    // configuration.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + "/defaults.csv");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A network in prefix form (address/length) is enough for the window to load one entry, of
    // provider group 2.
    file.write("2,20.0.0.0/8\r\n");
    file.close();
    // The file is removed right after construction, so the entry checked below can only have been
    // read while the window was being built.
    CMainDlg window(CMainDlg::WithoutStartUp);
    file.remove();
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);

    // One line in the file gives one entry; the working folder has no defaults.csv, so nothing
    // else is added.
    QCOMPARE(window.Config().defaultEntries.size(), size_t(1));
    QCOMPARE(int(window.Config().defaultEntries.front()->wan), 2);
}

void TestCMainDlg::init()
{
    // Reloaded before each test because some tests switch to a Chinese table and leave it loaded.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
    messages.clear();
    questions.clear();
    answerYes = false;
    // File names a previous test queued but never used are dropped, so they cannot answer this
    // test's file dialogs.
    FileDialog::ClearNextFileNames();
}

void TestCMainDlg::cleanup()
{
    // A dialog left open means a ModalAnswer callback did not close it, and it would block the
    // tests that follow.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestCMainDlg::showPage_data()
{
    QTest::addColumn<IndexList>("indices");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("gotoEntries");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<QString>("protocolText");

    // An empty table still shows a full page of ten numbered rows; row 9 is index 10, with no
    // protocol.
    QTest::newRow("empty table: rows 1-10, one page") << IndexList{} << 0 << 1 << 9 << "10"
                                                      << "";
    QTest::newRow("highest index 9: one page") << IndexList{1, 9} << 0 << 1 << 8 << "9"
                                               << "TCP";
    // The page count is highest index / 10 + 1: with 10 the window offers a second page whose row
    // 0 is index 11, though no policy is there.
    QTest::newRow("highest index 10: a second, empty page") << IndexList{10} << 1 << 2 << 0 << "11"
                                                            << "";
    QTest::newRow("policy 12 on the second page, second row") << IndexList{1, 2, 12} << 1 << 2 << 1 << "12"
                                                              << "TCP";
    // Index 12 belongs to page 1, so row 1 of page 0 shows policy 2, which exists and so shows
    // TCP.
    QTest::newRow("policy 12 not on the first page") << IndexList{1, 2, 12} << 0 << 2 << 1 << "2"
                                                     << "TCP";
    QTest::newRow("row 12 of page 1 is empty") << IndexList{1, 12} << 0 << 2 << 1 << "2"
                                               << "";
    // 9999 / 10 + 1 gives 1,000 pages, all listed, the last as "Page 1000"; row 8 of page 0 is
    // index 9, which is empty.
    QTest::newRow("highest index 9,999: every one of 1,000 pages listed") << IndexList{9999} << 0 << 1000 << 8 << "9"
                                                                          << "";
}

void TestCMainDlg::showPage()
{
    QFETCH(IndexList, indices);
    QFETCH(int, page);
    QFETCH(int, gotoEntries);
    QFETCH(int, row);
    QFETCH(QString, indexText);
    QFETCH(QString, protocolText);

    CMainDlg window(CMainDlg::WithoutStartUp);
    // The list model has no rows until the first ShowPage.
    QCOMPARE(PolicyList(window)->model()->rowCount(), 0); // nothing before the first page
    Fill(window, indices);
    window.ShowPage(page);

    // Every page has PAGE_ROWS rows, whether or not policies fill them.
    QCOMPARE(PolicyList(window)->model()->rowCount(), CMainDlg::PAGE_ROWS);
    QCOMPARE(GotoList(window)->count(), gotoEntries);
    QCOMPARE(GotoList(window)->currentIndex(), page);
    // Goto entries are named from 1 while pages count from 0, so the last entry is "Page <count>".
    QCOMPARE(GotoList(window)->itemText(gotoEntries - 1), QStringLiteral("Page %1").arg(gotoEntries));
    QCOMPARE(Cell(window, row, 0), indexText);
    QCOMPARE(Cell(window, row, 2), protocolText);
}

// A router may list its indices in any order; the page still shows them all.
void TestCMainDlg::showPageFindsPoliciesInAnyOrder()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    // Appended out of index order, as a router might list them; the page must find each by index,
    // not by position in the list.
    for (int32_t index : {12, 3, 14})
        window.Config().AppendPolicy(Policy(index).Protocol(9).Build());
    // lastIndex is set by hand so that page 1 exists and is offered.
    window.Config().lastIndex = 14;
    window.ShowPage(1);
    // On page 1, index 12 is row 1 and index 14 row 3; protocol 9 shows as ICMP, and the empty
    // index 13 between them shows nothing.
    QCOMPARE(Cell(window, 1, 2), QStringLiteral("ICMP"));
    QCOMPARE(Cell(window, 3, 2), QStringLiteral("ICMP"));
    QCOMPARE(Cell(window, 2, 2), QString());
    // Prev returns to page 0, where index 3 is row 2.
    Button(window, "prevButton")->click();
    QCOMPARE(Cell(window, 2, 2), QStringLiteral("ICMP"));
}

void TestCMainDlg::formatRow_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("wan");
    QTest::addColumn<QStringList>("cells"); // columns 1, 2, 7 and 8

    // The port cells come from the stored 100 and 200 only for TCP; the other rows show fixed
    // texts that depend on the protocol.
    QTest::newRow("TCP shows its ports") << 0 << 2 << QStringList{"WAN 2", "TCP", "100", "200"};
    QTest::newRow("HTTP shows 80, not the stored ports") << 4 << 1 << QStringList{"WAN 1", "HTTP", "80", "80"};
    QTest::newRow("ALL shows 0 to 65535") << 8 << 4 << QStringList{"WAN 4", "ALL", "0", "65535"};
    QTest::newRow("ICMP in both port cells") << 9 << 3 << QStringList{"WAN 3", "ICMP", "ICMP", "ICMP"};
    // An out-of-range protocol reads "Unknown" with empty port cells, while the WAN number is
    // shown as it is.
    QTest::newRow("unset protocol and WAN") << -1 << 65535 << QStringList{"WAN 65535", "Unknown", "", ""};
}

void TestCMainDlg::formatRow()
{
    QFETCH(int, protocol);
    QFETCH(int, wan);
    QFETCH(QStringList, cells);

    CMainDlg window(CMainDlg::WithoutStartUp);
    window.Config().InsertPolicy(
        Policy(3).Protocol(protocol).Wan(uint16_t(wan)).Ports(100, 200).Source("192.168.1.7", "0.0.0.0").Build());
    window.ShowPage(0);

    // Columns 1, 2, 7 and 8 are the WAN, protocol, start port and end port cells.
    QCOMPARE((QStringList{Cell(window, 2, 1), Cell(window, 2, 2), Cell(window, 2, 7), Cell(window, 2, 8)}), cells);
    QCOMPARE(Cell(window, 2, 3), QStringLiteral("192.168.1.7"));
    // Column 6 is the destination mask from Policy(); column 3 is the source address.
    QCOMPARE(Cell(window, 2, 6), QStringLiteral("255.0.0.0"));
    // The first and only record in the table is the one inserted above.
    QCOMPARE(window.Config().policies[0]->portStart, uint16_t(100)); // the display changes nothing
}

void TestCMainDlg::paging_data()
{
    QTest::addColumn<IndexList>("indices");
    QTest::addColumn<QString>("buttons"); // N = Next, P = Prev, L = last Goto entry, F = first
    QTest::addColumn<IndexList>("pages"); // currentPage after each button

    QTest::newRow("empty table: Next does nothing") << IndexList{} << "N" << IndexList{0};
    QTest::newRow("highest 9: Next does nothing") << IndexList{9} << "N" << IndexList{0};
    QTest::newRow("highest 10: Next once, then no more") << IndexList{10} << "NN" << IndexList{1, 1};
    QTest::newRow("Prev on the first page does nothing") << IndexList{30} << "P" << IndexList{0};
    // With highest index 55 there are 55 / 10 + 1 = 6 pages: the last entry jumps to page 5, Prev
    // goes to 4, the first entry back to 0.
    QTest::newRow("Goto the last entry jumps there") << IndexList{55} << "LPF" << IndexList{5, 4, 0};
}

void TestCMainDlg::paging()
{
    QFETCH(IndexList, indices);
    QFETCH(QString, buttons);
    QFETCH(IndexList, pages);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, indices);
    window.ShowPage(0);
    for (int i = 0; i < buttons.size(); ++i) {
        switch (buttons.at(i).toLatin1()) {
        case 'N': Button(window, "nextButton")->click(); break;
        case 'P': Button(window, "prevButton")->click(); break;
        // activated is emitted rather than changing currentIndex, because the window acts on a
        // choice made by the user, which this signal carries.
        case 'L': emit GotoList(window)->activated(GotoList(window)->count() - 1); break;
        case 'F': emit GotoList(window)->activated(0); break;
        }
        QCOMPARE(window.CurrentPage(), pages.at(i));
        // The first row of page p shows index p * 10 + 1 even when that row holds no policy, so
        // this checks the page shown as well as the page counter.
        QCOMPARE(Cell(window, 0, 0), QString::number(window.CurrentPage() * 10 + 1));
        // The Goto list follows pages changed by Prev and Next, not only those chosen from it.
        QCOMPARE(GotoList(window)->currentIndex(), window.CurrentPage());
    }
}

// A policy at index 2,147,483,647 makes 214,748,365 pages. The Goto list
// offers a bounded window of them, yet each page is reachable by Goto alone.
void TestCMainDlg::hugeTableKeepsEveryPageReachable()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, kMaxIndex});
    // Starting on page 0, the list's last entry is still the final page even though the list is
    // capped.
    window.ShowPage(0);
    QVERIFY(GotoList(window)->count() <= 1000);
    QCOMPARE(GotoList(window)->itemText(GotoList(window)->count() - 1), QStringLiteral("Page 214748365"));

    // Each target is reached by repeatedly choosing the listed page nearest to it; the list is
    // rebuilt around each new page, so the jumps narrow in, and twenty choices are allowed for
    // each target.
    for (int32_t target : {123456789, 214748364, 7, 99999999, 0}) {
        int choices = 0;
        while (window.CurrentPage() != target) {
            QVERIFY2(++choices <= 20, qPrintable(QStringLiteral("page %1 not reached").arg(target)));
            int best = 0;
            for (int row = 0; row < GotoList(window)->count(); ++row) {
                // PageAt is widened to 64 bits so the difference between two page numbers is
                // computed in 64 bits rather than int.
                if (std::abs(int64_t(GotoPages(window)->PageAt(row)) - target)
                    < std::abs(int64_t(GotoPages(window)->PageAt(best)) - target))
                    best = row;
            }
            emit GotoList(window)->activated(best);
            // After each jump the combo shows the entry of the page now open, named from 1.
            QCOMPARE(GotoList(window)->itemText(GotoList(window)->currentIndex()),
                     QStringLiteral("Page %1").arg(window.CurrentPage() + 1));
        }
    }

    emit GotoList(window)->activated(GotoList(window)->count() - 1);
    // Page 214748364 holds indices 2147483641 to 2147483650; 2147483647 is row 6.
    QCOMPARE(window.CurrentPage(), 214748364);
    QCOMPARE(Cell(window, 6, 0), QStringLiteral("2147483647"));
    QCOMPARE(Cell(window, 6, 2), QStringLiteral("TCP"));
    // Row 7 would be index 2147483648, which no int32_t index reaches, so it is blank.
    QCOMPARE(Cell(window, 7, 0), QString()); // past the highest index
    Button(window, "nextButton")->click();
    // Next on the last page leaves the page where it is; Prev still steps back one.
    QCOMPARE(window.CurrentPage(), 214748364);
    Button(window, "prevButton")->click();
    QCOMPARE(window.CurrentPage(), 214748363);
}

void TestCMainDlg::quickSettingState_data()
{
    QTest::addColumn<int>("defaults");
    QTest::addColumn<int>("matched");
    QTest::addColumn<int>("cncWan");
    QTest::addColumn<int>("otherWan");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("cncItem");
    QTest::addColumn<int>("otherItem");

    // The box is ticked when matchedDefaults equals the number of entries, so an empty list of
    // entries (0 of 0) counts as fully matched.
    QTest::newRow("no defaults: 0 equals 0, box ticked") << 0 << 0 << 0 << 0 << true << 0 << 0;
    // The found WANs select their items as WAN - 1: WAN 3 is item 2, WAN 2 item 1.
    QTest::newRow("all matched: the found WANs") << 2 << 2 << 3 << 2 << true << 2 << 1;
    // WAN 5 has no item in the list, so that combo shows no selection (-1), while WAN 4 selects
    // item 3.
    QTest::newRow("WAN above 4 leaves no selection") << 1 << 1 << 5 << 4 << true << -1 << 3;
    // With one of two entries matched the box stays unticked and the lists keep item 0.
    QTest::newRow("not all matched: untouched") << 2 << 1 << 3 << 2 << false << 0 << 0;
}

void TestCMainDlg::quickSettingState()
{
    QFETCH(int, defaults);
    QFETCH(int, matched);
    QFETCH(int, cncWan);
    QFETCH(int, otherWan);
    QFETCH(bool, ticked);
    QFETCH(int, cncItem);
    QFETCH(int, otherItem);

    CMainDlg window(CMainDlg::WithoutStartUp);
    // Before the first ShowPage the Quick Set button is off.
    QVERIFY(!Button(window, "quickSetButton")->isEnabled());
    for (int i = 0; i < defaults; ++i)
        window.Config().defaultEntries.push_back(Policy(-1).Build());
    window.Config().matchedDefaults = matched;
    window.Config().cncWan = cncWan;
    window.Config().otherWan = otherWan;
    window.ShowPage(0);

    QCOMPARE(Control<QCheckBox>(window, "quickSetBox")->isChecked(), ticked);
    QCOMPARE(Button(window, "quickSetButton")->isEnabled(), ticked);
    QCOMPARE(Control<QComboBox>(window, "cncWanList")->isEnabled(), ticked);
    QCOMPARE(Control<QComboBox>(window, "cncWanList")->currentIndex(), cncItem);
    QCOMPARE(Control<QComboBox>(window, "otherWanList")->currentIndex(), otherItem);

    // The user unticks the box: the controls go off, and ShowPage of an
    // unmatched table does not tick it again.
    if (ticked) {
        window.show();
        QCheckBox* box = Control<QCheckBox>(window, "quickSetBox");
        // The click lands 5 pixels from the left edge, on the tick indicator; the window is shown
        // first so the mouse event reaches the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!Control<QCheckBox>(window, "quickSetBox")->isChecked());
        QVERIFY(!Button(window, "quickSetButton")->isEnabled());
    }
}

void TestCMainDlg::rowClick_data()
{
    QTest::addColumn<IndexList>("indices");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer"); // the editor's result
    QTest::addColumn<IndexList>("expected");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<IndexList>("deleted");

    // Clicking row r of page p opens the editor for index p * 10 + r + 1; here row 6 of page 0 is
    // index 7. The answer column takes 1 for OK, 2 for Cancel and 3 for Clear, as the row names
    // give.
    QTest::newRow("OK on an empty row inserts the policy")
        << IndexList{5, 9} << 0 << 6 << 1 << IndexList{5, 7, 9} << 0 << IndexList{};
    QTest::newRow("Cancel on an empty row changes nothing")
        << IndexList{5, 9} << 0 << 6 << 2 << IndexList{5, 9} << 0 << IndexList{};
    QTest::newRow("OK on a policy edits it in place")
        << IndexList{5, 9} << 0 << 4 << 1 << IndexList{5, 9} << 0 << IndexList{};
    QTest::newRow("Clear removes the policy") << IndexList{5, 9} << 0 << 4 << 3 << IndexList{9} << 0 << IndexList{5};
    // Clearing index 11 leaves 10 as the highest, and the window steps back to page 0; the Goto
    // list still offers two pages, as 10 / 10 + 1 = 2.
    QTest::newRow("Clear of the last policy steps back a page")
        << Range(1, 11) << 1 << 0 << 3 << Range(1, 10) << 0 << IndexList{11};
    // Row 3 of page 1 is index 14, which holds no policy: nothing is deleted, yet the window still
    // steps back to page 0.
    QTest::newRow("Clear on an empty row still steps back")
        << Range(1, 10) << 1 << 3 << 3 << Range(1, 10) << 0 << IndexList{};
    // Clearing 25 leaves 21, which is still on page 2, so the page stays.
    QTest::newRow("Clear on page 3 of 3 keeps the page while policies remain")
        << IndexList{21, 25} << 2 << 4 << 3 << IndexList{21} << 2 << IndexList{25};
}

void TestCMainDlg::rowClick()
{
    QFETCH(IndexList, indices);
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(IndexList, expected);
    QFETCH(int, expectedPage);
    QFETCH(IndexList, deleted);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, indices);
    window.ShowPage(page);
    // The window must be shown and exposed for ClickRow's mouse events to reach the list's
    // viewport.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const int32_t clicked = page * 10 + row + 1;
    int editorIndex = 0;
    ModalAnswer<CPolicySetDlg> editor([&](CPolicySetDlg* dialog) {
        editorIndex = dialog->Index();
        if (answer == CPolicySetDlg::ResultOK) {
            // Item 2 of the editor's WAN list is WAN 3, so the accepted policy differs from what
            // the router holds and becomes pending.
            dialog->findChild<QComboBox*>(QStringLiteral("wanList"))->setCurrentIndex(2); // WAN 3
            dialog->accept();
        } else
            dialog->done(answer);
    });
    ClickRow(window, row);

    QCOMPARE(editor.answered, 1);
    // The editor opens on the index derived from page and row, whether or not a policy is there.
    QCOMPARE(editorIndex, clicked);
    QCOMPARE(UsedIndices(window), expected);
    QCOMPARE(DeletedIndices(window), deleted);
    QCOMPARE(window.CurrentPage(), expectedPage);
    // lastIndex follows the highest remaining policy, or falls to 0 when none is left.
    QCOMPARE(window.Config().lastIndex, expected.isEmpty() ? 0 : expected.last());
    if (answer == CPolicySetDlg::ResultOK) {
        QVERIFY(Pending(window.Config(), clicked));
        QCOMPARE(Cell(window, row, 2), QStringLiteral("TCP"));
    }
    // After stepping back, the Goto list still holds the page that was left, as shown by its count
    // of page + 1 entries.
    if (answer == CPolicySetDlg::ResultClear && page != expectedPage)
        QCOMPARE(GotoList(window)->count(), page + 1); // the Goto list still offers the page
}

// The last page of a table that reaches the highest index has rows beyond it.
// They show no number, and a click on one opens no editor.
void TestCMainDlg::rowClickPastHighestIndexOpensNothing()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {kMaxIndex});
    // Shows the last page, 214748364, where kMaxIndex is row 6.
    window.ShowPage(kMaxIndex / 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalAnswer<CPolicySetDlg> editor([](CPolicySetDlg* dialog) { dialog->reject(); });
    // Row 8 would be index 2147483649, past int32_t, so no editor opens and the table keeps its
    // one policy.
    ClickRow(window, 8);
    QCOMPARE(editor.answered, 0);
    QCOMPARE(UsedIndices(window), IndexList{kMaxIndex});
}

void TestCMainDlg::quickSetUsesSelectedWans()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1});
    window.Config().defaultEntries.push_back(Policy(-1).Protocol(8).Wan(1).Build()); // provider group 1 (CNC)
    window.Config().defaultEntries.push_back(
        Policy(-1).Protocol(8).Wan(2).Destination("20.0.0.0", "255.0.0.0").Build()); // the other group
    window.ShowPage(0);
    // With two entries and none matched the box starts unticked, so this click ticks it and
    // enables the button.
    Control<QCheckBox>(window, "quickSetBox")->click();
    QVERIFY(Button(window, "quickSetButton")->isEnabled());
    // Item 1 is WAN 2 and item 2 is WAN 3, so the two groups are sent through WANs 2 and 3.
    Control<QComboBox>(window, "cncWanList")->setCurrentIndex(1);
    Control<QComboBox>(window, "otherWanList")->setCurrentIndex(2);
    Button(window, "quickSetButton")->click();

    QCOMPARE(window.Config().cncWan, 2);
    QCOMPARE(window.Config().otherWan, 3);
    // The two new policies take the indices after the highest one, 2 and 3, in the order of the
    // entries.
    QCOMPARE(UsedIndices(window), (IndexList{1, 2, 3}));
    QCOMPARE(Cell(window, 1, 1), QStringLiteral("WAN 2"));
    QCOMPARE(Cell(window, 2, 1), QStringLiteral("WAN 3"));
    QVERIFY(messages.isEmpty());
}

// A deep folder must not push the counts out of the line: the path gives
// way in its middle, and the tooltip and the accessible name keep it whole.
void TestCMainDlg::longProviderPathKeepsTheCounts()
{
    QTemporaryDir dir;
    // Two folders of 120 characters each make a path far wider than the label.
    const QString folder = dir.filePath(QString(120, QLatin1Char('f')) + QStringLiteral("/")
                                        + QString(120, QLatin1Char('g')));
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("providers.csv"));
    // Two lines of group 1 and one of group 2 give the counts 2 and 1 shown in the label.
    WriteFile(path, "1,1.0.1.0/24\r\n1,1.0.4.0/22\r\n2,20.0.0.0/8\r\n");
    CMainDlg window(CMainDlg::WithoutStartUp);
    window.ShowPage(0);
    FileDialog::SetNextFileName(path);
    Button(window, "providerFileButton")->click();

    const auto* label = Control<QLabel>(window, "providerFileLabel");
    const QString counts = QStringLiteral("; CNC networks: 2, TeleCom networks: 1");
    QVERIFY2(label->text().endsWith(counts), qPrintable(label->text()));
    QVERIFY(label->text().contains(QStringLiteral("providers.csv")));
    // The shortened text must fit the label's width in its own font.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    // The tooltip carries the whole path with native separators, whatever part the label shows.
    QCOMPARE(label->toolTip(), QDir::toNativeSeparators(path));
    QCOMPARE(label->accessibleName(), QStringLiteral("Provider file: ") + QDir::toNativeSeparators(path) + counts);

    // A wider window shows more of the path, still whole to its counts.
    window.show();
    const int before = label->text().size();
    window.resize(window.width() + 300, window.height());
    // Processing events lets the resize reach the label, which shortens its text again to the new
    // width.
    QCoreApplication::processEvents();
    QVERIFY(label->text().size() > before);
    QVERIFY(label->text().endsWith(counts));
}

void TestCMainDlg::quickSetReadsTheChosenProviderFile_data()
{
    QTest::addColumn<QByteArray>("atPress"); // the file when Quick Set is pressed; empty: deleted
    QTest::addColumn<int>("policies");
    QTest::addColumn<QStringList>("warnings");

    // The file is replaced before the press with four networks, and the empty table gains four
    // policies, so the file is read at the press and not only when chosen.
    QTest::newRow("an updated file is taken at the press")
        << QByteArray("1,1.0.1.0/24\r\n1,1.0.4.0/22\r\n2,20.0.0.0/8\r\n2,30.0.0.0/8\r\n") << 4 << QStringList{};
    // The empty QByteArray stands for a deleted file: the three networks read when the file was
    // chosen are used, and the %1 in the warning is the native path.
    QTest::newRow("a file gone: the networks read before, and a warning")
        << QByteArray() << 3
        << QStringList{"The provider file %1 cannot be read. Quick Set uses the networks it read before."};
}

// The provider file is chosen with its button, shown with its counts, and
// read again at every Quick Setting press.
void TestCMainDlg::quickSetReadsTheChosenProviderFile()
{
    QFETCH(QByteArray, atPress);
    QFETCH(int, policies);
    QFETCH(QStringList, warnings);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("providers.csv"));
    WriteFile(path, "1,1.0.1.0/24\r\n1,1.0.4.0/22\r\n2,20.0.0.0/8\r\n");
    CMainDlg window(CMainDlg::WithoutStartUp);
    window.ShowPage(0);
    FileDialog::SetNextFileName(path);
    Button(window, "providerFileButton")->click();
    // The label shows the native path and the counts read when the file was chosen.
    QCOMPARE(
        Control<QLabel>(window, "providerFileLabel")->text(),
        QStringLiteral("Provider file: %1; CNC networks: 2, TeleCom networks: 1").arg(QDir::toNativeSeparators(path)));

    if (atPress.isEmpty())
        QVERIFY(QFile::remove(path));
    else
        WriteFile(path, atPress);
    // An empty table holds all of no networks: the box may be ticked already.
    if (!Control<QCheckBox>(window, "quickSetBox")->isChecked())
        Control<QCheckBox>(window, "quickSetBox")->click();
    // At least one provider network is present here, so the table changes and one notice or none
    // is expected.
    Button(window, "quickSetButton")->click();

    QCOMPARE(int(window.Config().policies.size()), policies);
    QStringList expected;
    for (const QString& warning : warnings)
        expected << warning.arg(QDir::toNativeSeparators(path));
    QCOMPARE(messages, expected);
}

void TestCMainDlg::quickSetMergesAdjacentNetworks_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<QStringList>("destinations"); // of the policies Quick Set added, in table order
    QTest::addColumn<QString>("status");

    QTest::newRow("merged: neighbours become one block, the overlap stays with CNC")
        << true << QStringList{"1.0.0.0/255.255.254.0 WAN 2", "20.0.0.0/255.0.0.0 WAN 3"}
        << "Provider networks merged: CNC 2 to 1, TeleCom 2 to 1. "
           "Networks listed for both providers, kept with the first: 1";
    QTest::newRow("not merged: every line as listed")
        << false
        << QStringList{"1.0.0.0/255.255.255.0 WAN 2", "1.0.1.0/255.255.255.0 WAN 2", "1.0.1.0/255.255.255.0 WAN 3",
                       "20.0.0.0/255.0.0.0 WAN 3"}
        << "Policies to write: 4, to delete: 0; not applied yet";
}

// The merge works on the provider networks of this press only: the list
// stays as the file gave it.
void TestCMainDlg::quickSetMergesAdjacentNetworks()
{
    QFETCH(bool, merge);
    QFETCH(QStringList, destinations);
    QFETCH(QString, status);

    CMainDlg window(CMainDlg::WithoutStartUp);
    // A reference, so that after the press the list itself can be checked for its four entries.
    auto& entries = window.Config().defaultEntries;
    entries.push_back(Policy(-1).Protocol(8).Wan(1).Destination("1.0.0.0", "255.255.255.0").Build());
    entries.push_back(Policy(-1).Protocol(8).Wan(1).Destination("1.0.1.0", "255.255.255.0").Build());
    entries.push_back(Policy(-1).Protocol(8).Wan(2).Destination("1.0.1.0", "255.255.255.0").Build());
    entries.push_back(Policy(-1).Protocol(8).Wan(2).Destination("20.0.0.0", "255.0.0.0").Build());
    window.ShowPage(0);
    Control<QCheckBox>(window, "quickSetBox")->click();
    // The merge box starts unticked, so one click turns merging on and no click leaves it off.
    if (merge)
        Control<QCheckBox>(window, "mergeNetworksBox")->click();
    Control<QComboBox>(window, "cncWanList")->setCurrentIndex(1);
    Control<QComboBox>(window, "otherWanList")->setCurrentIndex(2);
    Button(window, "quickSetButton")->click();

    QStringList added;
    // The table starts empty, so every policy in it was added by this press, in table order.
    for (const auto& policy : window.Config().policies) {
        added << QStringLiteral("%1/%2 WAN %3")
                     .arg(QString::fromStdString(TextConvert::AddrToDotted(policy->dstAddr)),
                          QString::fromStdString(TextConvert::AddrToDotted(policy->dstMask)))
                     .arg(policy->wan);
    }
    QCOMPARE(added, destinations);
    QVERIFY(Control<QLabel>(window, "statusLine")->text().startsWith(status));
    // The list of entries keeps all four lines: merging shapes only the policies of this press.
    QCOMPARE(entries.size(), size_t(4));
}

void TestCMainDlg::quickSetOverflowIsRefused()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {kMaxIndex});
    // The table already holds kMaxIndex, so the policy Quick Set would add needs an index past
    // int32_t.
    window.Config().defaultEntries.push_back(Policy(-1).Protocol(8).Build());
    window.ShowPage(0);
    Control<QCheckBox>(window, "quickSetBox")->click();
    Button(window, "quickSetButton")->click();
    // The refusal changes nothing: the table still holds only kMaxIndex, and the one notice is the
    // overflow text.
    QCOMPARE(UsedIndices(window), IndexList{kMaxIndex});
    QCOMPARE(messages, QStringList{LanguageTable::Global().GetUiText("Index_Overflow")});
}

void TestCMainDlg::clearAll()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2, 15});
    window.ShowPage(1);
    // Clear All works from page 1 and empties the table onto page 0, with one Goto entry.
    Button(window, "clearAllButton")->click();

    QCOMPARE(UsedIndices(window), IndexList{});
    // Each cleared policy was held by the router, so all three become pending deletions.
    QCOMPARE(DeletedIndices(window), (IndexList{1, 2, 15}));
    QCOMPARE(window.Config().lastIndex, 0);
    QCOMPARE(window.CurrentPage(), 0);
    QCOMPARE(GotoList(window)->count(), 1);
    QCOMPARE(Cell(window, 0, 2), QString());
}

void TestCMainDlg::save_data()
{
    QTest::addColumn<QString>("fileName"); // "" = the user cancels
    QTest::addColumn<int>("lines");        // -1: no file
    QTest::addColumn<QString>("message");

    // Two policies give two CRLF-ended lines; the status line then names the file.
    QTest::newRow("saved, the table left as it was") << "out.csv" << 2 << QString();
    // An empty name queued for the file dialog stands for the user cancelling it.
    QTest::newRow("cancelled: nothing written") << "" << -1 << QString();
    // The folder in the name does not exist, so opening for writing fails and the user gets
    // File_SaveFail.
    QTest::newRow("unwritable: the user is told") << "missing-dir/out.csv" << -1 << "File_SaveFail";
}

void TestCMainDlg::save()
{
    QFETCH(QString, fileName);
    QFETCH(int, lines);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = fileName.isEmpty() ? QString() : dir.filePath(fileName);
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {3, 8});
    FileDialog::SetNextFileName(path);
    Button(window, "saveButton")->click();

    // The temporary folder starts empty, so one file counts the save and none counts its failure
    // or cancellation.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), lines < 0 ? 0 : 1);
    if (lines >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), lines);
    }
    // Saving is not an edit: nothing becomes pending.
    QVERIFY(!Pending(window.Config(), 3));
    // Message keys in the data are turned into the loaded language's text before comparing.
    QCOMPARE(messages,
             message.isEmpty() ? QStringList{} : QStringList{LanguageTable::Global().GetUiText(message.toLatin1())});
    // The status line names the file only after a save that wrote it.
    QCOMPARE(Control<QLabel>(window, "statusLine")->text().startsWith(QStringLiteral("Saved to %1.").arg(path)),
             lines >= 0);
}

void TestCMainDlg::load_data()
{
    QTest::addColumn<IndexList>("indices");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");
    QTest::addColumn<IndexList>("expected");
    QTest::addColumn<IndexList>("deleted"); // {-1}: the insertion rules of the model decide
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<QString>("message");

    // The file's three lines replace indices 1 to 5 with 1 to 3, and the router's 4 and 5 become
    // deletions.
    QTest::newRow("replace: file's three policies, old ones deleted")
        << Range(1, 5) << 0 << true << 0 << 1 << Range(1, 3) << IndexList{4, 5} << 0 << QString();
    QTest::newRow("replace from page 2 shows the first page")
        << Range(1, 15) << 1 << true << 0 << 1 << Range(1, 3) << Range(4, 15) << 0 << QString();
    QTest::newRow("replace with an unopenable file keeps the table")
        << Range(1, 5) << 0 << false << 0 << 1 << Range(1, 5) << IndexList{} << 0 << "File_OpenFail";
    // Inserting three policies at 11 into 1..12 places them at 11, 12 and 13 and moves the old 11
    // and 12 to 14 and 15; the page shown stays 1, and {-1} leaves the deletions to the model's
    // rules.
    QTest::newRow("insert keeps the page shown")
        << Range(1, 12) << 1 << true << 1 << 11 << Range(1, 15) << IndexList{-1} << 1 << QString();
    QTest::newRow("insert with an unopenable file keeps the table")
        << Range(1, 5) << 0 << false << 1 << 2 << Range(1, 5) << IndexList{} << 0 << "File_OpenFail";
    // Three policies inserted at 2147483646 would need indices 2147483646 to 2147483648, and the
    // last does not fit int32_t, so the load is refused with Index_Overflow.
    QTest::newRow("insert past the highest index is refused")
        << IndexList{1} << 0 << true << 1 << kMaxIndex - 1 << IndexList{1} << IndexList{} << 0 << "Index_Overflow";
}

void TestCMainDlg::load()
{
    QFETCH(IndexList, indices);
    QFETCH(int, page);
    QFETCH(bool, fileExists);
    QFETCH(int, mode);
    QFETCH(int, index);
    QFETCH(IndexList, expected);
    QFETCH(IndexList, deleted);
    QFETCH(int, expectedPage);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    if (fileExists) {
        WriteFile(path,
                  "6,0.0.0.0,0.0.0.0,0,0,1,10.1.0.0,255.255.0.0\r\n"
                  "0,0.0.0.0,0.0.0.0,80,80,2,10.2.0.0,255.255.0.0\r\n"
                  "9,0.0.0.0,0.0.0.0,0,0,3,10.3.0.0,255.255.0.0\r\n");
    }
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, indices);
    window.ShowPage(page);
    // When fileExists is false nothing is written, so the chosen path names a missing file and the
    // load fails to open it.
    LoadThroughDialog(window, path, mode, index);

    QCOMPARE(UsedIndices(window), expected);
    if (deleted != IndexList{-1})
        QCOMPARE(DeletedIndices(window), deleted);
    QCOMPARE(window.CurrentPage(), expectedPage);
    // The first word of the cell drops a pending mark such as " *", leaving the index; the first
    // row of page p is p * 10 + 1.
    QCOMPARE(Cell(window, 0, 0).section(QLatin1Char(' '), 0, 0), QString::number(expectedPage * 10 + 1));
    QCOMPARE(messages,
             message.isEmpty() ? QStringList{} : QStringList{LanguageTable::Global().GetUiText(message.toLatin1())});
    if (message.isEmpty() && mode == 0) {
        for (const auto& record : window.Config().policies)
            QVERIFY(Pending(window.Config(), record->index));
        // Row 2 is index 3, which takes the file's third line, protocol 9, shown as ICMP.
        QCOMPARE(Cell(window, 2, 2), QStringLiteral("ICMP"));
    }
}

void TestCMainDlg::loadDialogCancelChangesNothing()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2});
    window.ShowPage(0);
    // Rejecting the Load dialog ends the load: no file is read, and nothing is deleted or pending.
    ModalAnswer<CSaveLoadDlg> answer([](CSaveLoadDlg* dialog) { dialog->reject(); });
    Button(window, "loadButton")->click();
    QCOMPARE(answer.answered, 1);
    QCOMPARE(UsedIndices(window), (IndexList{1, 2}));
    QCOMPARE(DeletedIndices(window), IndexList{});
}

void TestCMainDlg::loadChecksTheFileFirst_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("answer");          // to "Load anyway?"
    QTest::addColumn<QStringList>("question"); // lines of the question; empty: none asked
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("message");

    const QByteArray clean = "6,0.0.0.0,0.0.0.0,0,0,1,10.1.0.0,255.255.0.0\r\n";
    // Protocol 12 lies outside 0 to 9 and is flagged as a fault.
    const QByteArray badProtocol = "12,0.0.0.0,0.0.0.0,0,0,1,10.1.0.0,255.255.0.0\r\n";
    QByteArray manyBad;
    for (int i = 0; i < 23; ++i)
        manyBad += badProtocol;

    QTest::newRow("clean file loads without a question") << clean << false << QStringList{} << true << QString();
    // A UTF-8 byte-order mark before the first line does not count against it.
    QTest::newRow("byte-order mark is no fault")
        << QByteArray("\xEF\xBB\xBF") + clean << false << QStringList{} << true << QString();
    QTest::newRow("bad protocol, No: nothing changes")
        << clean + badProtocol << false
        << QStringList{"Lines of this file that do not read as policies: 1", "Line 2: the protocol is not 0 to 9", "",
                       "Load anyway?"}
        << false << QString();
    // After Yes the file loads as an unflagged one would; questions are not compared for this row.
    QTest::newRow("bad protocol, Yes: loads as before")
        << clean + badProtocol << true << QStringList{} << true << QString();
    QTest::newRow("each kind of fault named by line")
        << QByteArray("6,0.0.0.0,0.0.0.0,0,70000,1,10.1.0.0,255.255.0.0\r\n"
                      "6,0.0.0.0,0.0.0.0,9,8,1,10.1.0.0,255.255.0.0\r\n"
                      "6,0.0.0.0,0.0.0.0,0,0,5,10.1.0.0,255.255.0.0\r\n"
                      "6,0.0.0.0,0.0.0.0,0,0,1,10.1.0,255.255.0.0\r\n")
        << false
        << QStringList{"Lines of this file that do not read as policies: 4",
                       "Line 1: a port is not 0 to 65535",
                       "Line 2: the start port is above the end port",
                       "Line 3: the WAN is not 1 to 4",
                       "Line 4: field 7 is not an address in dotted decimal",
                       "",
                       "Load anyway?"}
        << false << QString();
    // Lines with three fields or with prefix lengths are refused as a provider networks file, with
    // the notice that names Quick Set; no question is asked.
    QTest::newRow("the provider networks file: refused, Quick Set named")
        << QByteArray("1,1.0.1.0,255.255.255.0\r\n2,1.0.2.0/23\r\n") << true << QStringList{} << false
        << "Input_ProviderFile";
    QTest::newRow("a blank last line is no fault") << clean + "\r\n" << false << QStringList{} << true << QString();
    // An empty line between policies reads as one field, not the eight a policy needs.
    QTest::newRow("a blank line inside: its field count")
        << clean + "\r\n" + clean << false
        << QStringList{"Lines of this file that do not read as policies: 1", "Line 2: fields found: 1, not 8", "",
                       "Load anyway?"}
        << false << QString();
    QStringList twenty{"Lines of this file that do not read as policies: 23"};
    for (int i = 1; i <= 20; ++i)
        twenty << QStringLiteral("Line %1: the protocol is not 0 to 9").arg(i);
    // Of 23 flagged lines, 20 are listed and the remaining 3 are counted.
    twenty << "... more lines: 3"
           << ""
           << "Load anyway?";
    QTest::newRow("the first 20 flagged lines, the rest counted") << manyBad << false << twenty << false << QString();
}

// Load reads and checks the file before the table changes; the answer to the
// question decides. Both load modes go through the same check.
void TestCMainDlg::loadChecksTheFileFirst()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, answer);
    QFETCH(QStringList, question);
    QFETCH(bool, loaded);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    WriteFile(path, content);
    answerYes = answer;
    // Both modes run against the same file, each with a fresh window filled with 1 to 5, so
    // replace and insert at 2 are checked alike.
    for (int mode : {0, 1}) {
        questions.clear();
        messages.clear();
        CMainDlg window(CMainDlg::WithoutStartUp);
        Fill(window, {1, 2, 3, 4, 5});
        window.ShowPage(0);
        LoadThroughDialog(window, path, mode, 2);

        // When a Yes answer loads the file and no notice is expected, the questions are left
        // unchecked.
        if (!question.isEmpty())
            QCOMPARE(questions, QStringList{question.join(QLatin1Char('\n'))});
        else if (!answer || !message.isEmpty())
            QCOMPARE(questions, QStringList{});
        QCOMPARE(messages,
                 message.isEmpty() ? QStringList{}
                                   : QStringList{LanguageTable::Global().GetUiText(message.toLatin1())});
        if (!loaded) {
            QCOMPARE(UsedIndices(window), Range(1, 5));
            QCOMPARE(DeletedIndices(window), IndexList{});
        } else {
            // The file's first line has protocol 6, unlike the TCP policies Fill puts in: replace
            // puts it at index 1, insert at index 2.
            QCOMPARE(window.Config().PolicyAt(mode == 0 ? 1 : 2)->protocol, 6);
        }
    }
}

void TestCMainDlg::saveThenLoadAllSendsNothing_data()
{
    QTest::addColumn<IndexList>("indices");
    QTest::addColumn<bool>("keepIndices"); // the answer to the question about gaps
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("fields");  // per line of the file saved
    QTest::addColumn<int>("pending"); // writes and deletions after Load all

    // Gaps at 5, 6 and 10 to 13 lead Save to ask whether to keep the indices.
    const IndexList demo{1, 2, 3, 4, 7, 8, 9, 14};
    QTest::newRow("gaps, indices kept: nothing to send") << demo << true << true << 9 << 0;
    // Saved with eight fields, the table reloads as 1 to 8: 1 to 4 match the router, new 5 and 6
    // are writes, new 7 and 8 carry the ports of 9 and 14 and differ from the router's 7 and 8,
    // and 9 and 14 become deletions, so 4 + 2 = 6 pending.
    QTest::newRow("gaps, eight fields chosen: renumbered") << demo << false << true << 8 << 6;
    QTest::newRow("no gaps: eight fields, no question") << Range(1, 8) << true << false << 8 << 0;
    // A table starting at 3 has a gap before it, so the question is asked.
    QTest::newRow("first index above 1 is a gap") << Range(3, 5) << true << true << 9 << 0;
}

// Save, then Load all of the same file: the table Apply compares with the
// router is the one it was, so nothing but the commit would be sent.
void TestCMainDlg::saveThenLoadAllSendsNothing()
{
    QFETCH(IndexList, indices);
    QFETCH(bool, keepIndices);
    QFETCH(bool, asked);
    QFETCH(int, fields);
    QFETCH(int, pending);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    CMainDlg window(CMainDlg::WithoutStartUp);
    FillNumbered(window, indices);
    window.ShowPage(0);
    // The answer to the gaps question: Yes keeps the indices in a nine-field file.
    answerYes = keepIndices;
    FileDialog::SetNextFileName(path);
    Button(window, "saveButton")->click();
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(questions.front().contains(QStringLiteral("gaps")));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // One more comma than fields: the first line tells whether the file kept the index column.
    QCOMPARE(lines.front().count(',') + 1, fields);
    file.close();

    LoadThroughDialog(window, path, 0, 1);
    QCOMPARE(messages, QStringList{});
    const ApplyPlan plan = ApplyPlan::Build(window.Config());
    // The plan Apply would run, counted as writes plus deletions; the commit alone is not counted.
    QCOMPARE(int(plan.Count(ApplyPlan::Write) + plan.Count(ApplyPlan::Delete)), pending);
    // The title's modified mark appears exactly when something is pending.
    QCOMPARE(window.isWindowModified(), pending > 0);
    if (pending == 0)
        QCOMPARE(UsedIndices(window), indices);
}

void TestCMainDlg::indexedFileLoadsWholeOrNot_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("message"); // lines; empty: loaded
    QTest::addColumn<IndexList>("used");

    // Nine fields: the index comes first, then the eight policy fields.
    const QByteArray line7 = "7,6,0.0.0.0,0.0.0.0,0,0,1,10.1.0.0,255.255.0.0\r\n";
    const QByteArray line2 = "2,8,0.0.0.0,0.0.0.0,0,0,2,10.2.0.0,255.255.0.0\r\n";
    // Indices come from the file, so the order of the lines does not matter.
    QTest::newRow("loads at its own indices, in any order") << line7 + line2 << 0 << QStringList{} << IndexList{2, 7};
    // A snapshot taken while the router showed policy 3 in a form Brisel
    // cannot read: index 3 keeps the router's policy, neither written nor deleted.
    QTest::newRow("a snapshot's unreadable line: the index stays as the router has it")
        << line7 + "3,unreadable,Protocol: GRE\r\n"
        << 0
        << QStringList{"The file holds policies the router showed in a form Brisel cannot read. Their indices stay as "
                       "the router has them now, neither written nor deleted: 3 (Protocol: GRE)"}
        << IndexList{3, 7};
    QTest::newRow("insert: refused, the table unchanged")
        << line7 << 1
        << QStringList{"This file keeps each policy's index (nine fields, index first), so it loads only with \"Load "
                       "all\", at its own indices. It was not loaded; the policy table is unchanged."}
        << Range(1, 5);
    QTest::newRow("flagged lines: named, nothing loaded")
        << line7 + "0,6,0.0.0.0,0.0.0.0,0,0,1,10.1.0.0,255.255.0.0\r\n" + line7
            + "9,6,0.0.0.0,0.0.0.0,0,0,7,10.1.0.0,255.255.0.0\r\n"
        << 0
        << QStringList{"Lines of this file that do not read as policies: 3",
                       "Line 2: the index is not a whole number from 1 to 2147483647",
                       "Line 3: the index repeats the one of line 1",
                       "Line 4: the WAN is not 1 to 4",
                       "",
                       "A file that keeps the indices loads only whole: it was not loaded, and the policy table is "
                       "unchanged."}
        << Range(1, 5);
}

void TestCMainDlg::indexedFileLoadsWholeOrNot()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QStringList, message);
    QFETCH(IndexList, used);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    WriteFile(path, content);
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, Range(1, 5));
    window.ShowPage(0);
    LoadThroughDialog(window, path, mode, 2);

    // An indexed file is never loaded in part, so there is nothing to ask.
    QCOMPARE(questions, QStringList{});
    QCOMPARE(messages, message.isEmpty() ? QStringList{} : QStringList{message.join(QLatin1Char('\n'))});
    QCOMPARE(UsedIndices(window), used);
    // Any load that changes the used indices leaves changes pending, as the router held 1 to 5.
    QCOMPARE(window.isWindowModified(), used != Range(1, 5));
    if (used.contains(3))
        QVERIFY(!Pending(window.Config(), 3));
}

void TestCMainDlg::unsendablePoliciesStayInView_data()
{
    QTest::addColumn<bool>("applied"); // the sendable change has reached the router
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("status");

    QTest::newRow("before Apply")
        << false << QStringList{"1", "2 !", "3 *"}
        << "Policies to write: 1, to delete: 0; not applied yet Policies that cannot be sent (marked !): 1";
    // Once the router holds policy 3, only the unsendable policy 2 remains, and the status line
    // drops the count of writes.
    QTest::newRow("after Apply: the unsendable one still differs")
        << true << QStringList{"1", "2 !", "3"} << "Policies that cannot be sent (marked !): 1";
}

// A policy loaded with a field the router cannot take is never sent; it keeps
// its mark, the title's and the status line's count, and closing asks first.
void TestCMainDlg::unsendablePoliciesStayInView()
{
    QFETCH(bool, applied);
    QFETCH(QStringList, marks);
    QFETCH(QString, status);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    WriteFile(path,
              "0,0.0.0.0,0.0.0.0,0,0,1,10.0.0.0,255.0.0.0\r\n"
              "0,0.0.0.0,0.0.0.0,0,70000,1,10.0.0.0,255.0.0.0\r\n"
              "0,0.0.0.0,0.0.0.0,0,0,3,10.0.0.0,255.0.0.0\r\n");
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, Range(1, 3));
    answerYes = true;
    LoadThroughDialog(window, path, 0, 1);
    if (applied)
        window.Config().routerCopy.SetHeld(*window.Config().PolicyAt(3));
    window.ShowPage(0);

    QCOMPARE((QStringList{Cell(window, 0, 0), Cell(window, 1, 0), Cell(window, 2, 0)}), marks);
    QCOMPARE(Control<QLabel>(window, "statusLine")->text(), status);
    QVERIFY(window.isWindowModified());
    questions.clear();
    answerYes = false;
    // Closing while the unsendable policy still differs asks the one question, whose No answer
    // keeps the window.
    window.reject();
    QCOMPARE(questions.size(), 1);
}

void TestCMainDlg::quickSetRemovesUnlistedAndWarns_data()
{
    QTest::addColumn<bool>("removeUnlisted");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("everyDestination");
    QTest::addColumn<IndexList>("deleted");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("box off: the unlisted network stays") << false << 0 << 0 << IndexList{} << QStringList{};
    QTest::newRow("box on: the unlisted network goes") << true << 0 << 0 << IndexList{2} << QStringList{};
    // The two counts are set on the config below and reported together in one notice when Quick
    // Set is pressed.
    QTest::newRow("skipped and /0 lines are shown")
        << false << 3 << 1 << IndexList{}
        << QStringList{"Lines of the provider networks file skipped because they give no valid network: 3\n"
                       "Provider networks of length 0, which send every destination out of their WAN: 1"};
}

void TestCMainDlg::quickSetRemovesUnlistedAndWarns()
{
    QFETCH(bool, removeUnlisted);
    QFETCH(int, skipped);
    QFETCH(int, everyDestination);
    QFETCH(IndexList, deleted);
    QFETCH(QStringList, shown);

    CMainDlg window(CMainDlg::WithoutStartUp);
    RouterConfig& config = window.Config();
    config.routerInfo.ipAddress = "192.168.1.1";
    config.routerInfo.subnetAddress = "255.255.255.0";
    // Policies shaped as Quick Set writes them: protocol ALL, from the LAN, to a /8.
    auto quickSetShaped = [](int32_t index, const char* destination) {
        return Policy(index).Protocol(8).Source("192.168.1.0", "255.255.255.0").Destination(destination, "255.0.0.0");
    };
    config.InsertPolicy(quickSetShaped(1, "10.0.0.0").Build());
    config.InsertPolicy(quickSetShaped(2, "30.0.0.0").Build()); // no longer listed
    config.defaultEntries.push_back(quickSetShaped(-1, "10.0.0.0").Build());
    config.skippedDefaultLines = skipped;
    config.everyDestinationDefaults = everyDestination;
    window.ShowPage(0);
    // setChecked alone does not emit clicked, so clicked is emitted by hand to run the window's
    // reaction to a tick.
    Control<QCheckBox>(window, "quickSetBox")->setChecked(true);
    emit Control<QCheckBox>(window, "quickSetBox")->clicked(true);
    QVERIFY(Control<QCheckBox>(window, "removeUnlistedBox")->isEnabled());
    QVERIFY(!Control<QCheckBox>(window, "removeUnlistedBox")->isChecked()); // off by default
    Control<QCheckBox>(window, "removeUnlistedBox")->setChecked(removeUnlisted);
    Button(window, "quickSetButton")->click();

    QCOMPARE(DeletedIndices(window), deleted);
    // Policy 2 remains in the table exactly when nothing was deleted.
    QCOMPARE(window.Config().PolicyAt(2) != nullptr, deleted.isEmpty());
    QCOMPARE(messages, shown);
}

void TestCMainDlg::closingAsksWhileChangesArePending_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("ends");

    for (const char* how : {"escape", "exit", "close"}) {
        // Each way of closing is tried with no changes, with changes and a No, and with changes
        // and a Yes.
        QTest::addRow("%s, nothing pending: ends at once", how) << how << false << false << true;
        QTest::addRow("%s, pending, No: stays", how) << how << true << false << false;
        QTest::addRow("%s, pending, Yes: ends", how) << how << true << true << true;
    }
}

// Escape, Exit and the close box end at once when nothing is pending. With
// changes not yet applied they ask, and No keeps the window and the changes.
void TestCMainDlg::closingAsksWhileChangesArePending()
{
    QFETCH(QString, how);
    QFETCH(bool, pending);
    QFETCH(bool, answer);
    QFETCH(bool, ends);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2});
    window.ShowPage(0);
    if (pending) {
        // One edit and one removal make two pending changes, the count the question names.
        Edit(window, 1);
        window.Config().RemovePolicy(2);
        window.ShowPage(0);
    }
    answerYes = answer;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (how == QLatin1String("escape"))
        QTest::keyClick(&window, Qt::Key_Escape);
    else if (how == QLatin1String("exit"))
        Button(window, "exitButton")->click();
    else
        window.close();

    QCOMPARE(window.isVisible(), !ends);
    QCOMPARE(questions, pending ? QStringList{"Changes not applied to the router: 2. Exit anyway?"} : QStringList{});
    // A No keeps the removal pending; a Yes closes without undoing it, so policy 2 stays among the
    // deletions either way.
    QCOMPARE(DeletedIndices(window), pending ? IndexList{2} : IndexList{});
}

// No button is a default button: Enter in any control but the list presses
// nothing, so nothing reaches the router by a stray key.
void TestCMainDlg::enterSendsNothing()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 25});
    // An edit makes a change pending, so a press of Apply would have something to send.
    Edit(window, 1);
    window.ShowPage(0);
    // No provider networks are loaded, so the box is ticked and the Quick Set controls are part of
    // the window under test.
    QVERIFY(Control<QCheckBox>(window, "quickSetBox")->isChecked());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QSignalSpy*> spies;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        // Neither auto-default nor default, so Enter in the dialog finds no button to press.
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
        // A spy on each push button counts clicks, from any key, through the whole run.
        spies << new QSignalSpy(button, &QPushButton::clicked);
    }
    const QList<QWidget*> targets{Control<QComboBox>(window, "cncWanList"),
                                  Control<QComboBox>(window, "otherWanList"),
                                  GotoList(window)->lineEdit(),
                                  Control<QLineEdit>(window, "modelField"),
                                  Button(window, "applyButton"),
                                  Button(window, "exitButton"),
                                  &window};
    for (QWidget* target : targets) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Keypad Enter is a different key from Return and carries the keypad modifier, so both are
        // sent.
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    }
    for (QSignalSpy* spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
    QVERIFY(window.isVisible());
    // Enter in the Goto field, which holds "Page 1", leaves the page at 0.
    QCOMPARE(window.CurrentPage(), 0);
}

void TestCMainDlg::listKeysActOnTheCurrentRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("editorIndex"); // 0: no editor
    QTest::addColumn<IndexList>("expected");

    QTest::newRow("Enter edits the current row") << int(Qt::Key_Return) << 13 << IndexList{13, 15};
    QTest::newRow("keypad Enter edits the current row") << int(Qt::Key_Enter) << 13 << IndexList{13, 15};
    QTest::newRow("F2 edits the current row") << int(Qt::Key_F2) << 13 << IndexList{13, 15};
    // Delete opens no editor (0) and clears policy 13.
    QTest::newRow("Delete clears the current row's policy") << int(Qt::Key_Delete) << 0 << IndexList{15};
}

// The row is chosen with the keyboard; the pointer then rests on another row.
// While the list has focus, hovering must not move the row the keys act on.
void TestCMainDlg::listKeysActOnTheCurrentRow()
{
    QFETCH(int, key);
    QFETCH(int, editorIndex);
    QFETCH(IndexList, expected);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {13, 15});
    // On page 1, row 2 is index 13 and row 4 is index 15.
    window.ShowPage(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* list = PolicyList(window);
    list->setFocus();
    // Home and two Downs make row 2 current by keyboard alone.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 2);
    // The pointer then rests on row 4; with focus in the list, hovering must not move the current
    // row there.
    QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(4, 1)).center());

    int opened = 0;
    ModalAnswer<CPolicySetDlg> editor([&](CPolicySetDlg* dialog) {
        opened = dialog->Index();
        dialog->reject();
    });
    // Keypad Enter needs the keypad modifier to arrive as that key.
    QTest::keyClick(list, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(opened, editorIndex);
    QCOMPARE(UsedIndices(window), expected);
    QCOMPARE(DeletedIndices(window), editorIndex == 0 ? IndexList{13} : IndexList{});
    // A policy cleared from a row still shows its index, with the pending mark of a deletion.
    QCOMPARE(Cell(window, 2, 0), editorIndex == 0 ? QStringLiteral("13 *") : QStringLiteral("13"));
    QCOMPARE(list->currentIndex().row(), 2);
}

void TestCMainDlg::tabLeavesTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");

    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "prevButton";
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "prevButton";
    // Backtab is the key Shift+Tab delivers.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "filterField";
}

void TestCMainDlg::tabLeavesTheList()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2});
    window.ShowPage(0);
    // With no provider networks loaded the box is ticked, so the Quick Set controls are enabled as
    // the tab order meets them.
    QVERIFY(Control<QCheckBox>(window, "removeUnlistedBox")->isEnabled());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is made active so focusWidget reports the focus inside it.
    QApplication::setActiveWindow(&window);
    PolicyList(window)->setFocus();
    // Down gives the list a current row, as a user in the list would have.
    QTest::keyClick(PolicyList(window), Qt::Key_Down);
    QTest::keyClick(PolicyList(window), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// Rows with a change Apply will send carry a mark in their index cell; the
// status line counts the writes and deletions; the title has the modified mark.
void TestCMainDlg::pendingChangesInView()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2, 3, 14});
    window.ShowPage(0);
    QCOMPARE(Control<QLabel>(window, "statusLine")->text(), QString());
    QVERIFY(!window.isWindowModified());

    // Two edits and one removal: the status line counts writes 2 and deletions 1.
    Edit(window, 2);
    Edit(window, 14);
    window.Config().RemovePolicy(3);
    window.ShowPage(0);
    QCOMPARE((QStringList{Cell(window, 0, 0), Cell(window, 1, 0), Cell(window, 2, 0), Cell(window, 3, 0)}),
             (QStringList{"1", "2 *", "3 *", "4"}));
    QCOMPARE(PolicyList(window)->model()->columnCount(), 9);
    QCOMPARE(Control<QLabel>(window, "statusLine")->text(),
             QStringLiteral("Policies to write: 2, to delete: 1; not applied yet"));
    QVERIFY(window.isWindowModified());

    Button(window, "nextButton")->click();
    // Index 14 is row 3 of page 1.
    QCOMPARE(Cell(window, 3, 0), QStringLiteral("14 *"));

    // The language is left Chinese; init loads English again before the next test.
    LanguageTable::Global().LoadLanguage(LanguageTable::SimplifiedChinese);
    CMainDlg chinese(CMainDlg::WithoutStartUp);
    Fill(chinese, {1});
    // A removed policy the router held is a pending deletion, counted as 1 in the Chinese status
    // line.
    chinese.Config().RemovePolicy(1);
    chinese.ShowPage(0);
    QCOMPARE(Control<QLabel>(chinese, "statusLine")->text(),
             QString::fromUtf8("待写入的 Policy：0，待删除的 Policy：1；尚未应用"));
}

void TestCMainDlg::gotoTypedPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page"); // from 0

    // Typed page numbers count from 1, so "150" opens zero-based page 149.
    QTest::newRow("a bare number") << "150" << 149;
    QTest::newRow("the list's own form") << "Page 150" << 149;
    // 2000000 / 10 + 1 = 200,001 pages; the last one is page 200000.
    QTest::newRow("the last page") << "200001" << 200000;
    QTest::newRow("past the last page: stays") << "200002" << 7;
    QTest::newRow("page 0: stays") << "0" << 7;
    QTest::newRow("no number: stays") << "next" << 7;
    // A number too large for 64 bits is ignored like any other invalid entry, and page 7 stays.
    QTest::newRow("beyond 64 bits: stays") << "99999999999999999999999" << 7;
}

// Policies 1 and 2,000,000 spread the table over 200,001 pages; the list
// offers only some, yet any page can be typed. Enter goes there and sends nothing.
void TestCMainDlg::gotoTypedPage()
{
    QFETCH(QString, typed);
    QFETCH(int, page);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2000000});
    window.ShowPage(7);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Page 149 is not among the Goto entries, so reaching it proves the typed number is read
    // rather than a listed entry chosen.
    QVERIFY(GotoPages(window)->RowOf(149) < 0);
    QSignalSpy applied(Button(window, "applyButton"), &QPushButton::clicked);

    QLineEdit* field = GotoList(window)->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);

    QCOMPARE(window.CurrentPage(), page);
    QCOMPARE(Cell(window, 0, 0), QString::number(int64_t(page) * 10 + 1));
    // After Enter the field shows the page in the list's own form, "Page N".
    QCOMPARE(field->text(), QStringLiteral("Page %1").arg(page + 1));
    QCOMPARE(applied.count(), 0);
    QVERIFY(window.isVisible());
}

void TestCMainDlg::mnemonicsAreUnique_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("en") << int(LanguageTable::English);
    QTest::newRow("zh_TW") << int(LanguageTable::TraditionalChinese);
    QTest::newRow("zh_CN") << int(LanguageTable::SimplifiedChinese);
}

// Every button, tick box and labelled field has an Alt letter, no letter
// twice in the window, and each label's letter reaches its field.
void TestCMainDlg::mnemonicsAreUnique()
{
    QFETCH(int, language);
    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    CMainDlg window(CMainDlg::WithoutStartUp);

    QStringList texts;
    // Only direct children are collected; controls inside the window's child widgets are left out.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        texts << button->text();
    for (const QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // Texts that report, not labels of a field.
        if (label->objectName() == QLatin1String("statusLine") || label->objectName() == QLatin1String("filterCount")
            || label->objectName() == QLatin1String("providerFileLabel"))
            continue;
        // Every other label must have a buddy, so its Alt letter moves focus to a field.
        QVERIFY2(label->buddy(), qPrintable(label->objectName()));
        texts << label->text();
    }
    QMap<QString, QString> owners;
    for (const QString& text : texts) {
        const QString letter = QKeySequence::mnemonic(text).toString();
        QVERIFY2(!letter.isEmpty(), qPrintable(text));
        // A letter already owned fails the check, naming both texts that use it.
        QVERIFY2(!owners.contains(letter), qPrintable(text + QLatin1String(" and ") + owners.value(letter)));
        owners.insert(letter, text);
    }
    // Exactly 24 letters are in use in each language; adding or removing a labelled control
    // changes this count.
    QCOMPARE(owners.size(), 24);
    if (language != LanguageTable::English)
        QCOMPARE(Button(window, "applyButton")->text(), LanguageTable::Global().GetUiText("Btn_Apply") + "(&A)");
}

void TestCMainDlg::defaultSizeShowsWholePage_data()
{
    // Each language in which mnemonics are checked is checked here too.
    mnemonicsAreUnique_data();
}

// At the size it opens at, the list shows a whole page and all nine columns
// without scroll bars, each header on at most two lines, and the window fits
// a 1366 x 768 screen. A larger window gives the room to the list.
void TestCMainDlg::defaultSizeShowsWholePage()
{
    QFETCH(int, language);
    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    CMainDlg window(CMainDlg::WithoutStartUp);
    // Index 95 is row 4 of page 9, shown to check the page that opens.
    Fill(window, {1, 95});
    window.ShowPage(9);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.size(), window.DefaultSize());
    // The bound is 700 pixels of height, tighter than the screen's 768.
    QVERIFY2(window.width() <= 1366 && window.height() <= 700,
             qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
    QTableView* list = PolicyList(window);
    QVERIFY(!list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    const QRect viewport = list->viewport()->rect();
    for (int row = 0; row < CMainDlg::PAGE_ROWS; ++row)
        QVERIFY2(viewport.contains(list->visualRect(list->model()->index(row, 8))), qPrintable(QString::number(row)));
    QHeaderView* header = list->horizontalHeader();
    for (int column = 0; column < 9; ++column) {
        const QString text = list->model()->headerData(column, Qt::Horizontal).toString();
        // The header's text is wrapped to the section width minus 8 pixels.
        const QRect needed = header->fontMetrics().boundingRect(QRect(0, 0, header->sectionSize(column) - 8, 1000),
                                                                Qt::TextWordWrap, text);
        QVERIFY2(needed.height() <= 2 * header->fontMetrics().lineSpacing(), qPrintable(text));
    }
    QCOMPARE(Cell(window, 4, 0), QStringLiteral("95"));

    // The list takes the room of a larger window; the buttons keep theirs.
    const QSize listBefore = list->size();
    const QSize applyBefore = Button(window, "applyButton")->size();
    window.resize(window.size() + QSize(120, 80));
    // QTRY waits for the layout to settle; the list takes all of the extra 120 by 80 pixels.
    QTRY_COMPARE(list->size(), listBefore + QSize(120, 80));
    QCOMPARE(Button(window, "applyButton")->size(), applyBefore);
    QVERIFY(window.rect().contains(Button(window, "exitButton")->geometry()));

    // In a window too small for the page, a new page still starts at its top row.
    window.resize(window.minimumSize());
    // At the minimum size the page no longer fits, so the list gains a vertical scroll range.
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // Scrolled to the bottom, Prev opens page 8 and the scroll position returns to the top.
    Button(window, "prevButton")->click();
    QCOMPARE(list->verticalScrollBar()->value(), 0);
}

void TestCMainDlg::aboutBox_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("Help button, then About in the help window") << "helpButton";
    QTest::newRow("F1, then About in the help window") << "F1";
    QTest::newRow("window menu") << "menu";
}

// About sits in the help window (Help button and F1) and in the window's menu
// (the context menu where the window manager's system menu is out of reach).
void TestCMainDlg::aboutBox()
{
    QFETCH(QString, from);
    CMainDlg window(CMainDlg::WithoutStartUp);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QStringList aboutTexts;
    ModalAnswer<CAboutDlg> about([&](CAboutDlg* dialog) {
        // The About dialog's title, version line and button text are collected, and Escape closes
        // it.
        aboutTexts << dialog->windowTitle() << Control<QLabel>(*dialog, "versionText")->text()
                   << Button(*dialog, "okButton")->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTimer menuAnswer;
    // The context menu may be shown from within sendEvent, so a timer started beforehand polls for
    // the open popup, triggers its first action, which opens About, and closes it.
    connect(&menuAnswer, &QTimer::timeout, &window, [&menuAnswer] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menuAnswer.stop();
            menu->actions().constFirst()->trigger();
            menu->close();
        }
    });
    ModalAnswer<HelpDlg> help([](HelpDlg* dialog) {
        // In the help window About is opened by its button, then Escape closes the help window.
        Button(*dialog, "aboutButton")->click();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    if (from == QLatin1String("helpButton")) {
        Button(window, "helpButton")->click();
    } else if (from == QLatin1String("F1")) {
        QTest::keyClick(&window, Qt::Key_F1);
    } else {
        menuAnswer.start(5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), window.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&window, &event);
    }

    // QTRY waits, because the About dialog may open after control returns from the menu route.
    QTRY_COMPARE(about.answered, 1);
    // Help is opened only by the button and F1 routes.
    QCOMPARE(help.answered, from == QLatin1String("menu") ? 0 : 1);
    QCOMPARE(aboutTexts,
             (QStringList{"About Ostrand Brisel Configurator", "Ostrand Brisel Configurator   Version 1.0.0", "OK"}));
}

void TestCMainDlg::pendingSummaryFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("deletes");
    QTest::addColumn<QString>("secondRow"); // the index cell of policy 2

    // Editing row 0 sets policy 1 to WAN 4, a second write next to the pending policy 2.
    QTest::newRow("edit in the editor") << "edit" << 2 << 0 << "2 *";
    // Delete on row 2 removes policy 3: policy 2's write stays, and the removal adds one deletion.
    QTest::newRow("Delete key") << "delete" << 1 << 1 << "2 *";
    // Clear All turns the three router-held policies into deletions and drops policy 2's write;
    // row 1 now marks a deletion.
    QTest::newRow("Clear All") << "clear all" << 0 << 3 << "2 *";
    // The file's one line replaces the table at index 1 as a write, and 2 and 3 become deletions.
    QTest::newRow("load a file") << "load" << 1 << 2 << "2 *";
    // Quick Set adds one policy, a second write beside policy 2.
    QTest::newRow("Quick Set") << "quick set" << 2 << 0 << "2 *";
    QTest::newRow("apply confirms the write") << "apply" << 0 << 0 << "2";
    // Taking the router's value for policy 2 undoes its edit, leaving nothing pending.
    QTest::newRow("router's value taken") << "accept" << 0 << 0 << "2";
}

// Paging never rebuilds the summary of the apply plan; each kind of change
// to the table or to the router's copy does, and the marks and the status
// line show the new state at once. Policy 2 starts as a pending write.
void TestCMainDlg::pendingSummaryFollowsEveryChange()
{
    QFETCH(QString, change);
    QFETCH(int, writes);
    QFETCH(int, deletes);
    QFETCH(QString, secondRow);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    WriteFile(path, "6,0.0.0.0,0.0.0.0,0,0,1,10.1.0.0,255.255.0.0\r\n");
    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, {1, 2, 3, 15});
    // Removed from the table and marked not held by the router, 15 is no deletion either, so
    // policy 2's edit is the only pending change.
    window.Config().RemovePolicy(15);
    window.Config().routerCopy.SetNotHeld(15);
    Edit(window, 2);
    window.ShowPage(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The count of summary builds before paging; the clicks that follow must not add to it.
    const uint64_t built = window.Summary().Builds();
    for (const char* button : {"nextButton", "prevButton", "nextButton", "prevButton"})
        Button(window, button)->click();
    QCOMPARE(window.Summary().Builds(), built);

    RouterConfig& config = window.Config();
    if (change == "edit") {
        ModalAnswer<CPolicySetDlg> editor([](CPolicySetDlg* dialog) {
            // Item 3 of the editor's WAN list is WAN 4.
            Control<QComboBox>(*dialog, "wanList")->setCurrentIndex(3);
            dialog->accept();
        });
        ClickRow(window, 0);
        QCOMPARE(editor.answered, 1);
    } else if (change == "delete") {
        PolicyList(window)->setFocus();
        // Row 2 of page 0 is policy 3.
        PolicyList(window)->setCurrentIndex(PolicyList(window)->model()->index(2, 0));
        QTest::keyClick(PolicyList(window), Qt::Key_Delete);
    } else if (change == "clear all") {
        Button(window, "clearAllButton")->click();
    } else if (change == "load") {
        LoadThroughDialog(window, path, 0, 1);
    } else if (change == "quick set") {
        config.defaultEntries.push_back(Policy(-1).Protocol(8).Destination("20.0.0.0", "255.0.0.0").Build());
        Control<QCheckBox>(window, "quickSetBox")->setChecked(true);
        // The button is enabled by hand because setChecked on the box emits no clicked signal.
        Control<QPushButton>(window, "quickSetButton")->setEnabled(true);
        Button(window, "quickSetButton")->click();
    } else if (change == "apply") {
        config.routerCopy.SetHeld(*config.PolicyAt(2)); // as a confirmed write leaves it
        window.ShowPage(0);
    } else if (change == "accept") {
        QVERIFY(ApplySettlement::AcceptRouterValue(config, 2));
        window.ShowPage(0);
    }

    // Each kind of change rebuilds the summary at least once.
    QVERIFY(window.Summary().Builds() > built);
    QCOMPARE(window.Summary().Writes(), writes);
    QCOMPARE(window.Summary().Deletes(), deletes);
    QCOMPARE(window.isWindowModified(), writes + deletes > 0);
    QCOMPARE(Control<QLabel>(window, "statusLine")->text().endsWith(QLatin1String("not applied yet")),
             writes + deletes > 0);
    QCOMPARE(Cell(window, 1, 0), secondRow);
    // After the change, paging away and back must not rebuild the summary again.
    const uint64_t rebuilt = window.Summary().Builds();
    Button(window, "nextButton")->click();
    Button(window, "prevButton")->click();
    QCOMPARE(window.Summary().Builds(), rebuilt);
}

void TestCMainDlg::rowsPerPage_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("page"); // where policy 137 is then
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("nextFirst"); // the first row after Next

    // Policy 137 is on page (137 - 1) / 10 = 13, there are 260 / 10 + 1 = 27 pages, and Next from
    // page 13 opens 141.
    QTest::newRow("10, the default") << 0 << 10 << 13 << 27 << "141";
    // With 25 rows, 137 is on page 136 / 25 = 5, there are 260 / 25 + 1 = 11 pages, and Next opens
    // page 6, starting at 151.
    QTest::newRow("25") << 1 << 25 << 5 << 11 << "151";
    QTest::newRow("50") << 2 << 50 << 2 << 6 << "151";
    // With 100 rows, 137 is on page 1 of 3, and Next opens page 2, starting at 201.
    QTest::newRow("100") << 3 << 100 << 1 << 3 << "201";
}

// The page size is chosen in the window and remembered. The keyboard's
// policy stays current; the page count, Goto and Next follow the size; the
// window grows but stays within a 1366 x 768 screen, the list scrolling
// through what does not fit.
void TestCMainDlg::rowsPerPage()
{
    QFETCH(int, entry);
    QFETCH(int, rows);
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QString, nextFirst);

    CMainDlg window(CMainDlg::WithoutStartUp);
    Fill(window, Range(1, 260));
    window.ShowPage(13);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* list = PolicyList(window);
    list->setFocus();                                  // the keyboard owns the row, not the pointer
    // Row 6 of page 13 is index 131 + 6 = 137.
    list->setCurrentIndex(list->model()->index(6, 0)); // policy 137
    const QSize defaultSize = window.size();

    auto* sizes = Control<QComboBox>(window, "pageSizeList");
    QCOMPARE(sizes->currentText(), QStringLiteral("10"));
    sizes->setCurrentIndex(entry);
    // The entry is selected and activated is emitted, the signal the window acts on when the user
    // picks a size.
    emit sizes->activated(entry);

    QCOMPARE(window.PageRows(), rows);
    // The size is written to the settings as soon as it is chosen.
    QCOMPARE(Settings::ReadRowsPerPage(), rows);
    QCOMPARE(window.CurrentPage(), page);
    QCOMPARE(list->model()->rowCount(), rows);
    // The keyboard's current row moves to wherever policy 137 sits on the new page.
    QCOMPARE(Cell(window, list->currentIndex().row(), 0), QStringLiteral("137"));
    QCOMPARE(GotoList(window)->count(), pages);
    QCOMPARE(GotoList(window)->itemText(pages - 1), QStringLiteral("Page %1").arg(pages));
    QVERIFY(window.height() >= defaultSize.height());
    QVERIFY(window.width() >= defaultSize.width());
    QTRY_VERIFY(!list->horizontalScrollBar()->isVisible()); // every column still in view
    QVERIFY2(window.width() <= 1366 && window.height() <= 700,
             qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
    QVERIFY(window.rect().contains(Button(window, "exitButton")->geometry()));
    const QModelIndex lastRow = list->model()->index(rows - 1, 0);
    list->scrollTo(lastRow);
    QVERIFY(list->viewport()->rect().intersects(list->visualRect(lastRow)));

    Button(window, "nextButton")->click();
    QCOMPARE(Cell(window, 0, 0), nextFirst);
    // From the last page, Next keeps the window on it.
    window.ShowPage(pages - 1);
    Button(window, "nextButton")->click();
    QCOMPARE(window.CurrentPage(), pages - 1);
    // The stored size is set back to 10, so tests that assume ten-row pages, in this run or later,
    // start from it.
    Settings::WriteRowsPerPage(10);
}

namespace {

// Policies 1..30: WAN 1, 2, 3 in turn; every tenth one to 61.128.0.0/10.
void FillMixed(CMainDlg& window)
{
    RouterConfig& config = window.Config();
    for (int32_t index = 1; index <= 30; ++index) {
        // (index - 1) % 3 + 1 cycles 1, 2, 3: policy 1 gets WAN 1, policy 2 WAN 2, policy 3 WAN 3,
        // policy 4 WAN 1 again.
        PolicyBuilder policy = Policy(index).Wan(uint16_t((index - 1) % 3 + 1));
        if (index % 10 == 0)
            policy.Destination("61.128.0.0", "255.192.0.0");
        auto record = policy.Build();
        // Each policy is given to the router's copy before the record moves into the table, so
        // none is pending.
        config.routerCopy.SetHeld(*record);
        config.InsertPolicy(std::move(record));
    }
    config.routerCopy.SetListKnown(true);
}

} // namespace

void TestCMainDlg::filterKeepsMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<IndexList>("firstPage");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("count"); // empty: no count shown

    // WAN 2 falls to 2, 5, 8 and on to 29, ten policies; 20 is edited to WAN 3 by the test and
    // drops out, leaving 9 of 30.
    QTest::newRow("WAN") << "wan 2" << IndexList{2, 5, 8, 11, 14, 17, 23, 26, 29} << 1 << "9 of 30 policies";
    QTest::newRow("an address inside a network") << "61.128.5.1" << IndexList{10, 20, 30} << 1 << "3 of 30 policies";
    QTest::newRow("every policy, three pages") << "WAN" << Range(1, 10) << 3 << "30 of 30 policies";
    QTest::newRow("nothing matches") << "zzz" << IndexList{} << 1 << "0 of 30 policies";
    // A filter of blanks does nothing: the whole table stays on page 2 of 4, and no count is
    // shown.
    QTest::newRow("blanks filter nothing: the page stays") << "   " << Range(21, 30) << 4 << QString();
}

// The list pages through the matches only, one row per match, from the
// first; the pending marks and Prev/Next work on them as on the whole table.
// Policy 20 is edited to WAN 3 and is pending.
void TestCMainDlg::filterKeepsMatches()
{
    QFETCH(QString, text);
    QFETCH(IndexList, firstPage);
    QFETCH(int, pages);
    QFETCH(QString, count);

    CMainDlg window(CMainDlg::WithoutStartUp);
    FillMixed(window);
    Edit(window, 20);
    window.ShowPage(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Setting the text alone starts filtering; no Enter is needed.
    Control<QLineEdit>(window, "filterField")->setText(text);

    IndexList shown;
    for (int row = 0; row < PolicyList(window)->model()->rowCount(); ++row)
        shown << Cell(window, row, 0).section(QLatin1Char(' '), 0, 0).toInt();
    QCOMPARE(shown, firstPage);
    QCOMPARE(window.CurrentPage(), count.isEmpty() ? 2 : 0);
    QCOMPARE(GotoList(window)->count(), pages);
    QLabel* countLabel = Control<QLabel>(window, "filterCount");
    QCOMPARE(countLabel->isVisible(), !count.isEmpty());
    if (!count.isEmpty())
        QCOMPARE(countLabel->text(), count);
    if (firstPage.contains(20))
        QCOMPARE(Cell(window, int(firstPage.indexOf(20)), 0), QStringLiteral("20 *"));

    // Paging through filtered rows must not rebuild the summary either.
    const uint64_t searches = window.Summary().Builds();
    for (int i = 0; i < pages + 1; ++i)
        Button(window, "nextButton")->click();
    QCOMPARE(window.CurrentPage(), pages - 1);
    QCOMPARE(window.Summary().Builds(), searches);
}

void TestCMainDlg::filteredRowsActOnTheirPolicy_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("editorIndex"); // 0: no editor
    QTest::addColumn<IndexList>("removed");

    QTest::newRow("Enter edits the policy shown") << int(Qt::Key_Return) << 20 << IndexList{};
    QTest::newRow("F2 edits the policy shown") << int(Qt::Key_F2) << 20 << IndexList{};
    QTest::newRow("Delete clears the policy shown") << int(Qt::Key_Delete) << 0 << IndexList{20};
}

// With "wan 2" in force, the second row shows policy 5 and the seventh
// policy 20. The keys act on that policy by its index, not on row 7 of the
// table. Clearing the filter shows the page of the row the keyboard was on.
void TestCMainDlg::filteredRowsActOnTheirPolicy()
{
    QFETCH(int, key);
    QFETCH(int, editorIndex);
    QFETCH(IndexList, removed);

    CMainDlg window(CMainDlg::WithoutStartUp);
    FillMixed(window);
    window.ShowPage(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* filter = Control<QLineEdit>(window, "filterField");
    filter->setText(QStringLiteral("wan 2"));
    QTableView* list = PolicyList(window);
    list->setFocus();
    // Row 6 of the "wan 2" list is policy 20.
    list->setCurrentIndex(list->model()->index(6, 0));

    int opened = 0;
    ModalAnswer<CPolicySetDlg> editor([&](CPolicySetDlg* dialog) {
        opened = dialog->Index();
        dialog->reject();
    });
    // The key acts on the index the row shows, not on row 6 of the whole table, which would be
    // policy 7.
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(opened, editorIndex);
    QCOMPARE(DeletedIndices(window), removed);
    QCOMPARE(UsedIndices(window).size(), 30 - removed.size());

    // Back to the whole table, on the page of the current row's policy.
    list->setCurrentIndex(list->model()->index(8, 0)); // policy 26 (23 when 20 went)
    // The index of the current row is read before clearing, so the check below works whichever
    // policy row 8 holds.
    const QString current = Cell(window, 8, 0);
    filter->clear();
    QVERIFY(!Control<QLabel>(window, "filterCount")->isVisible());
    // Back to the whole table, the page is the one holding that policy: page 2, indices 21 to 30.
    QCOMPARE(window.CurrentPage(), 2);
    QCOMPARE(list->model()->rowCount(), 10);
    QCOMPARE(Cell(window, list->currentIndex().row(), 0), current);
}

// QTEST_MAIN starts a QApplication, which the widgets, windows and input events used here need.
QTEST_MAIN(TestCMainDlg)
#include "tst_cmaindlg.moc"
