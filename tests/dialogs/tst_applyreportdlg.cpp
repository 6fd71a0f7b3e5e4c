// The apply report window: what each row shows, and that "Accept the
// router's value" is offered only where it may be, and acts once per row.

#include "dialogs/ApplyReportDlg.h"
#include "lang/LanguageTable.h"
#include "model/TextConvert.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

namespace {

PolicyRecord Policy(int32_t index, uint16_t wan)
{
    PolicyRecord record;
    record.index = index;
    record.protocol = 8;
    record.srcAddr = TextConvert::DottedToAddr("192.168.1.0");
    record.srcMask = TextConvert::DottedToAddr("255.255.255.0");
    record.wan = wan;
    record.dstAddr = TextConvert::DottedToAddr("10.0.0.0");
    record.dstMask = TextConvert::DottedToAddr("255.0.0.0");
    return record;
}

// A write the router kept its own value for (acceptable), a deletion cut
// off, a write not verified, one never sent; and an index someone else
// added, one someone else removed.
ApplyReport SampleReport()
{
    ApplyReport report;
    // Only this row sets routerKnown and canAccept. The other rows leave routerShows unset, and
    // their router column is expected to read "unknown".
    ApplyReport::Row differs;
    differs.index = 2;
    differs.sent = Policy(2, 4);
    differs.routerShows = Policy(2, 1);
    differs.routerKnown = true;
    differs.why = ApplyReport::Why::Differs;
    differs.canAccept = true;
    // The cut row carries no sent policy, and its sent column is expected to read "delete".
    ApplyReport::Row cut;
    cut.index = 5;
    cut.why = ApplyReport::Why::Cut;
    ApplyReport::Row unverified;
    unverified.index = 7;
    unverified.sent = Policy(7, 2);
    unverified.why = ApplyReport::Why::NotVerified;
    ApplyReport::Row notSent;
    notSent.index = 9;
    notSent.sent = Policy(9, 3);
    notSent.why = ApplyReport::Why::NotSent;
    // The order here fixes table rows 0 to 3. The appeared index 11 and the vanished index 3 are
    // expected as rows 4 and 5, so the table has six rows.
    report.rows = {differs, cut, unverified, notSent};
    report.appeared = {11};
    report.vanished = {3};
    return report;
}

// Reads every column of one row. QTableWidget::item returns null for a cell never filled, so this
// assumes the dialog fills each cell.
QStringList RowTexts(QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

class TestApplyReportDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsShowSentRouterAndWhy_data();
    void rowsShowSentRouterAndWhy();
    void acceptOnlyWhereOffered_data();
    void acceptOnlyWhereOffered();
    void reasonInViewWithoutScrolling_data();
    void reasonInViewWithoutScrolling();
};

// English must be loaded because the expected texts below are English.
// reasonInViewWithoutScrolling switches language and restores English before it returns.
void TestApplyReportDlg::initTestCase()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

// Each expected row gives the index, the policy sent, what the router shows and the reason, in
// column order.
void TestApplyReportDlg::rowsShowSentRouterAndWhy_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("differs") << 0
                             << QStringList{"2", "2,8,192.168.1.0,255.255.255.0,0,0,4,10.0.0.0,255.0.0.0",
                                            "2,8,192.168.1.0,255.255.255.0,0,0,1,10.0.0.0,255.0.0.0", "differs"};
    QTest::newRow("deletion cut off") << 1 << QStringList{"5", "delete", "unknown", "cut off, not confirmed"};
    QTest::newRow("not verified") << 2
                                  << QStringList{"7", "7,8,192.168.1.0,255.255.255.0,0,0,2,10.0.0.0,255.0.0.0",
                                                 "unknown", "not verified"};
    QTest::newRow("never sent") << 3
                                << QStringList{"9", "9,8,192.168.1.0,255.255.255.0,0,0,3,10.0.0.0,255.0.0.0", "unknown",
                                               "not sent"};
    // An index the router gained has no sent side. Its router side is in use but was never read
    // back.
    QTest::newRow("added by someone else")
        << 4 << QStringList{"11", "nothing", "in use, not read", "added on the router, not by this Apply"};
    QTest::newRow("removed by someone else")
        << 5 << QStringList{"3", "nothing", "nothing", "removed from the router, not by this Apply"};
}

void TestApplyReportDlg::rowsShowSentRouterAndWhy()
{
    QFETCH(int, row);
    QFETCH(QStringList, texts);

    // The accept action takes every index here, because only the cell texts are checked.
    ApplyReportDlg dialog(SampleReport(), [](int32_t) { return true; });
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("reportTable"));
    QVERIFY(table);
    // The four report rows, plus one appeared index and one vanished index, make six.
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(RowTexts(table, row), texts);
}

