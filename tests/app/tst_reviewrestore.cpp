// The main window's Review and Restore: what the review window shows and
// keeps, and how a snapshot becomes the table Apply then sends.

#include "app/CMainDlg.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/RestoreDlg.h"
#include "dialogs/ReviewDlg.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "model/ApplyPlan.h"
#include "model/RouterCommands.h"
#include "model/PolicyRecord.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PolicyBuilder.h"
#include "tests/support/WindowControl.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <vector>

namespace {

// Both MACs pair with the same kAddress, so snapshots of two routers that share an address can
// only be told apart by MAC.
const QString kMac = QStringLiteral("00:1A:2B:3C:4D:5E");
const QString kOtherMac = QStringLiteral("00:1A:2B:3C:4D:99");
const QString kAddress = QStringLiteral("192.168.1.1");

// Turns the plan Apply would send for this table into text, one string per step in plan order. A
// table that matches the router's copy gives just "network policy -commit", as several tests below
// expect.
QStringList PlanCommands(const RouterConfig& config)
{
    QStringList commands;
    for (const ApplyPlan::Step& step : ApplyPlan::Build(config).steps)
        commands << QString::fromStdString(step.command);
    return commands;
}

// One WritePolicy line per policy, in the table's order, so comparing two lists compares two whole
// tables.
QStringList TableLines(const RouterConfig& config)
{
    QStringList lines;
    for (const auto& policy : config.policies)
        lines << QString::fromStdString(RouterCommands::WritePolicy(*policy));
    return lines;
}

// The router as a load leaves it: holding 1 (WAN 1), 2 (WAN 3) and 4.
void LoadRouter(CMainDlg& window)
{
    // Each record is marked held in the router's copy and a copy of it is inserted into the table,
    // so table and router copy start equal and the plan has nothing to change.
    RouterConfig& config = window.Config();
    for (const PolicyRecord& held :
         {PolicyBuilder(1).Record(), PolicyBuilder(2).Wan(3).Record(), PolicyBuilder(4).Protocol(8).Record()}) {
        config.routerCopy.SetHeld(held);
        config.InsertPolicy(std::make_unique<PolicyRecord>(held));
    }
    config.routerCopy.SetListKnown(true);
    // The MAC and address fields name the current router; snapshots written under kMac and
    // kAddress are then listed for it.
    Control<QLineEdit>(window, "macField")->setText(kMac);
    Control<QLineEdit>(window, "ipField")->setText(kAddress);
    window.ShowPage(0);
}

// The snapshot taken before that router was changed: 1 as now, 2 through
// WAN 2, 3 present, 4 absent.
std::vector<PolicyRecord> EarlierTable()
{
    // Compared with LoadRouter's table, restoring this one must rewrite 2, add 3 and delete 4, and
    // leave 1 alone.
    return {PolicyBuilder(1).Record(), PolicyBuilder(2).Wan(2).Record(), PolicyBuilder(3).Protocol(1).Record()};
}

} // namespace

// Each slot starts with an empty snapshot folder and no captured messages, and leaves no test
// handlers behind.
class TestReviewRestore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reviewCopiesAndSavesItsText();
    void restoreMakesTheTableTheSnapshot_data();
    void restoreMakesTheTableTheSnapshot();
    void restoreListsEachRouterApart();
    void snapshotThatDoesNotReadIsRefused();
    void restoreLeavesUnreadableIndices();

private:
    // Text of every message box shown through the test handler, so a test can assert that none or
    // exactly one appeared.
    QStringList messages;
};

