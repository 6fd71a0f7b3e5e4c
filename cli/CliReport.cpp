/*
 * Turns a RouterConfig, an ApplyPlan and an ApplyReport into what brisel-cli prints: JSON objects
 * and arrays for scripts, and text lines for people, mostly in pairs such as Steps and StepLines
 * that choose the same items. Policy is the shared building block: every policy in the JSON output
 * goes through it, whether it comes from the table, a plan step, a not-sendable entry or an undone
 * row, so the field names match everywhere. Steps and StepLines both filter steps through Listed,
 * and addresses are shown dotted through TextConvert.
 */
#include "cli/CliReport.h"

#include "model/PolicyRecord.h"
#include "model/RouterCommands.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"

namespace {

QString Dotted(uint32_t address)
{
    return QString::fromStdString(TextConvert::AddrToDotted(address));
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The empty string is returned only for a kind outside the three cases, so every path returns a
// value.
QString ActionName(ApplyPlan::Kind kind)
{
    switch (kind) {
    case ApplyPlan::Delete: return QStringLiteral("delete");
    case ApplyPlan::Write: return QStringLiteral("write");
    case ApplyPlan::Commit: return QStringLiteral("commit");
    }
    return QString();
}

// Deletes and writes are always listed, and the commit only when withCommit is set; any other step
// kind is dropped in both the JSON and the text form.
bool Listed(const ApplyPlan::Step& step, bool withCommit)
{
    return step.kind == ApplyPlan::Delete || step.kind == ApplyPlan::Write
        || (withCommit && step.kind == ApplyPlan::Commit);
}

} // namespace

QJsonObject CliReport::Policy(const PolicyRecord& record)
{
    return QJsonObject{
        {"index", record.index},
        {"protocol", record.protocol},
        {"protocolName", QString::fromLatin1(PolicyRecord::ProtocolName(record.protocol))},
        {"sourceAddress", Dotted(record.srcAddr)},
        {"sourceMask", Dotted(record.srcMask)},
        {"portStart", record.portStart},
        {"portEnd", record.portEnd},
        {"wan", record.wan},
        {"destinationAddress", Dotted(record.dstAddr)},
        {"destinationMask", Dotted(record.dstMask)},
    };
}

QJsonObject CliReport::Identity(const RouterConfig& config)
{
    const RouterInfo& info = config.routerInfo;
    return QJsonObject{
        {"model", Text(info.model)},           {"firmware", Text(info.firmwareVersion)},
        {"macAddress", Text(info.macAddress)}, {"lanAddress", Text(info.ipAddress)},
        {"lanMask", Text(info.subnetAddress)},
    };
}

QJsonArray CliReport::Policies(const RouterConfig& config)
{
    QJsonArray policies;
    for (const auto& record : config.policies)
        policies.append(Policy(*record));
    return policies;
}

QJsonArray CliReport::Steps(const ApplyPlan& plan, bool withCommit)
{
    QJsonArray steps;
    for (const ApplyPlan::Step& step : plan.steps) {
        if (!Listed(step, withCommit))
            continue;
        QJsonObject object{{"action", ActionName(step.kind)}, {"command", Text(step.command)}};
        // A commit step gets no index in its JSON object, and only a write gets the policy it
        // sends.
        if (step.kind != ApplyPlan::Commit)
            object.insert("index", step.index);
        if (step.kind == ApplyPlan::Write)
            object.insert("policy", Policy(step.policy));
        steps.append(object);
    }
    return steps;
}

QStringList CliReport::IdentityText(const RouterConfig& config, const QString& router)
{
    const RouterInfo& info = config.routerInfo;
    return {
        QStringLiteral("Router:      %1").arg(router),
        QStringLiteral("Model:       %1").arg(Text(info.model)),
        QStringLiteral("Firmware:    %1").arg(Text(info.firmwareVersion)),
        QStringLiteral("MAC address: %1").arg(Text(info.macAddress)),
        QStringLiteral("LAN:         %1 / %2").arg(Text(info.ipAddress), Text(info.subnetAddress)),
        QStringLiteral("Policies:    %1").arg(config.policies.size()),
    };
}

QStringList CliReport::TableText(const RouterConfig& config)
{
    // Negative widths left-align each column, and they match the widths the rows below use, so the
    // header lines up with them; Destination is last and is not padded.
    QStringList lines{QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg("Index", -10)
                          .arg("Protocol", -8)
                          .arg("Source", -32)
                          .arg("Ports", -11)
                          .arg("WAN", -3)
                          .arg("Destination")};
    for (const auto& record : config.policies) {
        // A policy that the router copy marks as unreadable gets one line with the reason in place
        // of its fields, so the fields of that record are never printed.
        if (const std::string* unreadable = config.routerCopy.UnreadablePart(record->index)) {
            lines << QStringLiteral("%1 cannot be read: %2").arg(record->index, -10).arg(Text(*unreadable));
            continue;
        }
        const QString source = Dotted(record->srcAddr) + '/' + Dotted(record->srcMask);
        const QString destination = Dotted(record->dstAddr) + '/' + Dotted(record->dstMask);
        // For example, ports 80 to 443 show as "80-443", and a single port 53 shows as "53-53".
        const QString ports = QStringLiteral("%1-%2").arg(record->portStart).arg(record->portEnd);
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(record->index, -10)
                     .arg(QString::fromLatin1(PolicyRecord::ProtocolName(record->protocol)), -8)
                     .arg(source, -32)
                     .arg(ports, -11)
                     .arg(record->wan, -3)
                     .arg(destination);
    }
    return lines;
}

QStringList CliReport::StepLines(const ApplyPlan& plan, bool withCommit)
{
    QStringList lines;
    for (const ApplyPlan::Step& step : plan.steps) {
        if (Listed(step, withCommit))
            lines << Text(step.command);
    }
    return lines;
}

QJsonArray CliReport::NotSendable(const RouterConfig& config, const ApplyPlan& plan)
{
    QJsonArray policies;
    // notSendable holds positions in config.policies, because at() takes a position and not a
    // policy index, so the plan must be built from this same config.
    for (const size_t position : plan.notSendable)
        policies.append(Policy(*config.policies.at(position)));
    return policies;
}

QStringList CliReport::NotSendableLines(const RouterConfig& config, const ApplyPlan& plan)
{
    QStringList lines;
    // The text form shows the command that would write the policy, built by RouterCommands, rather
    // than the policy's fields.
    for (const size_t position : plan.notSendable)
        lines << Text(RouterCommands::WritePolicy(*config.policies.at(position)));
    return lines;
}

size_t CliReport::Changes(const ApplyPlan& plan)
{
    // The commit is not counted, so a plan that holds only a commit gives 0.
    return plan.Count(ApplyPlan::Delete) + plan.Count(ApplyPlan::Write);
}

QJsonObject CliReport::NothingToSend(const RouterConfig& config, const ApplyPlan& plan)
{
    // Zero counts and empty arrays keep the keys of a real apply's report, so a script reads the
    // same shape whether or not anything was sent.
    return {{"result", "unchanged"},
            {"deleted", 0},
            {"written", 0},
            {"unchanged", qint64(plan.unchanged)},
            {"notSendable", NotSendable(config, plan)},
            {"unconfirmed", QJsonArray()},
            {"undone", QJsonArray()}};
}

QString CliReport::SkippedLines(const QString& path, size_t count, const QStringList& named)
{
    // Up to kNamedSkips names are kept. With a count of 12 and 12 names, ten are shown and "..."
    // is added because 12 > 10; with a count of 3 and 3 names, nothing is added. The count is
    // compared, not the length of named, so fewer names than skips also gets "...".
    QStringList shown = named.mid(0, qsizetype(kNamedSkips));
    if (count > size_t(shown.size()))
        shown << QStringLiteral("...");
    return QStringLiteral("%1: lines skipped: %2; %3").arg(path).arg(count).arg(shown.join(QStringLiteral(", ")));
}

QJsonArray CliReport::Undone(const ApplyReport& report)
{
    QJsonArray rows;
    for (const ApplyReport::Row& row : report.rows) {
        QJsonObject entry{{"index", qint64(row.index)},
                          {"why", QString::fromLatin1(ApplyReport::WhyText(row.why))},
                          {"sent", row.sent ? QJsonValue(Policy(*row.sent)) : QJsonValue()},
                          {"canAccept", row.canAccept}};
        // When the router's state is known, "router" is a policy or null; when it is not known, it
        // is the string "unknown", so the two cases stay apart in JSON.
        if (row.routerKnown)
            entry.insert("router", row.routerShows ? QJsonValue(Policy(*row.routerShows)) : QJsonValue());
        else
            entry.insert("router", QStringLiteral("unknown"));
        rows.append(entry);
    }
    return rows;
}

namespace {

QStringList IndexTexts(const std::vector<int32_t>& indices)
{
    QStringList texts;
    for (const int32_t index : indices)
        texts << QString::number(index);
    return texts;
}

// Each index is widened to qint64 before it is added to the JSON array.
QJsonArray IndexArray(const std::vector<int32_t>& indices)
{
    QJsonArray array;
    for (const int32_t index : indices)
        array.append(qint64(index));
    return array;
}

} // namespace

QJsonObject CliReport::Unasked(const ApplyReport& report)
{
    return {{"appeared", IndexArray(report.appeared)}, {"vanished", IndexArray(report.vanished)}};
}

QStringList CliReport::UnaskedLines(const ApplyReport& report)
{
    QStringList lines;
    // Each line is added only when its list has entries, so a report with nothing unasked gives no
    // lines.
    if (!report.appeared.empty())
        lines << QStringLiteral("Added on the router without being asked for: %1")
                     .arg(IndexTexts(report.appeared).join(", "));
    if (!report.vanished.empty())
        lines << QStringLiteral("Gone from the router without being asked for: %1")
                     .arg(IndexTexts(report.vanished).join(", "));
    return lines;
}

QStringList CliReport::UndoneLines(const ApplyReport& report)
{
    QStringList lines;
    for (const ApplyReport::Row& row : report.rows) {
        // The fields are separated by two spaces, and the sent and router texts come from
        // ApplyReport's own text forms rather than from Policy.
        lines << QStringLiteral("%1  %2  sent: %3  router: %4")
                     .arg(row.index)
                     .arg(QString::fromLatin1(ApplyReport::WhyText(row.why)),
                          QString::fromStdString(ApplyReport::SentText(row)),
                          QString::fromStdString(ApplyReport::RouterText(row)));
    }
    return lines;
}
