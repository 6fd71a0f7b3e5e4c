#pragma once

#include "connection/RouterTiming.h"
#include "jobs/SnapshotStore.h"
#include "model/ApplyReport.h"
#include "model/PolicyRecord.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RouterConfig;
class LanguageTable;
class RouterConnection;
class SnapshotStore;
class TelnetSession;

enum JobKind { JobLoad = 0, JobLoadFile = 1, JobSaveFile = 2, JobApply = 4 };

enum JobResult {
    JobOk = 0,
    JobNoSocket = 3,
    JobConnectFailed = 5,
    JobLoginFailed = 6,
    // Values beyond the router's original set: the user must be told.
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

// Runs one job against the router or a policy file, on the model it is given.
// Router jobs report through config.progress.
class JobRunner
{
public:
    // Makes the connection one router job talks through; it lives for that job.
    using ConnectionFactory = std::function<std::unique_ptr<RouterConnection>()>;

    // Router jobs connect over telnet, with the program's timing.
    JobRunner(RouterConfig& config, const LanguageTable& language);
    // Router jobs connect through `connect` and wait and pause as `timing` says.
    JobRunner(RouterConfig& config, const LanguageTable& language, ConnectionFactory connect,
              const RouterTiming& timing);

    // text1..3: router address, password, user name (JobLoad, JobApply);
    // file path and insertion index text (JobLoadFile); file path (JobSaveFile).
    JobResult RunJob(JobKind kind, const QString& text1, const QString& text2, const QString& text3);

    // Router jobs type each command in one write and check its echo.
    void SetTypeAhead(bool on) { typeAhead = on; }
    // Stops a running apply after the command being typed; callable from the
    // event loop the job's waits run in (a Cancel button).
    void RequestCancel() { cancelRequested = true; }
    // Where an apply saves the router's table before its first change; by
    // default the user's data folder (SnapshotStore()).
    void SetSnapshotStore(const SnapshotStore& store) { snapshotStore = store; }
    // Why the last apply could not save its snapshot (JobSnapshotFailed).
    const QString& LastSnapshotFailure() const { return snapshotFailure; }
    // Reads back what a committed apply changed (on by default).
    void SetReadBack(bool on) { readBack = on; }
    // Every change the last apply left undone, with why; empty when it all
    // took, or when the apply stopped before sending anything.
    const ApplyReport& LastApplyReport() const { return applyReport; }

    // What the last apply did, for the main window's status line.
    struct ApplySummary
    {
        size_t written = 0;
        size_t deleted = 0;
        size_t unchanged = 0;    // held by the router as they are; nothing sent
        size_t notSendable = 0;  // fields the router cannot take; reported, never sent
    };
    const ApplySummary& LastApplySummary() const { return applySummary; }

    // What the router confirmed during one apply. A change is confirmed when
    // its own reply carried no error text; it holds for good only once the
    // commit after it is confirmed too.
    struct ApplyOutcome
    {
        std::vector<int32_t> deleted;       // deletions answered without error
        std::vector<PolicyRecord> written;  // writes answered without error, as sent
        std::vector<int32_t> unconfirmed;   // indices sent, or partly typed, without a clean answer
        std::vector<int32_t> refused;       // of those, the ones the router answered with an error
        size_t notSendable = 0;
        bool committed = false;
    };
    // Brings the router's copy up to what the router holds for good and
    // leaves pending in the table exactly what it does not: JobOk when
    // nothing is left, else JobApplyIncomplete. Without a confirmed commit
    // every index sent is unknown: the router may have taken it at once.
    static JobResult SettleApply(RouterConfig& config, const ApplyOutcome& outcome);
    // Routers whose echo check failed are typed to per character for the rest
    // of the process; this forgets them (a new run, a test).
    static void ForgetEchoFailures();

private:
    // How one apply command ended.
    enum class Sent { Confirmed, Refused, Unanswered, LineAbandoned };

    JobResult RunRouterJob(JobKind kind, const QString& address, const QString& password,
                           const QString& userName);
    JobResult RunSession(JobKind kind, const QString& address, const QString& password, const QString& userName,
                         bool& lineAbandoned);
    JobResult LoadConfiguration(RouterConnection& connection, TelnetSession& session);
    JobResult CheckRouterTable(RouterConnection& connection, TelnetSession& session);
    bool RereadPolicy(TelnetSession& session, int32_t index);
    JobResult ApplyChanges(RouterConnection& connection, TelnetSession& session);
    Sent RunApplyCommand(RouterConnection& connection, TelnetSession& session, const std::string& command);
    void CountCommand(int64_t done, int64_t total) const;
    bool WriteSnapshot();
    JobResult LoadFile(const QString& path, const QString& indexText);
    JobResult SaveFile(const QString& path);
    std::string UiText(const char* key) const;

    RouterConfig& config;
    const LanguageTable& language;
    ConnectionFactory connect;
    RouterTiming timing;
    bool typeAhead = false;
    bool cancelRequested = false;
    ApplySummary applySummary;
    bool cancelled = false;
    std::optional<SnapshotStore> snapshotStore;
    QString snapshotFailure;
    QString routerAddress;
    bool readBack = true;
    ApplyReport applyReport;
};
