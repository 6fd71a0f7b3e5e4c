#pragma once

#include "jobs/PerCharacterRouters.h"
#include "jobs/SnapshotStore.h"
#include "model/ApplyReport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// What a front end hands the job runner (JobRequest) and what it gets back
// (JobResult). The window and brisel-cli build a request, run it with
// JobRunner::Run and show the result; everything the job decides (the lock,
// the port, the retries, what is sent and what stays pending) happens behind
// this contract.

enum class JobKind {
    Load,     // reads the router's configuration into the table
    Apply,    // sends the apply plan, under the router's lock
    LoadFile, // inserts a policy file into the table
    SaveFile, // writes the table to a policy file
};

// How a job ended. The numbers are kept stable: tests and logs name them.
enum JobOutcome {
    JobOk = 0,
    JobNoSocket = 3,
    JobConnectFailed = 5,
    JobLoginFailed = 6,
    JobApplyIncomplete = 7,  // a deletion, write or the commit was not confirmed; kept pending
    JobLoadIncomplete = 8,   // the connection was lost while the configuration was read
    JobFileOpenFailed = 9,   // a file job could not open or write its file
    JobIndexOverflow = 10,   // a file load would number a policy above 2,147,483,647
    JobLoadReadFailed = 11,  // a read failed on a live connection; the table may be incomplete
    JobLoginRefused = 12,    // the router asked for the login again after the password
    JobCancelled = 13,       // the user stopped an apply; what was not confirmed stays pending
    JobStaleTable = 14,      // the router's table is not the one Brisel knows; nothing was sent
    JobSnapshotFailed = 15,  // the table before the apply could not be saved; nothing was sent
    JobReadBackDiffers = 16, // committed, but the router does not show every change as sent
    JobRouterLocked = 17,    // another apply holds the router's lock; nothing was sent
    JobLockFailed = 18,      // the router's lock file could not be created; nothing was sent
};

// What an apply did, for a status line or a summary.
struct ApplySummary
{
    size_t written = 0;
    size_t deleted = 0;
    size_t unchanged = 0;   // held by the router as they are; nothing sent
    size_t notSendable = 0; // fields the router cannot take; reported, never sent
};

struct JobRequest
{
    JobKind kind = JobKind::Load;

    // Router jobs (Load, Apply).
    QString address;
    quint16 port = 23;
    QString user;
    QString password;
    // Type one character at a time from the start. Otherwise each command is
    // typed in one write and checked by its echo, and a router whose echo
    // fails the check is typed to per character from then on.
    bool perCharacter = false;
    // The routers found to need per-character typing: consulted before the
    // first command, told of a router whose echo failed. Unset: one list for
    // the whole process, kept in memory.
    std::shared_ptr<PerCharacterRouters> perCharacterRouters;
    bool readBack = true; // read back what a committed apply changed
    // Where the router's lock file lives; empty: the program's data folder.
    QString lockFolder;
    // Where an apply saves the router's table first; unset: the user's data folder.
    std::optional<SnapshotStore> snapshots;

    // File jobs (LoadFile, SaveFile).
    QString filePath;
    int32_t insertAt = 0; // LoadFile: the index the file's first policy takes
    // LoadFile: the file's bytes as the caller already read and checked them;
    // unset: the job reads filePath. What was checked is what is loaded.
    std::optional<QByteArray> fileContent;
    // SaveFile: each line starts with the policy's index (IndexedPolicyFile),
    // so a table with gaps in its indices reads back as it is. LoadFile: the
    // file is in that form and replaces the table at its own indices.
    bool keepIndices = false;

    bool IsRouterJob() const { return kind == JobKind::Load || kind == JobKind::Apply; }
};

struct JobResult
{
    JobOutcome outcome = JobOk;
    // Apply: what was written, deleted and left alone.
    ApplySummary summary;
    // Apply: every change left undone, with why; empty when it all took.
    ApplyReport report;
    // Apply: the router confirmed the commit. A stop after it ends only the
    // read-back; what it did not read is reported as not verified.
    bool committed = false;
    // Apply: changes were sent and the router answered their commit, but the
    // request turned the read-back off, so whether the router kept them is
    // not known (a router may drop a commit it answered without an error).
    bool unverified = false;
    // Why the snapshot could not be saved (JobSnapshotFailed), the lock file
    // that could not be created or is held (JobLockFailed, JobRouterLocked),
    // or what of the router's table cannot be read (JobStaleTable; empty when
    // the table was read whole and has changed since).
    QString failureDetail;

    bool Ok() const { return outcome == JobOk; }
};
