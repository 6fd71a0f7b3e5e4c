#include "jobs/CLoadCfgDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/MessageDialog.h"
#include "lang/LanguageTable.h"
#include "model/RouterConfig.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

CLoadCfgDlg::CLoadCfgDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    BuildLayout();
    setWindowTitle(LanguageTable::Global().GetUiText("MainTitle"));
}

// The job unlinks the window from the model as it ends, so nothing points
// here once the window goes.
CLoadCfgDlg::~CLoadCfgDlg() = default;

void CLoadCfgDlg::BuildLayout()
{
    setFont(DialogUnits::DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(252, 49));

    statusLabel = new QLabel(QStringLiteral("Static"), this);

    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setAlignment(Qt::AlignCenter);
    units.Place(statusLabel, 7, 10, 238, 8);

    // Hidden until the job has logged in and makes it visible.
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->hide();
    units.Place(progressBar, 7, 25, 238, 8);
}

void CLoadCfgDlg::SetJob(int mode, const RouterLogin& jobLogin, RouterConfig* model)
{
    loadMode = mode;
    routerAddress = jobLogin.routerAddress;
    password = jobLogin.password;
    userName = jobLogin.userName;
    typeAhead = jobLogin.typeAhead;
    config = model;
}

int CLoadCfgDlg::EndCodeFor(JobResult result, bool load)
{
    switch (result) {
    case JobConnectFailed:
        return EndConnectFailed;
    case JobLoginFailed:
        return EndLoginFailed;
    case JobLoginRefused:
        return EndLoginRefused;
    case JobNoSocket:
        return load ? EndCancel : EndOk;
    default:
        return EndOk;
    }
}

void CLoadCfgDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!startScheduled) {
        startScheduled = true;
        QTimer::singleShot(kStartDelayMs, this, &CLoadCfgDlg::RunJobOnce);
    }
}

void CLoadCfgDlg::reject()
{
    if (jobEnded)
        QDialog::reject();
}

// Runs inside the start timer. The job's waits run nested event loops, so the
// window keeps painting; the flags make sure the job starts only once and the
// user cannot close the window under it.
void CLoadCfgDlg::RunJobOnce()
{
    const bool load = loadMode != 0;
    if (!config) {
        jobEnded = true;
        done(EndCodeFor(JobNoSocket, load));
        return;
    }
    config->progress = this;
    JobRunner runner(*config, LanguageTable::Global());
    runner.SetTypeAhead(typeAhead);
    const JobResult result = runner.RunJob(load ? JobLoad : JobApply, routerAddress, password, userName);
    config->progress = nullptr;
    lastResult = result;
    lastSummary = runner.LastApplySummary();

    ReportResult(result, load);
    jobEnded = true;
    done(EndCodeFor(result, load));
}

void CLoadCfgDlg::ReportResult(JobResult result, bool load)
{
    const LanguageTable& language = LanguageTable::Global();
    const char* warning = nullptr;
    switch (result) {
    case JobOk:
        if (!load)
            ShowSucceed();
        break;
    case JobConnectFailed:
    case JobLoginFailed:
    case JobLoginRefused:
        MessageDialog::Show(this, language.GetUiText("Login_Fail"), language.GetUiText("Login_Err"));
        break;
    case JobApplyIncomplete:
        warning = "Apply_Incomplete";
        break;
    case JobLoadIncomplete:
        warning = "Load_Incomplete";
        break;
    case JobLoadReadFailed:
        warning = "Load_ReadFail";
        break;
    default:
        break;
    }
    if (warning)
        MessageDialog::Show(this, language.GetUiText(warning), language.GetUiText("MainTitle"), MessageDialog::Warning);
}

// "Succeed." must reach the screen before the pause, and the pause must not
// handle input (the window ends right after it). repaint() paints at once and
// flushes the window's backing store to the screen; no event is dispatched,
// so nothing the user does in the meantime is acted on.
void CLoadCfgDlg::ShowSucceed()
{
    statusLabel->setText(LanguageTable::Global().GetUiText("Load_OK"));
    statusLabel->repaint();
    QThread::msleep(kSucceedShownMs);
}

void CLoadCfgDlg::SetVisible(bool visible)
{
    progressBar->setVisible(visible);
}

// A range of 0..0 would turn the bar into a busy indicator; an empty range
// shows an empty bar instead.
void CLoadCfgDlg::SetRange32(int32_t lower, int32_t upper)
{
    if (upper > lower)
        progressBar->setRange(lower, upper);
    else if (lower < std::numeric_limits<int32_t>::max())
        progressBar->setRange(lower, lower + 1);
    else
        progressBar->setRange(lower - 1, lower);
}

void CLoadCfgDlg::SetRange16(uint16_t lower, uint16_t upper)
{
    SetRange32(lower, upper);
}

void CLoadCfgDlg::SetPosition(int32_t position)
{
    progressBar->setValue(std::clamp(position, progressBar->minimum(), progressBar->maximum()));
}

void CLoadCfgDlg::SetStatusText(const std::string& text)
{
    statusLabel->setText(QString::fromStdString(text));
}
