#pragma once

#include "cli/CliJobs.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"

#include <QObject>

#include <memory>

class ApplyPlan;
class InterruptNotifier;
class RouterConfig;
class RouterLock;

// One run of brisel-cli: checks its files before anything else, obtains the
// password, takes the router's lock when it applies, loads the router's table
// with the window's load job, shapes the table in memory with the model's own
// operations and prints or runs the apply plan with the window's apply job.
// What is sent is always the apply plan's decision, never this class's.
class BriselCli : public QObject
{
    Q_OBJECT
public:
    explicit BriselCli(const CliOptions& options);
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

    // Password, interrupt handling and, for a run that applies, the lock:
    // ExitDone when the run may connect, else the exit code it ends with.
    int PrepareConnection(bool applies);
    int ObtainPassword();
    int TakeLock();
    // PrepareConnection, then LoadRouter.
    int ReadRouter(RouterConfig& config, bool applies);
    // Loads the router's table into `config`: ExitDone or the exit code.
    int LoadRouter(RouterConfig& config);
    // Prints the plan for the table `config` now holds, or applies it.
    int UsePlan(RouterConfig& config, PlanUse use);
    int ApplyPlanned(RouterConfig& config);
    // --port, else BRISEL_TELNET_PORT, else 23.
    quint16 Port() const;
    int Cancelled() const;
    void OnInterrupt();

    CliOptions options;
    CliOutput output;
    CliJobs jobs;
    std::unique_ptr<InterruptNotifier> interrupts;
    std::unique_ptr<RouterLock> lock;
};
