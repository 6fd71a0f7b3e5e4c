#include "SimulatorProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

// True while the process exists and has not ended. A detached process that
// ended may stay a zombie when nothing reaps it (a container's first process
// often doesn't); it uses no CPU any more.
bool IsRunning(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 || end + 2 >= text.size() || text[end + 2] != 'Z';
}

} // namespace

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
{
    const QString outputPath = outputDir.filePath(QStringLiteral("sim.out"));
    QProcess process;
    process.setProgram(qEnvironmentVariable("BRISEL_ROUTERSIM", QStringLiteral(BRISEL_ROUTERSIM_PATH)));
    process.setArguments(arguments);
    process.setStandardOutputFile(outputPath);
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached(&pid))
        return;
    // Set-up only, never timed: look at the output file until the port shows.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        QFile output(outputPath);
        if (output.open(QIODevice::ReadOnly)) {
            const QByteArray text = output.readAll();
            const qsizetype at = text.indexOf("LISTENING ");
            const qsizetype end = text.indexOf('\n', at);
            if (at >= 0 && end > at) {
                port = static_cast<quint16>(text.mid(at + 10, end - at - 10).toUInt());
                return;
            }
        }
        QThread::msleep(5);
    }
}

SimulatorProcess::~SimulatorProcess()
{
    Stop();
}

void SimulatorProcess::Stop()
{
    if (pid <= 0)
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The detached simulator is not our child; wait until it is gone so that
    // the next measurement does not share the CPU with it.
    QElapsedTimer waited;
    waited.start();
    while (IsRunning(pid) && waited.elapsed() < 3000)
        QThread::msleep(2);
    pid = 0;
}
