#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One run at a time per router: a lock file per router address (and port,
// when it is not 23) in the data folder, "locks/<address>.lock". The address
// is the one the connection reaches (ReachedAddress), so every spelling of
// one router ("127.1", "localhost", "2130706433") shares one lock. The window
// and brisel-cli take the same lock before they apply. A lock whose process
// has ended counts as free.
class RouterLock
{
public:
    enum Status { Locked, HeldElsewhere, CannotCreate };

    // `dataFolder`: the program's data folder (QStandardPaths::AppDataLocation).
    RouterLock(const QString& dataFolder, const QString& address, quint16 port);
    ~RouterLock();
    RouterLock(const RouterLock&) = delete;
    RouterLock& operator=(const RouterLock&) = delete;

    // Takes the lock without waiting.
    Status TryLock();
    void Unlock();
    QString FilePath() const { return path; }

    // The lock file of a router: letters, digits, dots and dashes of the
    // address are kept (lower case), anything else becomes "_".
    static QString FilePathFor(const QString& dataFolder, const QString& address, quint16 port);

    // The address `host` reaches, in its one written form ("127.0.0.1",
    // "::1"): an address in any form the resolver takes, or a name looked up
    // in the event loop for at most `timeoutMs`; an IPv4 address is preferred
    // to an IPv6 one. Empty when it cannot be resolved.
    static QString ReachedAddress(const QString& host, int timeoutMs);

private:
    QString path;
    std::unique_ptr<QLockFile> lock;
};
