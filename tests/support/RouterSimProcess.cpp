/*
 * Runs the simulator as a child process. It reads the port the simulator chose from its first line
 * of standard output, and later reads the command log and committed table the simulator writes
 * into the temporary directory. The constructor records a message in `error` and returns at the
 * first failed step, leaving the port at 0 so isRunning reports false. stop returns at once when
 * the process is not running, so the destructor may follow an explicit stop.
 */
#include "tests/support/RouterSimProcess.h"

#include <QDeadlineTimer>
#include <QFile>

RouterSimProcess::RouterSimProcess(const QStringList& extraArguments, int startTimeoutMs)
{
    const QString program = qEnvironmentVariable("BRISEL_ROUTERSIM");
    if (program.isEmpty()) {
        error = QStringLiteral("BRISEL_ROUTERSIM is not set");
        return;
    }
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary directory: %1").arg(dir.errorString());
        return;
    }
    // Port 0 lets the simulator pick a free port and report it. The log and commit file sit in the
    // per-test directory, so each test starts with no old files.
    QStringList arguments{"--port", "0", "--log", logPath(), "--commit-file", filePath("committed.csv")};
    arguments += extraArguments;
    // Separate channels keep the LISTENING line on stdout apart from stderr, which is kept for the
    // error message.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(startTimeoutMs)) {
        error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return;
    }
    // A missing or malformed line stops the process while listenPort stays 0.
    if (!WaitForListening(startTimeoutMs))
        stop();
}

RouterSimProcess::~RouterSimProcess()
{
    stop();
}

bool RouterSimProcess::isRunning() const
{
    // A process that started but never reported a port does not count as running.
    return listenPort != 0 && process.state() == QProcess::Running;
}

void RouterSimProcess::exportPort() const
{
    qputenv("BRISEL_TELNET_PORT", QByteArray::number(listenPort));
}

QStringList RouterSimProcess::logLines() const
{
    QFile file(logPath());
    // Before anything is logged, the file may not exist and the list is empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // readLine keeps the newline, but the last line may have none.
        if (line.endsWith('\n'))
            line.chop(1);
        lines << QString::fromUtf8(line);
    }
    return lines;
}

QString RouterSimProcess::logPath() const
{
    return filePath("commands.log");
}

QByteArray RouterSimProcess::committedTable() const
{
    QFile file(filePath("committed.csv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RouterSimProcess::filePath(const QString& name) const
{
    return dir.filePath(name);
}

void RouterSimProcess::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Terminate first, then kill if the process has not ended within 3 s.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool RouterSimProcess::WaitForListening(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    // Standard output may arrive in pieces, so it reads until a whole line is there.
    while (!output.contains('\n')) {
        // remainingTime shrinks each pass, so the total wait stays within timeoutMs.
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
            error = QStringLiteral("no LISTENING line: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
            return false;
        }
        output += process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    bool ok = false;
    // mid(10) skips the ten characters of "LISTENING ": "LISTENING 40123" gives 40123.
    const uint port = line.startsWith("LISTENING ") ? line.mid(10).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        error = QStringLiteral("unexpected first line: %1").arg(QString::fromUtf8(line));
        return false;
    }
    listenPort = static_cast<quint16>(port);
    return true;
}
