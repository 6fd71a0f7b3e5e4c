#pragma once

#include "model/JobProgress.h"
#include "model/PolicyRecord.h"
#include "tests/support/PolicyBuilder.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Records what a job does to its progress display, so tests can check the
// bar's whole course rather than only where it ended.
class RecordingProgress : public JobProgress
{
public:
    void SetVisible(bool visible) override { this->visible = visible; }
    void SetRange32(int32_t lower, int32_t upper) override { ranges.push_back({lower, upper}); }
    void SetRange16(uint16_t lower, uint16_t upper) override { ranges.push_back({lower, upper}); }
    void SetPosition(int32_t position) override { positions.push_back(position); }
    void SetStatusText(const std::string& text) override { statuses << QString::fromStdString(text); }

    struct Range
    {
        int32_t lower;
        int32_t upper;
    };
    bool visible = false;
    std::vector<Range> ranges;
    std::vector<int32_t> positions;
    QStringList statuses;
};

// Every field in one call, in the order of the router's write command.
inline std::unique_ptr<PolicyRecord> MakePolicy(int32_t index, int32_t protocol, const char* src, const char* srcMask,
                                                uint16_t portStart, uint16_t portEnd, uint16_t wan,
                                                const char* dst, const char* dstMask, int32_t changed)
{
    return PolicyBuilder(index)
        .Protocol(protocol)
        .Source(src, srcMask)
        .Ports(portStart, portEnd)
        .Wan(wan)
        .Destination(dst, dstMask)
        .Changed(changed)
        .Build();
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
