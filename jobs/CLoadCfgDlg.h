#pragma once

#include "dialogs/RouterLogin.h"
#include "jobs/JobRunner.h"
#include "model/JobProgress.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class RouterConfig;

// The small modal window under which one router job runs: a status line and a
// progress bar. It starts the job by itself 100 ms after it opens, tells the
// user about failures and ends with a code for its creator:
// 1 the job ran (or an apply could not create its socket), 2 a load could not
// create its socket, 100 the connection failed, 101 the login failed,
// 102 the router refused the user name or password.
// The job cannot be cancelled midway, so Escape and the close box are ignored.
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

    // The job's inputs as SetJob stores them. They stay public only while the
    // fault tests still set them one by one; once those call SetJob, they
    // belong in the private part.
    int loadMode = 0;
    QString routerAddress;
    QString password;
    QString userName;
    bool typeAhead = false;
    RouterConfig* config = nullptr;

    // The end code for a job's result (see the class comment; the two
    // incomplete results end with 1 after their message).
    static int EndCodeFor(JobResult result, bool load);

    // The job's result and, after an apply, what it sent (once exec() returned).
    JobResult jobResult() const { return lastResult; }
    const JobRunner::ApplySummary& applySummary() const { return lastSummary; }

    // JobProgress: the job drives the bar and the status line through these.
    void SetVisible(bool visible) override;
    void SetRange32(int32_t lower, int32_t upper) override;
    void SetRange16(uint16_t lower, uint16_t upper) override;
    void SetPosition(int32_t position) override;
    void SetStatusText(const std::string& text) override;

public slots:
    // Ignored until the job has ended: the job cannot stop halfway.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void RunJobOnce();
    void ReportResult(JobResult result, bool load);
    void ShowSucceed();

    QLabel* statusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    bool startScheduled = false;
    bool jobEnded = false;
    JobResult lastResult = JobOk;
    JobRunner::ApplySummary lastSummary;
};
