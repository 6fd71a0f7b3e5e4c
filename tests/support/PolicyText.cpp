/*
 * Turns policies into comma-separated lines so table comparisons in tests show every field on
 * failure. The record overload does the formatting. The table and vector overloads apply it in
 * order, and Unread formats a default record that carries only an index.
 */
#include "tests/support/PolicyText.h"

#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "model/TextConvert.h"

namespace PolicyText {

QString Describe(const PolicyRecord& r)
{
    const auto dotted = [](uint32_t addr) { return QString::fromStdString(TextConvert::AddrToDotted(addr)); };
    // The nine fields follow the order of the router's -v command: index, protocol, source pair,
    // ports, WAN, destination pair.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(r.index)
        .arg(r.protocol)
        .arg(dotted(r.srcAddr), dotted(r.srcMask))
        .arg(r.portStart)
        .arg(r.portEnd)
        .arg(r.wan)
        .arg(dotted(r.dstAddr), dotted(r.dstMask));
}

QStringList Describe(const RouterConfig& config)
{
    QStringList rows;
    for (const auto& record : config.policies)
        rows << Describe(*record);
    return rows;
}

QStringList Describe(const std::vector<PolicyRecord>& records)
{
    QStringList rows;
    for (const PolicyRecord& record : records)
        rows << Describe(record);
    return rows;
}

QString Unread(int32_t index)
{
    PolicyRecord record;
    record.index = index;
    return Describe(record);
}

} // namespace PolicyText
