#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class RouterConfig;
struct PolicyRecord;

// Policies as one line of text each, so that a failing comparison shows the
// whole policy: "index,protocol,src,srcMask,portStart,portEnd,wan,dst,dstMask".
namespace PolicyText {

QString Describe(const PolicyRecord& record);
// Every policy of the table, in table order.
QStringList Describe(const RouterConfig& config);
QStringList Describe(const std::vector<PolicyRecord>& records);
// A record a load created but could not read: only its index is known.
QString Unread(int32_t index);

} // namespace PolicyText
