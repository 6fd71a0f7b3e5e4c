/*
 * Turns a router's address into its lock-file path, resolves a host spelling to one written
 * address, and holds a QLockFile without waiting. Callers resolve with ReachedAddress first and
 * build the RouterLock from its result, so different spellings of one router share one file. The
 * lock lives in the member unique_ptr; resetting it releases the file.
 */
#include "jobs/RouterLock.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLockFile>
#include <QTimer>

#include <algorithm>

namespace {

constexpr quint16 kTelnetPort = 23;

QString FileNameOf(const QString& address, quint16 port)
{
    QString name = address.toLower();
    for (QChar& c : name) {
        // An IPv6 address "::1" becomes "__1.lock"; on port 2323 it becomes "__1_2323.lock".
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!kept)
            c = '_';
    }
    if (port != kTelnetPort)
        name += QStringLiteral("_%1").arg(port);
    return name + QStringLiteral(".lock");
}

} // namespace

RouterLock::RouterLock(const QString& dataFolder, const QString& address, quint16 port)
    : path(FilePathFor(dataFolder, address, port))
{
}

RouterLock::~RouterLock() = default;

QString RouterLock::FilePathFor(const QString& dataFolder, const QString& address, quint16 port)
{
    return QDir(dataFolder).filePath(QStringLiteral("locks/") + FileNameOf(address, port));
}

namespace {

QString OneForm(QHostAddress address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        address = QHostAddress(ipv4); // "::ffff:127.0.0.1" is 127.0.0.1
    // The scope id is dropped so an address with and without an interface suffix gives one lock.
    address.setScopeId(QString());
    return address.toString();
}

} // namespace

QString RouterLock::ReachedAddress(const QString& host, int timeoutMs)
{
    const QString trimmed = host.trimmed();
    // A literal address needs no lookup and returns at once.
    if (const QHostAddress address(trimmed); !address.isNull())
        return OneForm(address);
    // The resolver takes the short and numeric forms ("127.1", "2130706433")
    // as the socket's connection does, and looks names up.
    QHostInfo found;
    bool answered = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const int id = QHostInfo::lookupHost(trimmed, &loop, [&](const QHostInfo& info) {
        found = info;
        answered = true;
        loop.quit();
    });
    // The callback may already have set `answered`; the loop runs only while the answer is still
    // out.
    if (!answered) {
        // A negative timeout is treated as 0.
        timer.start(std::max(timeoutMs, 0));
        loop.exec();
    }
    if (!answered) {
        // No answer within the timeout: the lookup is abandoned and the empty result means
        // unresolved.
        QHostInfo::abortHostLookup(id);
        return QString();
    }
    const QList<QHostAddress> addresses = found.addresses();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return OneForm(address);
    }
    // No IPv4 address: the first address given is used; no address at all gives empty.
    return addresses.isEmpty() ? QString() : OneForm(addresses.front());
}

RouterLock::Status RouterLock::TryLock()
{
    // The locks folder is made first; when that fails no lock file can exist, so the result is
    // CannotCreate.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return CannotCreate;
    lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process is gone is stale, however long a run takes.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return Locked;
    const QLockFile::LockError error = lock->error();
    // The failed lock object is dropped so nothing is held. Only LockFailedError means another
    // live process holds it; any other error is reported as CannotCreate.
    lock.reset();
    return error == QLockFile::LockFailedError ? HeldElsewhere : CannotCreate;
}

void RouterLock::Unlock()
{
    lock.reset();
}
