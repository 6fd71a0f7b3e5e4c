// brisel-cli's progress lines for logs: when they are written, and what they
// say, on an injected clock.

#include "cli/LogProgress.h"
#include "model/PlanReview.h"

#include <QtTest>

// Tests the progress lines written while a job runs, driving LogProgress through a clock and a
// line sink the test owns. linesEveryTenSeconds replays timed events, each setting the clock
// before calling one setter, and compares every line written; numbersAndDurations checks the
// grouped numbers and durations the lines use. The cases show at most one line per ten seconds,
// counted from the first event, carrying the time left at the pace since then, or a stage and its
// share when no command count was given.
class TestLogProgress : public QObject
{
    Q_OBJECT
private slots:
    void linesEveryTenSeconds_data();
    void linesEveryTenSeconds();
    void numbersAndDurations_data();
    void numbersAndDurations();
};

void TestLogProgress::linesEveryTenSeconds_data()
{
    // Each event: "MS count DONE TOTAL", "MS status TEXT", "MS range LOW HIGH"
    // or "MS position N"; the clock reads MS from that event on.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("a job within 10 s prints nothing")
        << QStringList{"0 count 0 8001", "5000 count 4000 8001", "9999 count 8001 8001"} << QStringList{};
    // Worked: 2,000 commands in the 10 s since the first count leave 6,001 at 200 per second,
    // 30.005 s, shown rounded up as 0:31.
    QTest::newRow("the count and the time left at the pace so far")
        << QStringList{"2000 count 0 8001", "12000 count 2000 8001"}
        << QStringList{"brisel-cli: 2,000 of 8,001 commands, about 0:31 left"};
    QStringList everySecond;
    for (int second = 0; second <= 25; ++second)
        everySecond << QStringLiteral("%1 count %2 100000").arg(second * 1000).arg(second * 1000);
    // Counts come every second, yet lines come only at 10 s and 20 s; at 1,000 per second, 90,000
    // and 80,000 commands left give 1:30 and 1:20.
    QTest::newRow("at most one line in 10 s") << everySecond
                                              << QStringList{"brisel-cli: 10,000 of 100,000 commands, about 1:30 left",
                                                             "brisel-cli: 20,000 of 100,000 commands, about 1:20 left"};
    // Position 50 in the range 0 to 200 shows as 25%.
    QTest::newRow("no count yet: the stage and its share")
        << QStringList{"0 status Reading policies", "0 range 0 200", "11000 position 50"}
        << QStringList{"brisel-cli: Reading policies 25%"};
    QTest::newRow("nothing to say yet: no line") << QStringList{"20000 position 5"} << QStringList{};
    QTest::newRow("no commands sent yet: no estimate")
        << QStringList{"0 count 0 50", "15000 count 0 50"} << QStringList{"brisel-cli: 0 of 50 commands"};
}

void TestLogProgress::linesEveryTenSeconds()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, lines);

    int64_t now = 0;
    QStringList written;
    // The clock returns now by reference, so each event's time is what LogProgress reads during
    // its call.
    LogProgress progress([&now] { return now; },
                         [&written](const std::string& line) { written << QString::fromStdString(line); });
    for (const QString& event : events) {
        const QStringList parts = event.split(QLatin1Char(' '));
        now = parts[0].toLongLong();
        if (parts[1] == QLatin1String("count"))
            progress.SetCommandCount(parts[2].toLongLong(), parts[3].toLongLong());
        else if (parts[1] == QLatin1String("status"))
            progress.SetStatusText(parts.mid(2).join(QLatin1Char(' ')).toStdString());
        else if (parts[1] == QLatin1String("range"))
            progress.SetRange32(parts[2].toInt(), parts[3].toInt());
        else
            progress.SetPosition(parts[2].toInt());
    }
    QCOMPARE(written, lines);
}

void TestLogProgress::numbersAndDurations_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<QString>("duration"); // of `number` seconds, as the lines show it

    QTest::newRow("zero") << qint64(0) << "0"
                          << "0:00";
    QTest::newRow("three digits") << qint64(999) << "999"
                                  << "16:39";
    // From one hour on the hours lead: 4,120 s is 1 h 8 min 40 s.
    QTest::newRow("four digits") << qint64(4120) << "4,120"
                                 << "1:08:40";
    QTest::newRow("seven digits") << qint64(1234567) << "1,234,567"
                                  << "342:56:07";
    QTest::newRow("negative shows as 0") << qint64(-5) << "0"
                                         << "0:00";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807"
                             << "2562047788015:12:56"; // the longest time a duration holds
}

void TestLogProgress::numbersAndDurations()
{
    QFETCH(qint64, number);
    QFETCH(QString, grouped);
    QFETCH(QString, duration);

    QCOMPARE(QString::fromStdString(LogProgress::Grouped(number)), grouped);
    // number * 1000 would overflow qint64 for the largest row, so there the number itself is
    // passed as milliseconds, which gives its expected text.
    const int64_t milliseconds = number > std::numeric_limits<qint64>::max() / 1000 ? number : number * 1000;
    QCOMPARE(QString::fromStdString(PlanReview::DurationText(milliseconds)), duration);
}

QTEST_GUILESS_MAIN(TestLogProgress)
#include "tst_logprogress.moc"
