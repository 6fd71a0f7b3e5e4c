#include "jobs/RouterLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {

constexpr quint16 kTelnetPort = 23;

QString FileNameOf(const QString& address, quint16 port)
{
    QString name = address.toLower();
    for (QChar& c : name) {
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

RouterLock::Status RouterLock::TryLock()
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return CannotCreate;
    lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process is gone is stale, however long a run takes.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return Locked;
    const QLockFile::LockError error = lock->error();
    lock.reset();
    return error == QLockFile::LockFailedError ? HeldElsewhere : CannotCreate;
}

void RouterLock::Unlock()
{
    lock.reset();
}
