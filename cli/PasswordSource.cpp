#include "cli/PasswordSource.h"

#include "cli/InterruptNotifier.h"

#include <QFile>
#include <QFileDevice>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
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

QString PasswordSource::NoLineText(const QString& path)
{
    return QStringLiteral("the password file %1 has no line end in its first %2 bytes; it is no password file")
        .arg(path)
        .arg(kMaxFileBytes);
}

#ifdef Q_OS_UNIX

namespace {

// Waits until `fd` has data or a signal came (the interrupt notifier's pipe
// turns readable, and stays so until the event loop drains it, so a signal
// that came just before the wait is seen too). False for a signal.
bool WaitForData(int fd)
{
    pollfd watched[2] = {{fd, POLLIN, 0}, {InterruptNotifier::WakeDescriptor(), POLLIN, 0}};
    for (;;) {
        if (InterruptNotifier::Interrupted())
            return false;
        const int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return true; // the read that follows reports the error
        if (InterruptNotifier::Interrupted() || (ready > 0 && watched[1].revents != 0))
            return false;
        if (ready > 0 && watched[0].revents != 0)
            return true;
    }
}

} // namespace

// Plain system calls rather than QFile: QFile repeats a read that a signal
// interrupts, so a password file that never delivers its line (a pipe
// nobody writes to) would hold off Ctrl+C and SIGTERM. The signal handlers
// of the run do not restart calls, and each read waits for the data or the
// signal, whichever comes first.
PasswordSource::Result PasswordSource::FromFile(const QString& path)
{
    Result result;
    const auto interrupted = [&result] {
        result.status = Interrupted;
        result.error = QStringLiteral("cancelled");
        return result;
    };
    if (InterruptNotifier::Interrupted())
        return interrupted();
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EINTR)
            return interrupted();
        result.status = Unreadable;
        result.error = QStringLiteral("cannot read the password file %1: %2").arg(path, qt_error_string(errno));
        return result;
    }
    struct stat info
    {
    };
    const bool othersMayRead = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & (S_IRGRP | S_IROTH));
    // One line is read, never more than the limit: /dev/zero ends as fast as
    // a short file.
    QByteArray line;
    char buffer[512];
    bool ended = false;
    while (!ended && line.size() <= qsizetype(kMaxFileBytes)) {
        if (!WaitForData(fd)) {
            close(fd);
            line.fill('\0');
            return interrupted();
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            const int error = errno;
            close(fd);
            line.fill('\0');
            if (error == EINTR)
                return interrupted();
            result.status = Unreadable;
            result.error = QStringLiteral("cannot read the password file %1: %2").arg(path, qt_error_string(error));
            return result;
        }
        if (got == 0)
            break;
        const qsizetype end = QByteArrayView(buffer, got).indexOf('\n');
        line.append(buffer, end < 0 ? got : end);
        ended = end >= 0;
    }
    close(fd);
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    if (!ended && line.size() > qsizetype(kMaxFileBytes)) {
        line.fill('\0');
        result.status = Unreadable;
        result.error = NoLineText(path);
        return result;
    }
    while (line.endsWith('\r'))
        line.chop(1);
    result.status = Found;
    result.password = QString::fromLocal8Bit(line);
    line.fill('\0');
    if (othersMayRead)
        result.warning = QStringLiteral("warning: the password file %1 can be read by other users; "
                                        "chmod 600 it")
                             .arg(path);
    return result;
}

#else

PasswordSource::Result PasswordSource::FromFile(const QString& path)
{
    Result result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = Unreadable;
        result.error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return result;
    }
    QByteArray line = file.readLine(qint64(kMaxFileBytes) + 2);
    if (!line.endsWith('\n') && line.size() > qsizetype(kMaxFileBytes)) {
        result.status = Unreadable;
        result.error = NoLineText(path);
        return result;
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    result.status = Found;
    result.password = QString::fromLocal8Bit(line);
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        result.warning = QStringLiteral("warning: the password file %1 can be read by other users; "
                                        "chmod 600 it")
                             .arg(path);
    return result;
}

#endif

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
