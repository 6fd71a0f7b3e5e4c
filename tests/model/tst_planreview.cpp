// The review of an apply: the commands exactly as the plan types them, the
// fields each write changes, and the time estimate.

#include "ModelFixtures.h"

#include "model/ApplyPlan.h"
#include "model/PlanReview.h"
#include "model/RouterConfig.h"

#include <QTest>

#include <limits>

using namespace ModelFixtures;

namespace {

// Every text is its key, so the review's structure shows plainly; the counts
// and the estimate keep their placeholders.
std::string KeyText(const char* key)
{
    const std::string name(key);
    if (name == "Review_Counts")
        return "counts %d %d %d %d";
    if (name == "Review_Time")
        return "time %d %s %s %s";
    return name;
}

QStringList Lines(const std::string& text)
{
    return QString::fromStdString(text).split(QLatin1Char('\n'));
}

// The lines of the review that are router commands, in order.
QStringList CommandLines(const std::string& text)
{
    return Lines(text).filter(QRegularExpression(QStringLiteral("^network policy ")));
}

QStringList PlanCommands(const ApplyPlan& plan)
{
    QStringList commands;
    for (const ApplyPlan::Step& step : plan.steps)
        commands << QString::fromStdString(step.command);
    return commands;
}

// The field lines under the write of `index`.
QStringList FieldLinesOf(const std::string& text, int32_t index)
{
    const QStringList lines = Lines(text);
    const QString write = QStringLiteral("network policy -v %1 ").arg(index);
    QStringList fields;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(write))
            continue;
        for (qsizetype j = i + 1; j < lines.size() && lines[j].startsWith(QLatin1String("    ")); ++j)
            fields << lines[j].trimmed();
    }
    return fields;
}

// A router holding 1, 2, 3 and 7, with 4 unknown; a table that keeps 1 as it
// is, changes 2's WAN and 3's protocol and destination, adds 9, rewrites the
// unknown 4, drops 3's neighbour 7 and asks to delete 8, which the router
// never held.
void MixedTable(RouterConfig& config)
{
    const PolicyRecord p1 = PolicyBuilder(1).Destination("10.0.0.0", "255.0.0.0").Record();
    const PolicyRecord p2 = PolicyBuilder(2).Protocol(8).Wan(2).Record();
    const PolicyRecord p3 =
        PolicyBuilder(3).Protocol(0).Ports(80, 81).Destination("172.16.0.0", "255.240.0.0").Record();
    const PolicyRecord p7 = PolicyBuilder(7).Protocol(9).Record();
    for (const PolicyRecord& held : {p1, p2, p3, p7})
        config.routerCopy.SetHeld(held);
    config.routerCopy.SetUnknown(4);
    config.routerCopy.SetListKnown(true);

    config.AppendPolicy(std::make_unique<PolicyRecord>(p1));
    config.AppendPolicy(PolicyBuilder(2).Protocol(8).Wan(3).Build());
    config.AppendPolicy(PolicyBuilder(3).Protocol(1).Ports(80, 81).Destination("172.17.0.0", "255.255.0.0").Build());
    config.AppendPolicy(PolicyBuilder(4).Wan(4).Build());
    config.AppendPolicy(PolicyBuilder(9).Protocol(7).Ports(1000, 2000).Wan(2).Build());
    config.lastIndex = 9;
    config.AddDeleted(8);
    config.AddDeleted(7);
}

} // namespace

class TestPlanReview : public QObject
{
    Q_OBJECT

private slots:
    void listsExactlyWhatThePlanTypes();
    void showsOldAndNewOfEveryChangedField();
    void estimate_data();
    void estimate();
    void durationText_data();
    void durationText();
};

void TestPlanReview::listsExactlyWhatThePlanTypes()
{
    RouterConfig config;
    MixedTable(config);
    const ApplyPlan plan = ApplyPlan::Build(config);
    const std::string review = PlanReview::Text(plan, config.routerCopy, KeyText, 0);

    const QStringList expected = {
        "network policy -d 7",
        "network policy -v 2 8 0.0.0.0 0.0.0.0 0 0 3 0.0.0.0 0.0.0.0",
        "network policy -v 3 1 0.0.0.0 0.0.0.0 80 81 1 172.17.0.0 255.255.0.0",
        "network policy -v 4 0 0.0.0.0 0.0.0.0 0 0 4 0.0.0.0 0.0.0.0",
        "network policy -v 9 7 0.0.0.0 0.0.0.0 1000 2000 2 0.0.0.0 0.0.0.0",
        "network policy -commit",
    };
    QCOMPARE(PlanCommands(plan), expected);
    QCOMPARE(CommandLines(review), expected);
    // Deletes, writes and commit each under their own heading, in that order.
    const QStringList lines = Lines(review);
    QVERIFY(lines.indexOf("Review_Deletes") < lines.indexOf(expected[0]));
    QVERIFY(lines.indexOf("Review_Writes") > lines.indexOf(expected[0]));
    QVERIFY(lines.indexOf("Review_Writes") < lines.indexOf(expected[1]));
    QVERIFY(lines.indexOf("Review_Commit") > lines.indexOf(expected[4]));
    QVERIFY(lines.indexOf("Review_Commit") < lines.indexOf(expected[5]));
    QVERIFY(lines.contains("counts 1 4 1 6"));
    QVERIFY(!lines.contains("Review_None"));
}

