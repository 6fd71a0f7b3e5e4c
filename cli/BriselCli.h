#pragma once

#include "cli/CliConnection.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "connection/RouterTiming.h"
#include "jobs/JobContract.h"
#include "lang/LanguageTable.h"

#include <QObject>

#include <memory>

class ApplyPlan;
class InterruptNotifier;
class JobRunner;
class RouterConfig;

// One run of brisel-cli: checks its files before anything else, obtains the
// password, loads the router's table with the window's load job, shapes the
// table in memory with the model's own operations and prints or runs the
// apply plan with the window's apply job. Each job is a request to the job
// runner, over connections an interrupt can stop; what is sent, and the
// router's lock, are the runner's business, never this class's.
class BriselCli : public QObject
{
    Q_OBJECT
public:
    // `timing`: the pauses and time-outs of the router jobs.
    BriselCli(const CliOptions& options, const RouterTiming& timing);
    ~BriselCli() override;

    // Runs the command; returns the exit code.
    int Run();

private:
    enum class PlanUse { Diff, DryRun, Apply };

    int RunShow();
    int RunExport();
    int RunFile();
    int RunQuickSet();
    int RunDefaults();

    // Password and interrupt handling: ExitDone when the run may connect,
    // else the exit code it ends with.
    int PrepareConnection();
    int ObtainPassword();
    // PrepareConnection, then LoadRouter.
    int ReadRouter(RouterConfig& config);
    // Runs one router job of `kind` on `config` with the run's login.
    JobResult RunJob(RouterConfig& config, JobKind kind);
    // True once an interrupt stopped a job.
    bool Stopped() const { return control.stopped || applyCancelled; }
    // Loads the router's table into `config`: ExitDone or the exit code.
    int LoadRouter(RouterConfig& config);
    // Prints the plan for the table `config` now holds, or applies it.
    int UsePlan(RouterConfig& config, PlanUse use);
    int ApplyPlanned(RouterConfig& config);
    // --port, else BRISEL_TELNET_PORT, else 23.
    quint16 Port() const;
    int Cancelled() const;
    void OnInterrupt();
    // The exit code for a job's outcome.
    static int ExitFor(JobOutcome outcome);

    CliOptions options;
    CliOutput output;
    RouterTiming timing;
    // The status texts of the jobs appear only in the progress line; the
    // rest of the output is English, so they are too.
    LanguageTable language;
    // The login every router job of the run uses.
    JobRequest login;
    bool progressWanted = false;
    CliConnection::Control control;
    JobRunner* runningApply = nullptr;
    bool applyCancelled = false;
    std::unique_ptr<InterruptNotifier> interrupts;
};
