#pragma once

#include "jobs/JobContract.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyBuilder.h"
#include "tests/support/RecordingProgress.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

#include <cstdint>
#include <memory>
#include <vector>

// Every field in one call, in the order of the router's write command.
inline std::unique_ptr<PolicyRecord> MakePolicy(int32_t index, int32_t protocol, const char* src, const char* srcMask,
                                                uint16_t portStart, uint16_t portEnd, uint16_t wan, const char* dst,
                                                const char* dstMask)
{
    return PolicyBuilder(index)
        .Protocol(protocol)
        .Source(src, srcMask)
        .Ports(portStart, portEnd)
        .Wan(wan)
        .Destination(dst, dstMask)
        .Build();
}

// A router job for `address` on port 23 with the test login.
inline JobRequest RouterRequest(JobKind kind, const QString& address)
{
    JobRequest request;
    request.kind = kind;
    request.address = address;
    request.user = QStringLiteral("korvex");
    request.password = QStringLiteral("r5500");
    return request;
}

// The router's copy as a load of a router holding `held` leaves it, for a
// table a test fills by hand.
inline void KnowRouterHolds(RouterConfig& config, const std::vector<PolicyRecord>& held)
{
    config.routerCopy.Clear();
    for (const PolicyRecord& record : held)
        config.routerCopy.SetHeld(record);
    config.routerCopy.SetListKnown(true);
}

// Points the jobs (BRISEL_TELNET_PORT) at a loopback port where nothing listens.
inline void UseClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 free = server.serverPort();
    server.close();
    qputenv("BRISEL_TELNET_PORT", QByteArray::number(free));
}

// The simulator's committed table, one "index,protocol,..." line each.
inline QList<QByteArray> TableLines(const QByteArray& table)
{
    QList<QByteArray> lines = table.split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    lines.removeAll(QByteArray());
    return lines;
}
