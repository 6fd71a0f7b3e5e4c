#pragma once

#include "cli/CliConnection.h"
#include "cli/TerminalProgress.h"
#include "connection/RouterTiming.h"
#include "jobs/JobRunner.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"

#include <QString>

#include <optional>

class RouterConfig;

// Runs the window's load and apply jobs for brisel-cli: the same job runner
// and model code, over connections to the chosen port that an interrupt can
// stop. Each job opens its own connection and logs in, as in the window.
class CliJobs
{
public:
    struct Login
    {
        QString router;
        quint16 port = 23;
        QString user;
        QString password;
    };

    CliJobs();

    void SetLogin(const Login& login);
    // Type each command in one write, checking its echo (--type-ahead).
    void SetTypeAhead(bool on) { typeAhead = on; }
    // Read back what an apply changed after its commit (on unless --no-verify).
    void SetReadBack(bool on) { readBack = on; }
    // Progress on standard error (only worth it on a terminal).
    void ShowProgress(bool show) { progressWanted = show; }

    JobResult Load(RouterConfig& config);
    JobResult Apply(RouterConfig& config);

    // True while one of the jobs' connections is up: stopping it then ends
    // the job on its lost-connection path.
    bool Connected() const { return control.connected; }
    // A running apply stops after the command being typed, without its
    // commit; any other job stops after what it is waiting for. Later jobs
    // do not start.
    void Stop();
    bool Stopped() const { return control.stopped || applyCancelled; }
    // What the last apply wrote, deleted and left alone.
    const JobRunner::ApplySummary& LastApplySummary() const { return summary; }
    // Every change the last apply left undone, with why.
    const ApplyReport& LastApplyReport() const { return applyReport; }
    // Why the last apply could not save the router's table first.
    const QString& LastSnapshotFailure() const { return snapshotFailure; }

    // The exit code for a job's result (not for JobOk).
    static int ExitFor(JobResult result);

    // The program's timing. BRISEL_CLI_SHORT_PAUSES=1 (set by the tests only)
    // shortens the fixed pauses for the local router simulator.
    static RouterTiming Timing();

private:
    JobResult Run(RouterConfig& config, JobKind kind);

    LanguageTable language;
    Login login;
    CliConnection::Control control;
    bool progressWanted = false;
    bool typeAhead = false;
    bool readBack = true;
    bool applyCancelled = false;
    JobRunner* runningApply = nullptr;
    JobRunner::ApplySummary summary;
    ApplyReport applyReport;
    QString snapshotFailure;
};