void TestReviewRestore::initTestCase()
{
    // Snapshots go to the test's own data folder.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvex"));
    QCoreApplication::setApplicationName(QStringLiteral("BriselReviewTest"));
    // The expected question and message strings are English, so the English table must be loaded.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestReviewRestore::init()
{
    // The folder is emptied before each test so snapshots from an earlier test never appear in a
    // list.
    QVERIFY(QDir(SnapshotStore().Root()).removeRecursively());
    messages.clear();
    // Replaces message boxes with a recorder, so no box waits for a click.
    MessageDialog::SetTestHandler([this](const QString&, const QString& text) { messages << text; });
}

void TestReviewRestore::cleanup()
{
    MessageDialog::SetTestHandler(nullptr);
    // The question handler of the restore test captures that test's locals by reference, so it is
    // dropped before they go out of scope.
    MessageDialog::SetQuestionHandler(nullptr);
    FileDialog::ClearNextFileNames();
    QDir(SnapshotStore().Root()).removeRecursively();
}

// The window shows the plan's commands; Copy and Save keep that very text,
// and nothing in the table changes.
void TestReviewRestore::reviewCopiesAndSavesItsText()
{
    CMainDlg window(CMainDlg::WithoutStartUp);
    LoadRouter(window);
    // A field edited directly needs TableChanged. With 4 removed, the plan rewrites 2 and deletes
    // 4.
    window.Config().PolicyAt(2)->wan = 4;
    window.Config().TableChanged();
    window.Config().RemovePolicy(4);
    // Taken before the review, so the comparison at the end shows that the review left the table
    // as it was.
    const QStringList planned = PlanCommands(window.Config());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("review.txt"));
    QString shown;
    ModalAnswer<ReviewDlg> review([&](ReviewDlg* dialog) {
        shown = Control<QPlainTextEdit>(*dialog, "reviewText")->toPlainText();
        Control<QPushButton>(*dialog, "copyButton")->click();
        // Queued before Save is clicked, so the file dialog returns this path instead of waiting
        // for the user.
        FileDialog::SetNextFileName(path);
        Control<QPushButton>(*dialog, "saveButton")->click();
        Control<QPushButton>(*dialog, "closeButton")->click();
    });
    Control<QPushButton>(window, "reviewButton")->click();
    QCOMPARE(review.answered, 1);

    // Only the command lines are compared with the plan. The other lines describe the changes,
    // such as the interface line checked next.
    QCOMPARE(shown.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^network policy "))), planned);
    QVERIFY(shown.contains(QLatin1String("Network Interface: 3 -> 4")));
    QCOMPARE(QGuiApplication::clipboard()->text(), shown);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(saved.readAll()), shown);
    QCOMPARE(PlanCommands(window.Config()), planned);
    QCOMPARE(messages, QStringList{});
}

// The restored table is the snapshot, and what Apply would send is exactly
// what turns the router back into it. Pending changes are only replaced when
// the user agrees.
void TestReviewRestore::restoreMakesTheTableTheSnapshot_data()
{
    // Three cases: no pending change, so no question; a pending change and Yes; a pending change
    // and No.
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("restored");
    QTest::newRow("nothing pending: no question") << false << false << true;
    QTest::newRow("pending, the user agrees") << true << true << true;
    QTest::newRow("pending, the user declines") << true << false << false;
}

void TestReviewRestore::restoreMakesTheTableTheSnapshot()
{
    QFETCH(bool, pending);
    QFETCH(bool, agree);
    QFETCH(bool, restored);

    // Written before the window exists, so this snapshot is the one the restore dialog offers and
    // accepts.
    QVERIFY(SnapshotStore().Write(kMac, kAddress, EarlierTable(), QDateTime::currentDateTimeUtc()).Ok());
    CMainDlg window(CMainDlg::WithoutStartUp);
    LoadRouter(window);
    // Removing policy 1 makes one pending change, hence the count 1 in the expected question.
    if (pending)
        window.Config().RemovePolicy(1);
    const QStringList before = TableLines(window.Config());
    QStringList questions;
    MessageDialog::SetQuestionHandler([&](const QString& question) {
        questions << question;
        return agree;
    });

    ModalAnswer<RestoreDlg> choose([](RestoreDlg* dialog) { dialog->accept(); });
    Control<QPushButton>(window, "restoreButton")->click();
    QCOMPARE(choose.answered, 1);

    QCOMPARE(questions,
             pending ? QStringList{"Changes not applied to the router: 1. Restoring the snapshot replaces "
                                   "them. Restore anyway?"}
                     : QStringList{});
    QCOMPARE(messages, QStringList{});
    if (!restored) {
        // Declining keeps even the pending removal of policy 1.
        QCOMPARE(TableLines(window.Config()), before);
        return;
    }
    QStringList snapshot;
    for (const PolicyRecord& policy : EarlierTable())
        snapshot << QString::fromStdString(RouterCommands::WritePolicy(policy));
    QCOMPARE(TableLines(window.Config()), snapshot);
    // Traced: 4 is absent from the snapshot, so it is deleted; snapshot[1] moves 2 from WAN 3 back
    // to WAN 2; snapshot[2] adds 3. Policy 1 matches the router's copy and sends nothing, even
    // after the pending removal.
    QCOMPARE(PlanCommands(window.Config()),
             (QStringList{"network policy -d 4", snapshot[1], snapshot[2], "network policy -commit"}));
}

