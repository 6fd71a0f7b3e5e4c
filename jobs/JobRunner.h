#pragma once

#include "connection/RouterTiming.h"
#include "jobs/JobContract.h"
#include "jobs/ProgressMeter.h"
#include "model/ApplyOutcome.h"
#include "model/RouterCopy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class ApplyPlan;
class JobProgress;
class LanguageTable;
class PerCharacterRouters;
class RouterConfig;
class RouterConnection;
class TelnetSession;

// Runs one job of the contract (JobContract.h) on the model it is given.
// Router jobs report their bar, status line and command count to the progress
// display passed to Run; an apply holds the router's lock (RouterLock) from
// before it connects until it ends, so the window and brisel-cli never apply
// to one router at once.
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

    // Runs the job `request` names; `progress` (may be null) shows how it goes.
    JobResult Run(const JobRequest& request, JobProgress* progress = nullptr);

    // Stops a running apply after the command being typed, or a running load
    // after the read being made (the table stays as it was before the load);
    // callable from the event loop the job's waits run in (a Cancel button),
    // or before Run.
    void RequestCancel() { cancelRequested = true; }

    // True once the router confirmed the commit of the apply being run: from
    // then on a stop ends only the read-back.
    bool CommitConfirmed() const { return applied.committed; }

    // A job whose request names no per-character routers uses one list for
    // the whole process; this forgets it (a test).
    static void ForgetEchoFailures();

private:
    // How one apply command ended.
    // RouterSilent: no answer in time; LineAbandoned: the session sends nothing more.
    enum class Sent { Confirmed, Refused, Unanswered, RouterSilent, LineAbandoned };

    // A connection that is logged in, or why there is none (outcome).
    struct OpenSession
    {
        std::unique_ptr<RouterConnection> connection;
        std::unique_ptr<TelnetSession> session;
        JobOutcome outcome = JobOk;
    };

    JobOutcome RunRouterJob();
    JobOutcome RunLocked();
    JobOutcome RunSession(bool& lineAbandoned);
    OpenSession Open(bool showLogin);
    JobOutcome ReadBackOnNewConnection(JobOutcome settled);
    JobOutcome LoadConfiguration(RouterConnection& connection, TelnetSession& session);
    JobOutcome ReadConfiguration(RouterConfig& target, RouterConnection& connection, TelnetSession& session);
    void StageLoad(RouterConfig& staged) const;
    void TakeLoaded(RouterConfig& loaded);
    int64_t CommandsAhead(const ApplyPlan& plan) const;
    JobOutcome CheckRouterTable(RouterConnection& connection, TelnetSession& session);
    bool RereadPolicy(TelnetSession& session, int32_t index);
    static RouterCopy::State KeepRouterPolicy(RouterCopy& copy, const PolicyRecord& read, std::string_view reply);
    JobOutcome ApplyChanges(RouterConnection& connection, TelnetSession& session);
    Sent RunApplyCommand(RouterConnection& connection, TelnetSession& session, const std::string& command);
    PerCharacterRouters& TypingStore() const;
    void ChooseTyping(TelnetSession& session) const;
    static bool SessionCannotGoOn(const RouterConnection& connection, const TelnetSession& session);
    bool WriteSnapshot();
    JobOutcome LoadFile();
    JobOutcome LoadIndexedFile(const std::string& content);
    JobOutcome SaveFile();
    std::string UiText(const char* key) const;

    RouterConfig& config;
    const LanguageTable& language;
    ConnectionFactory connect;
    RouterTiming timing;
    // The job being run, and what it gives back; valid during Run.
    const JobRequest* request = nullptr;
    JobResult result;
    ProgressMeter meter;
    bool cancelRequested = false;
    bool cancelled = false;
    // The router's MAC address as far as this job knows it: from the load
    // before an apply, or from a load's own first read.
    QString routerMac;
    // The echo failed the check for typing ahead on a connection of this job.
    bool echoCheckFailed = false;
    // Where the router jobs connect: the apply's resolved address (the one
    // its lock is keyed by), or the address as given for a load.
    QString connectAddress;
    // What the apply's connection confirmed, and whether it is still to be
    // read back on a connection of its own.
    ApplyOutcome applied;
    bool readBackDue = false;
};
