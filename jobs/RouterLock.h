#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One run at a time per router: a lock file per router address (and port,
// when it is not 23) in the data folder, "locks/<address>.lock". The window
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

private:
    QString path;
    std::unique_ptr<QLockFile> lock;
};
