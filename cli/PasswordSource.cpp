#include "cli/PasswordSource.h"

#include <QFile>
#include <QFileDevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

PasswordSource::Result PasswordSource::Obtain(const QString& passwordFile, const QString& prompt)
{
    if (!passwordFile.isEmpty())
        return FromFile(passwordFile);
    if (qEnvironmentVariableIsSet("BRISEL_PASSWORD"))
        return {Found, qEnvironmentVariable("BRISEL_PASSWORD"), {}, {}};
    return FromTerminal(prompt);
}

PasswordSource::Result PasswordSource::FromFile(const QString& path)
{
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = Unreadable;
        result.error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return result;
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    result.status = Found;
    result.password = QString::fromLocal8Bit(line);
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        result.warning = QStringLiteral("warning: the password file %1 can be read by other users; "
                                        "chmod 600 it").arg(path);
    return result;
}

#ifdef Q_OS_UNIX

namespace {

// Reads one line from `fd` with the terminal's echo off, and puts the
// terminal back as it was whatever happens.
PasswordSource::Result ReadWithoutEcho(int fd, const QString& prompt)
{
    PasswordSource::Result result;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0)
        return result;
    const QByteArray promptBytes = prompt.toLocal8Bit();
    (void)!write(fd, promptBytes.constData(), size_t(promptBytes.size()));
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(fd, TCSAFLUSH, &silent);
    QByteArray line;
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(fd, &byte, 1)) == 1 && byte != '\n')
        line += byte;
    const bool interrupted = got < 0 && errno == EINTR;
    tcsetattr(fd, TCSAFLUSH, &saved);
    (void)!write(fd, "\n", 1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (interrupted) {
        result.status = PasswordSource::Interrupted;
        result.error = QStringLiteral("cancelled");
        return result;
    }
    result.status = PasswordSource::Found;
    result.password = QString::fromLocal8Bit(line);
    line.fill('\0');
    return result;
}

} // namespace

PasswordSource::Result PasswordSource::FromTerminal(const QString& prompt)
{
    Result result;
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        result = ReadWithoutEcho(fd, prompt);
        close(fd);
    }
    if (result.status == NoSource)
        result.error = QStringLiteral("no password: set BRISEL_PASSWORD, use --password-file, or run on a terminal");
    return result;
}

#else

PasswordSource::Result PasswordSource::FromTerminal(const QString&)
{
    Result result;
    result.error = QStringLiteral("no password: set BRISEL_PASSWORD or use --password-file");
    return result;
}

#endif