void TestPlanReview::showsOldAndNewOfEveryChangedField()
{
    RouterConfig config;
    MixedTable(config);
    const std::string review = PlanReview::Text(ApplyPlan::Build(config), config.routerCopy, KeyText, 0);

    QCOMPARE(FieldLinesOf(review, 2), QStringList{"WAN_Port: 2 -> 3"});
    QCOMPARE(FieldLinesOf(review, 3),
             (QStringList{"Policy_Proto: TCP -> UDP", "Dst_IP: 172.16.0.0 -> 172.17.0.0",
                          "Dst_Mask: 255.240.0.0 -> 255.255.0.0"}));
    const QStringList added = FieldLinesOf(review, 9);
    QCOMPARE(added.size(), 8);
    QCOMPARE(added.first(), QStringLiteral("Policy_Proto: Review_ValueNew -> TCP/UDP"));
    QVERIFY(added.contains("Port_End: Review_ValueNew -> 2000"));
    const QStringList unknown = FieldLinesOf(review, 4);
    QCOMPARE(unknown.size(), 8);
    QVERIFY(unknown.contains("WAN_Port: Review_ValueUnknown -> 4"));

    // Nothing to send: both lists say so, the commit stays.
    RouterConfig same;
    same.routerCopy.SetHeld(PolicyBuilder(1).Record());
    same.AppendPolicy(PolicyBuilder(1).Build());
    const std::string nothing = PlanReview::Text(ApplyPlan::Build(same), same.routerCopy, KeyText, 0);
    QCOMPARE(Lines(nothing).count("Review_None"), 2);
    QCOMPARE(CommandLines(nothing), QStringList{"network policy -commit"});
}

// The commands of an apply around its plan: the used list first, a re-read of
// each unknown copy, and, only when something is sent, a read of each written
// index and the used list again. Round trips: per character the line length
// plus 3, typed ahead 2, at 1 ms each, plus the fixed pauses.
void TestPlanReview::estimate_data()
{
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<bool>("unknownCopy");
    QTest::addColumn<bool>("readBack");
    QTest::addColumn<int>("commands");
    QTest::addColumn<qint64>("perCharacterMs");
    QTest::addColumn<qint64>("typeAheadMs");

    // Per character: "network policy -used" 20 + 3, "-commit" 22 + 3,
    // "-s 5" 19 + 3, the write of 5 62 + 3. Fixed pauses: 2000 ms.
    QTest::newRow("nothing to send: no read-back")
        << false << false << true << 2 << qint64(23 + 25 + 2000) << qint64(4 + 2000);
    QTest::newRow("a new policy: written, then read back with the used list")
        << true << false << true << 5 << qint64(23 + 65 + 25 + 22 + 23 + 2000) << qint64(10 + 2000);
    QTest::newRow("read-back turned off")
        << true << false << false << 3 << qint64(23 + 65 + 25 + 2000) << qint64(6 + 2000);
    QTest::newRow("an unknown copy: read first, then written and read back")
        << true << true << true << 6 << qint64(23 + 22 + 65 + 25 + 22 + 23 + 2000) << qint64(12 + 2000);
}

void TestPlanReview::estimate()
{
    QFETCH(bool, inTable);
    QFETCH(bool, unknownCopy);
    QFETCH(bool, readBack);
    QFETCH(int, commands);
    QFETCH(qint64, perCharacterMs);
    QFETCH(qint64, typeAheadMs);

    RouterConfig config;
    config.routerCopy.SetListKnown(true);
    if (unknownCopy)
        config.routerCopy.SetUnknown(5);
    if (inTable)
        config.AppendPolicy(PolicyBuilder(5).Destination("10.0.0.0", "255.0.0.0").Build());
    const PlanReview::Estimate estimate = PlanReview::EstimateTime(ApplyPlan::Build(config), config.routerCopy, 2000,
                                                                   readBack);
    QCOMPARE(estimate.commands, int64_t(commands));
    QCOMPARE(estimate.perCharacterMs, perCharacterMs);
    QCOMPARE(estimate.typeAheadMs, typeAheadMs);
}

void TestPlanReview::durationText_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0:00";
    QTest::newRow("a part second rounds up") << qint64(1) << "0:01";
    QTest::newRow("a minute") << qint64(60000) << "1:00";
    QTest::newRow("just below an hour") << qint64(3599000) << "59:59";
    QTest::newRow("hours") << qint64(3723000) << "1:02:03";
    QTest::newRow("negative shows as nothing") << qint64(-5000) << "0:00";
    QTest::newRow("largest rounds up without overflow") << std::numeric_limits<qint64>::max() << "2562047788015:12:56";
}

void TestPlanReview::durationText()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(PlanReview::DurationText(milliseconds)), text);
}

QTEST_GUILESS_MAIN(TestPlanReview)
#include "tst_planreview.moc"
