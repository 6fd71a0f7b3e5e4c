#pragma once

#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "tests/support/PendingPlan.h"
#include "tests/support/PolicyBuilder.h"

#include <QFile>
#include <QTest>
#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Small builders shared by the model tests.
namespace ModelFixtures {

// The short form most model tests need: a policy to a destination network.
inline std::unique_ptr<PolicyRecord> MakePolicy(int32_t index, int32_t protocol = 0, const char* dst = "10.0.0.0",
                                                const char* dstMask = "255.0.0.0", uint16_t wan = 1)
{
    return PolicyBuilder(index).Protocol(protocol).Destination(dst, dstMask).Wan(wan).Build();
}

// Appends one policy per index, in the given order, and sets lastIndex to the
// last one (as the load job leaves the table).
inline void FillTable(RouterConfig& config, std::initializer_list<int32_t> indices)
{
    for (int32_t index : indices)
        config.AppendPolicy(MakePolicy(index));
    config.lastIndex = config.usedIndices.empty() ? 0 : config.usedIndices.back();
}

// The router holds every policy of the table as it is, as after a load or an
// apply: nothing of it is pending.
inline void HoldTable(RouterConfig& config)
{
    for (const auto& policy : config.policies)
        config.routerCopy.SetHeld(*policy);
}

inline std::vector<int32_t> Indices(std::initializer_list<int32_t> list)
{
    return std::vector<int32_t>(list);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ModelFixtures

// Lets QCOMPARE print index lists when they differ.
namespace QTest {
template <>
inline char* toString(const std::vector<int32_t>& list)
{
    QByteArray text = "{";
    for (size_t i = 0; i < list.size(); ++i)
        text += (i ? "," : "") + QByteArray::number(list[i]);
    return qstrdup(text + "}");
}
} // namespace QTest