void TestApplyReportDlg::acceptOnlyWhereOffered_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("takes");       // what the accept action answers
    QTest::addColumn<QList<int>>("asked"); // the indices the action was asked for
    QTest::addColumn<int>("rowsLeft");

    // Accepting row 0 asks the action once, for index 2. If the action takes it, the row leaves
    // the table (6 to 5). If it refuses, the action is still asked but all six rows stay.
    QTest::newRow("acceptable row") << 0 << true << QList<int>{2} << 5;
    QTest::newRow("action cannot take it") << 0 << false << QList<int>{2} << 6;
    QTest::newRow("cut row") << 1 << true << QList<int>{} << 6;
    QTest::newRow("not verified row") << 2 << true << QList<int>{} << 6;
    QTest::newRow("index someone else added") << 4 << true << QList<int>{} << 6;
}

void TestApplyReportDlg::acceptOnlyWhereOffered()
{
    QFETCH(int, row);
    QFETCH(bool, takes);
    QFETCH(QList<int>, asked);
    QFETCH(int, rowsLeft);

    QList<int> calls;
    ApplyReportDlg dialog(SampleReport(), [&calls, takes](int32_t index) {
        calls << index;
        return takes;
    });
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("reportTable"));
    auto* accept = dialog.findChild<QPushButton*>(QStringLiteral("acceptButton"));
    QVERIFY(table && accept);
    table->selectRow(row);
    // The button is enabled exactly when a call is expected. For cut, unverified and appeared
    // rows, the click on the disabled button must reach no action.
    QCOMPARE(accept->isEnabled(), !asked.isEmpty());
    accept->click();

    QCOMPARE(calls, asked);
    QCOMPARE(table->rowCount(), rowsLeft);
    // The count rises only for an accept the action took, never for a refused or disabled one.
    QCOMPARE(dialog.acceptedCount(), takes && !asked.isEmpty() ? 1 : 0);
    // An accepted row is gone, and with it the offer.
    if (rowsLeft == 5)
        QVERIFY(!accept->isEnabled());
}

void TestApplyReportDlg::reasonInViewWithoutScrolling_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("screenWidth"); // of the screen the report opens on; 0: the test screen's own

    // The Traditional Chinese reasons must also fit the reason column.
    QTest::newRow("English") << int(LanguageTable::English) << 0;
    QTest::newRow("Traditional Chinese") << int(LanguageTable::TraditionalChinese) << 0;
    // At 500 pixels wide the policy columns must shrink, while the index and reason columns keep
    // their full width.
    QTest::newRow("English, narrow dialog") << int(LanguageTable::English) << 500;
}

// Long policy lines on both sides: the index and the reason keep their whole
// width, the policy columns give way, and nothing scrolls sideways.
void TestApplyReportDlg::reasonInViewWithoutScrolling()
{
    QFETCH(int, language);
    QFETCH(int, screenWidth);

    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::Language(language)));
    ApplyReport report = SampleReport();
    for (ApplyReport::Row& row : report.rows) {
        // Adding 2147483600 gives ten-digit indices up to 2147483609, still under the int32
        // maximum of 2147483647. This widens both the index column and every policy line.
        row.index = 2147483600 + row.index;
        // Every row, including those without a sent policy, gets a long router-side record built
        // with its new index.
        row.routerShows = Policy(row.index, 1);
    }
    ApplyReportDlg dialog(report, [](int32_t) { return true; });
    // A width of 0 keeps the size the dialog chose for itself.
    if (screenWidth > 0)
        dialog.resize(screenWidth, dialog.height());
    dialog.show();
    // Widths are only final once the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("reportTable"));
    QVERIFY(table);
    QHeaderView* header = table->horizontalHeader();
    const int viewport = table->viewport()->width();
    // The right edge of the reason column (3) must lie inside the viewport.
    QVERIFY(header->sectionViewportPosition(3) + header->sectionSize(3) <= viewport);
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    const QFontMetrics metrics = table->fontMetrics();
    for (int row = 0; row < table->rowCount(); ++row) {
        // Columns 0 and 3 must each be at least as wide as the widest text they hold, in the
        // table's own font.
        QVERIFY(header->sectionSize(0) >= metrics.horizontalAdvance(table->item(row, 0)->text()));
        QVERIFY(header->sectionSize(3) >= metrics.horizontalAdvance(table->item(row, 3)->text()));
    }
    // Restores English so the test rows and tests that follow compare English texts.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

QTEST_MAIN(TestApplyReportDlg)
#include "tst_applyreportdlg.moc"
