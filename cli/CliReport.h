#pragma once

#include "model/ApplyPlan.h"
#include "model/ApplyReport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class RouterConfig;
struct PolicyRecord;

// What brisel-cli prints about a router, its table and an apply plan, as
// text lines for people and as JSON values for scripts. The README lists
// every JSON field.
class CliReport
{
public:
    // A policy: index, protocol and protocolName, sourceAddress, sourceMask,
    // portStart, portEnd, wan, destinationAddress, destinationMask.
    static QJsonObject Policy(const PolicyRecord& record);
    // The router's identity: model, firmware, macAddress, lanAddress, lanMask.
    static QJsonObject Identity(const RouterConfig& config);
    static QJsonArray Policies(const RouterConfig& config);
    // The deletes and writes of a plan (and its commit when `withCommit`):
    // action, index, command, and the policy of a write.
    static QJsonArray Steps(const ApplyPlan& plan, bool withCommit);

    static QStringList IdentityText(const RouterConfig& config, const QString& router);
    // One line per policy under a header line.
    static QStringList TableText(const RouterConfig& config);
    // The commands of the plan's deletes and writes, in order, exactly as
    // typed, and the commit when `withCommit`.
    static QStringList StepLines(const ApplyPlan& plan, bool withCommit);

    // The table's policies the plan cannot send (fields the router cannot
    // take), as JSON policies and as text lines.
    static QJsonArray NotSendable(const RouterConfig& config, const ApplyPlan& plan);
    static QStringList NotSendableLines(const RouterConfig& config, const ApplyPlan& plan);

    // The changes an apply left undone: index, why, sent and router (each a
    // policy, or null for a deletion and for nothing held), and canAccept.
    static QJsonArray Undone(const ApplyReport& report);
    // One line per change: "index  why  sent: ...  router: ...".
    static QStringList UndoneLines(const ApplyReport& report);
    // The indices the router added or removed beyond the apply; empty when none.
    static QJsonObject Unasked(const ApplyReport& report);
    static QStringList UnaskedLines(const ApplyReport& report);

    // How many deletes and writes the plan holds.
    static size_t Changes(const ApplyPlan& plan);

    // The JSON report of an apply whose plan holds nothing to send: the same
    // fields an apply reports (result "unchanged", deleted and written 0,
    // unchanged, notSendable, unconfirmed, undone).
    static QJsonObject NothingToSend(const RouterConfig& config, const ApplyPlan& plan);

    // The warning about the lines of an input file that were skipped, with
    // the first ten named ("line 4" or "line 4 (no length)") and "..." when
    // there are more: "cnc.txt: lines skipped: 12; line 4 (no length), ...".
    static QString SkippedLines(const QString& path, size_t count, const QStringList& named);
    static constexpr size_t kNamedSkips = 10;
};
