#pragma once

#include "model/IndexedPolicyFile.h"
#include "model/PolicyRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The router's table as Brisel knew it before an Apply, one file per Apply,
// in the index-first policy file format. Files live in one folder, named
//   <MAC>-<router address>-<UTC yyyyMMdd-HHmmss.zzz>.csv
// e.g. "001122334455-192.168.1.1-20240521-143005.120.csv". The MAC tells
// apart two sites that use the same router address. A file is never
// overwritten, and the newest `kKeptPerRouter` of each router are kept.
// Qt Core only.
class SnapshotStore
{
public:
    static constexpr int kKeptPerRouter = 50;

    // The folder in the user's data folder: QStandardPaths::AppDataLocation
    // + "/snapshots" (on Linux ~/.local/share/Korvex/Brisel/snapshots).
    SnapshotStore();
    // Any other folder (tests).
    explicit SnapshotStore(const QString& root);

    QString Root() const { return root; }

    enum class Failure {
        None,
        NoFolder,      // the folder is unknown or cannot be created
        NotWritten,    // the file cannot be created, written or named
        NotRecordable, // a policy would not read back as it is (detail: its index)
    };

    struct WriteResult
    {
        enum Outcome { Written, Unchanged, Failed };
        Outcome outcome = Failed;
        // Written: the new file. Unchanged: the router's newest snapshot,
        // which holds the same table, so no file was written.
        QString path;
        Failure failure = Failure::None;
        // Failed: what went wrong, in English, with the path or index and the
        // system's message, for a front end to show.
        QString reason;

        bool Ok() const { return outcome != Failed; }
    };

    struct Entry
    {
        QString path;
        QString mac;       // as in the file name
        QString address;   // as in the file name
        QDateTime time;    // UTC, from the file name
        int policies = -1; // lines of the file; -1 when it cannot be read
    };

    // Writes `policies` (any order; written in index order) as the router's
    // table at `now`. Writes nothing when the router's newest snapshot holds
    // the same table. The file's time is `now`, or 1 ms after the router's
    // newest snapshot when the clock is not past it, so the newest file is
    // always the last one written. After a write, the router's snapshots
    // beyond the newest kKeptPerRouter are removed. `unreadable` are the
    // indices the router showed in a form Brisel cannot read: each is kept
    // with what could not be read, in index order among the policies.
    WriteResult Write(const QString& mac, const QString& address, const std::vector<PolicyRecord>& policies,
                      const QDateTime& now, const std::vector<IndexedPolicyFile::Unreadable>& unreadable = {}) const;

    // This router's snapshots, newest first.
    QList<Entry> List(const QString& mac, const QString& address) const;
    // Every router's snapshots, newest first.
    QList<Entry> ListAll() const;

    // The policies and unreadable indices of a snapshot file, with every
    // other line that is not a policy flagged; nothing when the file cannot
    // be read.
    static std::optional<IndexedPolicyFile::Result> Read(const QString& path);

    // The MAC as file names hold it: twelve upper-case hex digits, from
    // "00:11:22:33:44:55", "0-11-22-33-44-55", "0011.2233.4455" or
    // "001122334455"; "unknown" for any other text.
    static QString MacForFileName(const QString& mac);
    // The address as file names hold it: blanks trimmed, every character but
    // letters, digits, '.' and '-' replaced by '_', at most 100 characters;
    // "unknown" when empty.
    static QString AddressForFileName(const QString& address);

private:
    QList<Entry> Entries(const QString& mac, const QString& address) const;
    void RemoveBeyondKept(const QString& mac, const QString& address) const;

    QString root;
};