// Two sites that both use 192.168.1.1 keep their snapshots apart; the other
// router's show only on request.
void TestReviewRestore::restoreListsEachRouterApart()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(SnapshotStore().Write(kMac, kAddress, EarlierTable(), now).Ok());
    // Written a minute later, so it sorts as the newer entry once all routers are shown.
    QVERIFY(SnapshotStore().Write(kOtherMac, kAddress, {PolicyBuilder(9).Record()}, now.addSecs(60)).Ok());
    CMainDlg window(CMainDlg::WithoutStartUp);
    LoadRouter(window);

    QList<int> listed;
    QStringList macs;
    ModalAnswer<RestoreDlg> choose([&](RestoreDlg* dialog) {
        auto* list = Control<QTreeWidget>(*dialog, "snapshotList");
        // The count is taken before and after the box is checked: 1 while only this router's
        // snapshots show, then 2.
        listed << list->topLevelItemCount();
        Control<QCheckBox>(*dialog, "allRoutersBox")->setChecked(true);
        listed << list->topLevelItemCount();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            macs << list->topLevelItem(row)->text(2) + QLatin1Char(' ') + list->topLevelItem(row)->text(1);
        // Rejecting the dialog restores nothing, so the plan stays a bare commit.
        dialog->reject();
    });
    Control<QPushButton>(window, "restoreButton")->click();
    QCOMPARE(choose.answered, 1);
    QCOMPARE(listed, (QList<int>{1, 2}));
    QCOMPARE(macs, (QStringList{kOtherMac + " 1", kMac + " 3"}));
    QCOMPARE(PlanCommands(window.Config()), QStringList{"network policy -commit"});
}

// A snapshot with a line that is not a policy would delete that line's
// policy if the rest were restored: it is refused and the table stays.
void TestReviewRestore::snapshotThatDoesNotReadIsRefused()
{
    const SnapshotStore store;
    QVERIFY(store.Write(kMac, kAddress, EarlierTable(), QDateTime::currentDateTimeUtc()).Ok());
    // The file just written is the only one listed for this router.
    const QString path = store.List(kMac, kAddress).constFirst().path;
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // Per the expected message, this appended line does not read as a policy, and one such line is
    // enough to refuse the whole file.
    file.write("5,0,10.0.0.0,255.0.0.0,0,0,9,0.0.0.0,0.0.0.0\r\n");
    file.close();
    CMainDlg window(CMainDlg::WithoutStartUp);
    LoadRouter(window);

    ModalAnswer<RestoreDlg> choose([](RestoreDlg* dialog) { dialog->accept(); });
    Control<QPushButton>(window, "restoreButton")->click();
    QCOMPARE(choose.answered, 1);
    QCOMPARE(messages.size(), 1);
    // The path is named with native separators.
    QCOMPARE(messages[0],
             QStringLiteral("The snapshot %1 was not restored: lines that do not read as policies: 1. "
                            "The policy table is unchanged.")
                 .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(PlanCommands(window.Config()), QStringList{"network policy -commit"});
}

// A snapshot taken while the router showed policy 4 in a form Brisel cannot
// read keeps only its index: the restore neither deletes nor writes it, and
// says so.
void TestReviewRestore::restoreLeavesUnreadableIndices()
{
    // The extra pair keeps index 4 with its description but no policy. That is why 4 is neither
    // deleted nor written below.
    QVERIFY(SnapshotStore()
                .Write(kMac, kAddress, EarlierTable(), QDateTime::currentDateTimeUtc(), {{4, "Protocol: GRE"}})
                .Ok());
    CMainDlg window(CMainDlg::WithoutStartUp);
    LoadRouter(window);

    ModalAnswer<RestoreDlg> choose([](RestoreDlg* dialog) { dialog->accept(); });
    Control<QPushButton>(window, "restoreButton")->click();
    QCOMPARE(choose.answered, 1);

    QCOMPARE(messages,
             QStringList{"The file holds policies the router showed in a form Brisel cannot read. Their "
                         "indices stay as the router has them now, neither written nor deleted: "
                         "4 (Protocol: GRE)"});
    const std::vector<PolicyRecord> earlier = EarlierTable();
    // Unlike the plain restore, no "-d 4" is sent: only 2 and 3 are written, then the commit.
    QCOMPARE(PlanCommands(window.Config()),
             (QStringList{QString::fromStdString(RouterCommands::WritePolicy(earlier[1])),
                          QString::fromStdString(RouterCommands::WritePolicy(earlier[2])), "network policy -commit"}));
}

QTEST_MAIN(TestReviewRestore)
#include "tst_reviewrestore.moc"
