#pragma once

#include "dialogs/MessageDialog.h"
#include "dialogs/RouterLogin.h"
#include "connection/RouterTiming.h"
#include "jobs/JobContract.h"
#include "jobs/JobRunner.h"
#include "jobs/JobProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class RouterConfig;

// The small modal window under which one router job runs: a status line, a
// progress bar, the job's count with its stage and the time left ("Reading
// back 2,058 of 8,001   about 0:31 left") and a Cancel button. It starts the
// job by itself 100 ms after it opens, tells the user about failures and ends
// with a code for its creator:
// 1 the job ran (or an apply could not create its socket), 2 a load could not
// create its socket, 100 the connection failed, 101 the login failed,
// 102 the router refused the user name or password.
// Cancel, Escape and the close box ask the job to stop after the command
// being typed; the window stays until the job ends. A cancelled load leaves
// the table as it was. A load with no table to go back to (the first one, at
// start-up) offers no Cancel: Escape and the close box are ignored until it
// ends. The job itself (the router's lock, the port, what is sent) is the
// job runner's; the window shows its progress and its result.
class CLoadCfgDlg : public QDialog, public JobProgress
{
    Q_OBJECT
public:
    enum EndCode { EndOk = 1, EndCancel = 2, EndConnectFailed = 100, EndLoginFailed = 101, EndLoginRefused = 102 };
    static constexpr int kStartDelayMs = 100;
    static constexpr int kSucceedShownMs = 800;

    explicit CLoadCfgDlg(QWidget* parent = nullptr);
    ~CLoadCfgDlg() override;

    // The job the window runs once it is open, on `model`. Call before
    // exec(); without a model the window ends as if the job could not create
    // its socket.
    void SetJob(const JobRequest& request, RouterConfig* model);
    // Lets the user stop a load (Reload): the table then stays as it was.
    void SetLoadCancellable(bool cancellable);
    // The job's pauses and time-outs, "Succeed." on screen included; the
    // program's own unless set (tests shorten them).
    void SetTiming(const RouterTiming& timing);
    // The request of a router job (Load or Apply) for the login the user
    // entered, to the program's telnet port.
    static JobRequest RequestFor(JobKind kind, const RouterLogin& login);

    // The end code for a job's result (see the class comment; the incomplete,
    // cancelled and stale results end with 1 after their message).
    static int EndCodeFor(JobOutcome outcome, bool load);

    // The message the window shows for a job's result; an empty text for none.
    // `address` and `port` name the router the job tried to reach.
    struct Report
    {
        QString text;
        MessageDialog::Icon icon = MessageDialog::NoIcon;
    };
    // `detail` is the result's failure detail: why the snapshot could not be
    // saved (JobSnapshotFailed), or the lock file that could not be created
    // (JobLockFailed).
    // `load`: the job was a load (a cancelled one is said so).
    static Report ReportFor(JobOutcome outcome, const QString& address, quint16 port, const QString& detail = QString(),
                            bool load = false);
    // The same for a whole result: a read-back that found only policies
    // someone else added or removed says so, not that changes did not take.
    static Report ReportFor(const JobResult& result, const QString& address, quint16 port, bool load);

    // The count line, named by the job's stage ("Reading back 2,058 of
    // 8,001"; with no stage "412 of 8,058 commands"), numbers grouped by the
    // locale, and the time left once some commands were sent, estimated from
    // the `elapsedMs` the `done - doneAtStart` commands took.
    static QString CountText(JobStage stage, int64_t done, int64_t total, int64_t doneAtStart, int64_t elapsedMs);

    // The job's result (once exec() returned): its outcome and, after an
    // apply, what it sent and every change it left undone, with why.
    const JobResult& result() const { return lastResult; }
    // True once the user asked the running job to stop.
    bool cancelRequested() const { return cancelAsked; }

    // JobProgress: the job drives the bar and the status line through these.
    void SetVisible(bool visible) override;
    void SetRange32(int32_t lower, int32_t upper) override;
    void SetRange16(uint16_t lower, uint16_t upper) override;
    void SetPosition(int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetCommandCount(int64_t done, int64_t total) override;
    void SetStage(JobStage stage) override;

public slots:
    // Before the job ends: asks the running job to stop; ignored for a load
    // that cannot be cancelled.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    JobRequest request;
    RouterConfig* config = nullptr;

    bool IsLoad() const { return request.kind != JobKind::Apply; }
    bool Cancellable() const { return !IsLoad() || loadCancellable; }
    void ShowCount();
    void SetBarRange(int32_t lower, int32_t upper);
    void SetBarPosition(int32_t position);
    void BuildLayout();
    void FitToJob();
    void RunJobOnce();
    void RequestCancel();
    void ReportResult();
    void TellUnreadablePolicies();
    void EndJob();

    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* countLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    // Lives while the job runs, so Cancel can reach it.
    std::unique_ptr<JobRunner> runner;
    bool startScheduled = false;
    bool jobEnded = false;
    bool cancelAsked = false;
    bool loadCancellable = false;
    RouterTiming timing;
    // Runs while "Succeed." is on screen after an apply; the window ends when it does.
    QTimer* succeedTimer = nullptr;
    QElapsedTimer countClock;
    int64_t countStartDone = 0;
    int64_t countDone = -1; // -1: no count yet
    int64_t countTotal = 0;
    JobStage stage = JobStage::None;
    JobResult lastResult;
    // Set once the job has ended: the code exec() returns.
    int endCode = EndOk;
};
