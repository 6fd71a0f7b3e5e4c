#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The router simulator for a benchmark, started detached with its output in a
// file. The benchmark then holds no pipe and no process notifier, so each of
// its waits polls only what the program itself would: the connection and the
// event dispatcher's own descriptors.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QStringList& arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // 0 when the simulator did not start listening within five seconds.
    quint16 port = 0;

private:
    void Stop();

    QTemporaryDir outputDir;
    qint64 pid = 0;
};
