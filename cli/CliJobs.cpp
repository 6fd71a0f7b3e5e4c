/*
 * Runs each load or apply as a fresh JobRunner, whose connections are wrapped to share one
 * Control, and shows terminal progress for the job's duration when asked. While an apply runs, its
 * runner is reachable through runningApply, so Stop cancels it through the runner; otherwise Stop
 * sets the shared stopped flag that the wrapped connections check. After an apply, its summary,
 * report and snapshot failure are copied out, because the runner lives only inside Run.
 */
#include "cli/CliJobs.h"

#include "cli/CliExit.h"
#include "connection/CTelnetSocket.h"
#include "model/RouterConfig.h"

#include <memory>

CliJobs::CliJobs()
{
    // The status texts of the jobs appear only in the progress line; the rest
    // of the output is English, so they are too.
    language.LoadLanguage(LanguageTable::English);
}

void CliJobs::SetLogin(const Login& value)
{
    login = value;
}

JobResult CliJobs::Load(RouterConfig& config)
{
    return Run(config, JobLoad);
}

JobResult CliJobs::Apply(RouterConfig& config)
{
    return Run(config, JobApply);
}

JobResult CliJobs::Run(RouterConfig& config, JobKind kind)
{
    std::optional<TerminalProgress> progress;
    if (progressWanted) {
        progress.emplace();
        // config.progress points at a local here, so it is reset to null before Run returns.
        config.progress = &*progress;
    }
    auto connect = [this]() -> std::unique_ptr<RouterConnection> {
        return std::make_unique<CliConnection>(std::make_unique<CTelnetSocket>(), login.port, control);
    };
    JobRunner runner(config, language, connect, Timing());
    runner.SetTypeAhead(typeAhead);
    runner.SetReadBack(readBack);
    if (kind == JobApply)
        runningApply = &runner;
    const JobResult result = runner.RunJob(kind, login.router, login.password, login.user);
    // Cleared as soon as the job ends, so a Stop that comes afterwards sets control.stopped
    // instead of reaching a runner that is gone.
    runningApply = nullptr;
    if (kind == JobApply) {
        summary = runner.LastApplySummary();
        applyReport = runner.LastApplyReport();
        snapshotFailure = runner.LastSnapshotFailure();
    }
    config.progress = nullptr;
    return result;
}

void CliJobs::Stop()
{
    if (runningApply) {
        runningApply->RequestCancel();
        applyCancelled = true;
        return;
    }
    control.stopped = true;
}

int CliJobs::ExitFor(JobResult result)
{
    switch (result) {
    case JobOk:
        return ExitDone;
    case JobNoSocket:
    case JobConnectFailed:
        return ExitUnreachable;
    case JobLoginFailed:
    case JobLoginRefused:
        return ExitLogin;
    case JobLoadIncomplete:
    case JobLoadReadFailed:
        return ExitReadFailed;
    case JobApplyIncomplete:
    case JobCancelled:
    case JobReadBackDiffers:
        return ExitApplyIncomplete;
    case JobStaleTable:
    case JobSnapshotFailed:
        return ExitRefused;
    case JobFileOpenFailed:
    case JobIndexOverflow:
        return ExitUsage;
    }
    // Reached only for a value outside the listed cases, which is then treated as an incomplete
    // apply.
    return ExitApplyIncomplete;
}

RouterTiming CliJobs::Timing()
{
    RouterTiming timing;
    if (qEnvironmentVariableIntValue("BRISEL_CLI_SHORT_PAUSES") == 1) {
        timing.afterConnectMs = 10;
        timing.afterUserNameMs = 10;
        timing.afterFailedCommandMs = 10;
        timing.afterPasswordMs = 500;
    }
    return timing;
}
