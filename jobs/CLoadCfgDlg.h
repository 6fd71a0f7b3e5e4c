#pragma once

#include "dialogs/MessageDialog.h"
#include "dialogs/RouterLogin.h"
#include "jobs/JobRunner.h"
#include "model/JobProgress.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class RouterConfig;
class RouterLock;

// The small modal window under which one router job runs: a status line, a
// progress bar and, during an apply, the command count with the time left and
// a Cancel button. It starts the job by itself 100 ms after it opens, tells
// the user about failures and ends with a code for its creator:
// 1 the job ran (or an apply could not create its socket), 2 a load could not
// create its socket, 100 the connection failed, 101 the login failed,
// 102 the router refused the user name or password.
// A load cannot be stopped midway: Escape and the close box are ignored until
// it ends. During an apply, Cancel, Escape and the close box ask the job to
// stop after the command being typed; the window stays until the job ends.
// An apply holds the router's lock (RouterLock, the one brisel-cli takes) from
// before it connects until it ends; while another run holds it, nothing is
// sent and the user is told.
class CLoadCfgDlg : public QDialog, public JobProgress
{
    Q_OBJECT
public:
    enum EndCode { EndOk = 1, EndCancel = 2, EndConnectFailed = 100, EndLoginFailed = 101, EndLoginRefused = 102 };
    static constexpr int kStartDelayMs = 100;
    static constexpr int kSucceedShownMs = 800;

    explicit CLoadCfgDlg(QWidget* parent = nullptr);
    ~CLoadCfgDlg() override;

    // The job the window runs once it is open: loadMode 1 loads the
    // configuration into `model`, 0 applies it; both log in with `login`.
    // Call before exec(); without a model the window ends as if the job
    // could not create its socket.
    void SetJob(int loadMode, const RouterLogin& login, RouterConfig* model);

    // The end code for a job's result (see the class comment; the incomplete,
    // cancelled and stale results end with 1 after their message).
    static int EndCodeFor(JobResult result, bool load);

    // The message the window shows for a job's result; an empty text for none.
    // `address` and `port` name the router the job tried to reach.
    struct Report
    {
        QString text;
        MessageDialog::Icon icon = MessageDialog::NoIcon;
    };
    // `detail` is why the snapshot could not be saved (JobSnapshotFailed) or
    // the lock file that could not be created (JobLockFailed).
    static Report ReportFor(JobResult result, const QString& address, quint16 port,
                            const QString& detail = QString());

    // The count line: "412 of 8,058 commands", numbers grouped by the locale,
    // and the time left once some commands were sent, estimated from the
    // `elapsedMs` the `done - doneAtStart` commands took.
    static QString CountText(int64_t done, int64_t total, int64_t doneAtStart, int64_t elapsedMs);

    // The job's result and, after an apply, what it sent (once exec() returned).
    JobResult jobResult() const { return lastResult; }
    const JobRunner::ApplySummary& applySummary() const { return lastSummary; }
    // After an apply: every change it left undone, with why.
    const ApplyReport& applyReport() const { return lastReport; }
    // True once the user asked a running apply to stop.
    bool cancelRequested() const { return cancelAsked; }

    // JobProgress: the job drives the bar and the status line through these.
    void SetVisible(bool visible) override;
    void SetRange32(int32_t lower, int32_t upper) override;
    void SetRange16(uint16_t lower, uint16_t upper) override;
    void SetPosition(int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetCommandCount(int64_t done, int64_t total) override;

public slots:
    // Before the job ends: asks a running apply to stop, ignored for a load.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The job's inputs, as SetJob stores them.
    int loadMode = 0;
    QString routerAddress;
    QString password;
    QString userName;
    bool typeAhead = false;
    bool readBack = true;
    RouterConfig* config = nullptr;

    void BuildLayout();
    void FitToJob();
    void RunJobOnce();
    JobResult RunJob(bool load);
    JobResult LockRouter(RouterLock& lock);
    void RequestCancel();
    void ReportResult(JobResult result, bool load);
    void ShowSucceed();

    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* countLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    // Lives while the job runs, so Cancel can reach it.
    std::unique_ptr<JobRunner> runner;
    bool startScheduled = false;
    bool jobEnded = false;
    bool cancelAsked = false;
    QElapsedTimer countClock;
    int64_t countStartDone = 0;
    JobResult lastResult = JobOk;
    JobRunner::ApplySummary lastSummary;
    ApplyReport lastReport;
    QString snapshotFailure;
    QString lockFailure;
};
