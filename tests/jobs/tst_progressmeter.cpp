// The count behind a job's progress bar, and how it reaches the display.
#include "jobs/ProgressMeter.h"

#include "tests/support/RecordingProgress.h"

#include <QTest>

#include <cstdint>
#include <vector>

using Indices = std::vector<int32_t>;

// Qt test slots that drive a ProgressMeter into a RecordingProgress and check the count and the
// values passed to the display.
class TestProgressMeter : public QObject
{
    Q_OBJECT

private slots:
    void progressPassesExactValuesWhenRangeFits();
    void progressScalesLargeRanges_data();
    void progressScalesLargeRanges();
};

void TestProgressMeter::progressPassesExactValuesWhenRangeFits()
{
    ProgressMeter alone;
    alone.Advance(); // no display: only the count moves
    QCOMPARE(alone.Position(), int64_t{1});

    RecordingProgress bar;
    // With a display attached, the Advance before Show and SetRange still reaches it, which is why
    // positions starts at 1, then 4 after Advance(3), then 100.
    ProgressMeter meter(&bar);
    meter.Advance();
    meter.Show();
    meter.SetStatus("Loading");
    meter.SetRange(100, ProgressMeter::RangeForm::Bits32);
    meter.Advance(3);
    meter.MoveTo(100);
    QVERIFY(bar.visible);
    QCOMPARE(bar.statuses, QStringList{"Loading"});
    QCOMPARE(bar.ranges.back().upper, 100);
    QCOMPARE(bar.positions, Indices({1, 4, 100}));
    QCOMPARE(meter.Range(), int64_t{100});
}

void TestProgressMeter::progressScalesLargeRanges_data()
{
    QTest::addColumn<bool>("bits16");
    QTest::addColumn<qint64>("range");

    // 4 × 5000 × 200000 = 4,000,000,000, well past INT32_MAX (2,147,483,647), so even the 32-bit
    // form must scale.
    QTest::newRow("32-bit form, 4 x 5000 x 200000") << false << qint64(4) * 5000 * 200000;
    QTest::newRow("32-bit form, just past the limit") << false << qint64(INT32_MAX) + 1;
    QTest::newRow("16-bit form, 70000") << true << qint64(70000);
    QTest::newRow("16-bit form, 4 billion") << true << qint64(4000000000);
}

void TestProgressMeter::progressScalesLargeRanges()
{
    QFETCH(bool, bits16);
    QFETCH(qint64, range);
    // The highest value each form is expected to hand the display, whatever the range.
    const int64_t limit = bits16 ? 65535 : INT32_MAX;

    RecordingProgress bar;
    ProgressMeter meter(&bar);
    meter.SetRange(range, bits16 ? ProgressMeter::RangeForm::Bits16 : ProgressMeter::RangeForm::Bits32);
    QCOMPARE(int64_t{bar.ranges.back().upper}, limit);

    // The bar must move forward from start to full and never back.
    const int64_t step = range / 7;
    // Integer division can leave the count short. For example, (2^31) / 7 = 306783378 remainder 2,
    // and the MoveTo below closes that gap.
    for (int i = 0; i < 7; ++i)
        meter.Advance(step);
    meter.MoveTo(range);
    QCOMPARE(meter.Position(), int64_t(range));
    QCOMPARE(bar.positions.back(), int32_t(limit));
    // The first seventh must already show as a nonzero step, so scaling must not round small
    // positions down to zero.
    QVERIFY(bar.positions.front() > 0);
    for (size_t i = 1; i < bar.positions.size(); ++i)
        QVERIFY(bar.positions[i] >= bar.positions[i - 1]);
    QVERIFY(bar.positions[2] < limit); // 3/7 of the way, not yet full
}

QTEST_APPLESS_MAIN(TestProgressMeter)
#include "tst_progressmeter.moc"
