#include "dialogs/CLoadCfgDlg.h"

#include "connection/CTelnetSocket.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/MnemonicText.h"
#include "jobs/SettingsPerCharacterRouters.h"
#include "lang/LanguageTable.h"
#include "lang/UiText.h"
#include "model/PlanReview.h"
#include "model/RouterConfig.h"
#include "model/TableReadCheck.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Whole numbers with the locale's digit grouping, also where the locale
// would leave it out ("C" and POSIX): "8,058".
QString GroupedNumber(int64_t number)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(qlonglong(number));
}

// The count line's text for each stage of a job.
const char* CountKey(JobStage stage)
{
    switch (stage) {
    case JobStage::None: break;
    case JobStage::Reading: return "Count_Load";
    case JobStage::Checking: return "Count_Check";
    case JobStage::Rereading: return "Count_Reread";
    case JobStage::Sending: return "Count_Send";
    case JobStage::Committing: return "Count_Commit";
    case JobStage::ReadingBack: return "Count_Verify";
    }
    return "Prog_Count";
}

} // namespace

CLoadCfgDlg::CLoadCfgDlg(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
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

    statusLabel = new QLabel(QStringLiteral("Static"), this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setAlignment(Qt::AlignCenter);
    units.Place(statusLabel, 7, 7, 238, 10);

    // Drawn empty from the start, so the window shows it is at work during
    // the login too.
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    units.Place(progressBar, 7, 20, 238, 8);

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setAlignment(Qt::AlignCenter);
    units.Place(countLabel, 7, 31, 238, 10);

    cancelButton = new QPushButton(MnemonicText::Add(LanguageTable::Global().GetUiText("Btn_Cancel"), QLatin1Char('C')),
                                   this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    units.Place(cancelButton, 101, 44, 50, 14);
    connect(cancelButton, &QPushButton::clicked, this, &CLoadCfgDlg::RequestCancel);

    succeedTimer = new QTimer(this);
    succeedTimer->setObjectName(QStringLiteral("succeedTimer"));
    succeedTimer->setSingleShot(true);
    // A coarse timer may end the pause a few per cent early.
    succeedTimer->setTimerType(Qt::PreciseTimer);
    connect(succeedTimer, &QTimer::timeout, this, [this] { done(endCode); });
    FitToJob();
}

// Every job shows its count; Cancel shows where the job can be stopped.
void CLoadCfgDlg::FitToJob()
{
    const DialogUnits units(font());
    const bool cancellable = Cancellable();
    cancelButton->setVisible(cancellable);
    setFixedSize(units.ToPixels(252, cancellable ? 64 : 44));
}

void CLoadCfgDlg::SetJob(const JobRequest& job, RouterConfig* model)
{
    request = job;
    config = model;
    FitToJob();
}

void CLoadCfgDlg::SetLoadCancellable(bool cancellable)
{
    loadCancellable = cancellable;
    FitToJob();
}

void CLoadCfgDlg::SetTiming(const RouterTiming& given)
{
    timing = given;
}

JobRequest CLoadCfgDlg::RequestFor(JobKind kind, const RouterLogin& login)
{
    JobRequest job;
    job.kind = kind;
    job.address = login.routerAddress;
    job.port = CTelnetSocket::TelnetPort();
    job.user = login.userName;
    job.password = login.password;
    job.perCharacter = login.perCharacter;
    job.perCharacterRouters = std::make_shared<SettingsPerCharacterRouters>();
    job.readBack = login.readBack;
    return job;
}

int CLoadCfgDlg::EndCodeFor(JobOutcome outcome, bool load)
{
    switch (outcome) {
    case JobConnectFailed: return EndConnectFailed;
    case JobLoginFailed: return EndLoginFailed;
    case JobLoginRefused: return EndLoginRefused;
    case JobNoSocket: return load ? EndCancel : EndOk;
    default: return EndOk;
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
        done(endCode);
    else
        RequestCancel();
}

// The job checks the request between commands and ends by itself; the window
// stays until it has, so the user sees what was confirmed.
void CLoadCfgDlg::RequestCancel()
{
    if (jobEnded || !Cancellable() || cancelAsked)
        return;
    cancelAsked = true;
    cancelButton->setEnabled(false);
    statusLabel->setText(LanguageTable::Global().GetUiText("Prog_Stopping"));
    if (runner)
        runner->RequestCancel();
}

// Runs inside the start timer. The job's waits run nested event loops, so the
// window keeps painting; the flags make sure the job starts only once and the
// user cannot close the window under it.
void CLoadCfgDlg::RunJobOnce()
{
    if (!config) {
        lastResult.outcome = JobNoSocket;
        EndJob();
        return;
    }
    runner = std::make_unique<JobRunner>(
        *config, LanguageTable::Global(), [] { return std::make_unique<CTelnetSocket>(); }, timing);
    if (cancelAsked)
        runner->RequestCancel();
    lastResult = runner->Run(request, this);
    runner.reset();
    cancelButton->setEnabled(false);
    ReportResult();
}

void CLoadCfgDlg::EndJob()
{
    jobEnded = true;
    endCode = EndCodeFor(lastResult.outcome, IsLoad());
    done(endCode);
}

CLoadCfgDlg::Report CLoadCfgDlg::ReportFor(JobOutcome outcome, const QString& address, quint16 port,
                                           const QString& detail, bool load)
{
    const LanguageTable& language = LanguageTable::Global();
    const auto warning = [&language](const char* key) {
        return Report{language.GetUiText(key), MessageDialog::Warning};
    };
    switch (outcome) {
    case JobConnectFailed:
        return {UiText::Fill(language.GetUiText("Job_NoConnect"), {address, QString::number(port)}),
                MessageDialog::Warning};
    case JobLoginFailed: return warning("Login_Fail");
    case JobLoginRefused: return warning("Job_LoginRefused");
    case JobApplyIncomplete: return warning("Apply_Incomplete");
    case JobLoadIncomplete: return warning("Load_Incomplete");
    case JobLoadReadFailed: return warning("Load_ReadFail");
    case JobStaleTable:
        // With a detail the table could not be read whole; without, it changed.
        return warning(detail.isEmpty() ? "Job_StaleTable" : "J2_TableNotWhole");
    case JobSnapshotFailed:
        return {UiText::Fill(language.GetUiText("Job_SnapshotFail"), {detail}), MessageDialog::Warning};
    case JobReadBackDiffers: return warning("Apply_ReadBackDiffers");
    case JobRouterLocked: return warning("Job_RouterBusy");
    case JobLockFailed: return {UiText::Fill(language.GetUiText("Job_LockFail"), {detail}), MessageDialog::Warning};
    case JobCancelled:
        // What the user asked for: a result, not a failure.
        return {language.GetUiText(load ? "Reload_Cancelled" : "Job_Cancelled"), MessageDialog::Information};
    default: return {};
    }
}

// A failure is told in a message box; a successful apply shows "Succeed."
// for a moment before the window ends. The pause runs on a timer: the
// window keeps painting, and Escape or the close box end it early.
void CLoadCfgDlg::ReportResult()
{
    if (lastResult.Ok() && !IsLoad()) {
        statusLabel->setText(LanguageTable::Global().GetUiText("Load_OK"));
        jobEnded = true;
        endCode = EndCodeFor(lastResult.outcome, false);
        succeedTimer->start(timing.succeedShownMs);
        return;
    }
    const Report report = ReportFor(lastResult, request.address, request.port, IsLoad());
    if (!report.text.isEmpty())
        MessageDialog::Show(this, report.text, report.icon);
    // A cancelled load changed nothing: what it would tell was told before.
    if (IsLoad() && config && lastResult.outcome != JobCancelled)
        TellUnreadablePolicies();
    EndJob();
}

CLoadCfgDlg::Report CLoadCfgDlg::ReportFor(const JobResult& result, const QString& address, quint16 port, bool load)
{
    const auto leftUndone = [&result] {
        return std::any_of(result.report.rows.begin(), result.report.rows.end(),
                           [](const ApplyReport::Row& row) { return row.why != ApplyReport::Why::NotSendable; });
    };
    if (result.outcome == JobReadBackDiffers && !leftUndone())
        return {LanguageTable::Global().GetUiText("Apply_ReadBackOthers"), MessageDialog::Warning};
    return ReportFor(result.outcome, address, port, result.failureDetail, load);
}

// A table read in part is said so (Apply refuses it until it reads whole).
// Policies the router shows in a form Brisel cannot read stay on the router
// as they are unless the user deletes or changes them; the user is told which.
void CLoadCfgDlg::TellUnreadablePolicies()
{
    if (lastResult.Ok() && !TableReadCheck::Incomplete(config->routerCopy).empty())
        MessageDialog::Show(this, LanguageTable::Global().GetUiText("J2_TableNotWhole"), MessageDialog::Warning);
    QStringList lines;
    for (const std::string& line : TableReadCheck::Unreadable(config->routerCopy))
        lines << QString::fromStdString(line);
    if (lines.isEmpty())
        return;
    MessageDialog::Show(
        this,
        UiText::Fill(LanguageTable::Global().GetUiText("J2_UnreadablePolicies"), {lines.join(QStringLiteral("; "))}),
        MessageDialog::Information);
}

void CLoadCfgDlg::SetVisible(bool visible)
{
    progressBar->setVisible(visible);
}

// A range of 0..0 would turn the bar into a busy indicator; an empty range
// shows an empty bar instead. Once the job counts, the bar follows its count.
void CLoadCfgDlg::SetRange32(int32_t lower, int32_t upper)
{
    if (countDone < 0)
        SetBarRange(lower, upper);
}

void CLoadCfgDlg::SetBarRange(int32_t lower, int32_t upper)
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
    if (countDone < 0)
        SetBarPosition(position);
}

void CLoadCfgDlg::SetBarPosition(int32_t position)
{
    progressBar->setValue(std::clamp(position, progressBar->minimum(), progressBar->maximum()));
}

void CLoadCfgDlg::SetStatusText(const std::string& text)
{
    // After Cancel the line says the job is stopping until it has stopped;
    // the job's own next step ("Updating configuration...") would hide that.
    if (cancelAsked)
        return;
    statusLabel->setText(QString::fromStdString(text));
}

void CLoadCfgDlg::SetCommandCount(int64_t done, int64_t total)
{
    if (!countClock.isValid()) {
        countClock.start();
        countStartDone = done;
    }
    countDone = done;
    countTotal = total;
    ShowCount();
    // The bar shows the count, so the two never disagree. A count beyond what
    // the bar holds is scaled onto it.
    const int64_t limit = std::numeric_limits<int32_t>::max();
    const int64_t upper = std::max<int64_t>(total, 0);
    const int64_t at = std::clamp<int64_t>(done, 0, upper);
    if (upper <= limit) {
        SetBarRange(0, static_cast<int32_t>(upper));
        SetBarPosition(static_cast<int32_t>(at));
    } else {
        SetBarRange(0, static_cast<int32_t>(limit));
        SetBarPosition(static_cast<int32_t>(static_cast<long double>(at) * limit / upper));
    }
}

void CLoadCfgDlg::SetStage(JobStage next)
{
    stage = next;
    if (countDone >= 0)
        ShowCount();
}

void CLoadCfgDlg::ShowCount()
{
    countLabel->setText(CountText(stage, countDone, countTotal, countStartDone, countClock.elapsed()));
}

QString CLoadCfgDlg::CountText(JobStage stage, int64_t done, int64_t total, int64_t doneAtStart, int64_t elapsedMs)
{
    const LanguageTable& language = LanguageTable::Global();
    QString text = UiText::Fill(language.GetUiText(CountKey(stage)), {GroupedNumber(done), GroupedNumber(total)});
    if (const auto leftMs = PlanReview::TimeLeftMs(done, total, doneAtStart, elapsedMs))
        text += QStringLiteral("   ")
            + UiText::Fill(language.GetUiText("Prog_Left"),
                           {QString::fromStdString(PlanReview::DurationText(*leftMs))});
    return text;
}
