// Renders every window of the program in the three interface languages to
// PNG files, for a visual check of the layouts, and the program icon at 256
// pixels (icon.png). Usage: brisel_screenshots DIR
// Not part of the program; scripts/screenshots.sh runs it under Xvfb.

#include "app/CAboutDlg.h"
#include "app/CMainDlg.h"
#include "app/CPolicyApp.h"
#include "app/ProgramIcon.h"
#include "app/Settings.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/FileDialog.h"
#include "dialogs/HelpDlg.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/RestoreDlg.h"
#include "dialogs/ReviewDlg.h"
#include "dialogs/CLoadCfgDlg.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "lang/QtTranslation.h"
#include "lang/UiText.h"
#include "model/ApplyPlan.h"
#include "model/PlanReview.h"
#include "model/PolicyRecord.h"
#include "model/TextConvert.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Indexed by the language number in CaptureLanguage, so the order has to follow LanguageTable's
// numbering; each name prefixes that language's files.
const char* const kLanguageNames[] = {"en", "zh_CN", "zh_TW"};

// Shows the window, lets pending events run, grabs its pixels to `file` and hides it again, so
// only one window at a time is on screen.
void Capture(QWidget& window, const QString& file)
{
    window.show();
    // Events posted while the first round is handled, such as layout or paint requests, are
    // handled by the second round before the grab.
    QApplication::processEvents();
    QApplication::processEvents();
    // A failed save is only reported, and the run goes on with the next window.
    if (!window.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    window.hide();
}

// Every sample shares the same source and destination networks and ports 1024 to 65535; only the
// index, protocol and WAN differ.
std::unique_ptr<PolicyRecord> SamplePolicy(int32_t index, int32_t protocol, uint16_t wan)
{
    auto record = std::make_unique<PolicyRecord>();
    record->index = index;
    record->protocol = protocol;
    record->srcAddr = TextConvert::DottedToAddr("192.168.1.0");
    record->srcMask = TextConvert::DottedToAddr("255.255.255.0");
    record->dstAddr = TextConvert::DottedToAddr("203.0.113.0");
    record->dstMask = TextConvert::DottedToAddr("255.255.255.0");
    record->portStart = 1024;
    record->portEnd = 65535;
    record->wan = wan;
    return record;
}

void SetField(CMainDlg& window, const char* name, const char* text)
{
    // The field is looked up by object name, so these names must match the ones CMainDlg gives its
    // line edits.
    window.findChild<QLineEdit*>(QLatin1String(name))->setText(QLatin1String(text));
}

void FillSample(CMainDlg& window)
{
    SetField(window, "modelField", "R5500");
    SetField(window, "versionField", "2.10.4");
    SetField(window, "ipField", "192.168.1.1");
    SetField(window, "macField", "00:1A:2B:3C:4D:5E");
    const int32_t protocols[] = {0, 7, 8, 9, 4};
    // The router holds what the table shows, and policy 8.
    RouterConfig& config = window.Config();
    // Inserts policies 1, 3, 5, 7 and 9, with protocols 0, 7, 8, 9 and 4 and WANs 1, 2, 3, 4 and 1
    // from i % 4 + 1.
    for (int32_t i = 0; i < 5; ++i)
        config.InsertPolicy(SamplePolicy(i * 2 + 1, protocols[i], uint16_t(i % 4 + 1)));
    config.InsertPolicy(SamplePolicy(37, 1, 2));
    config.InsertPolicy(SamplePolicy(8, 0, 1));
    // Each table policy is marked as held by the router and the list as read, so the table starts
    // with nothing pending.
    for (const auto& policy : config.policies)
        config.routerCopy.SetHeld(*policy);
    config.routerCopy.SetListKnown(true);
    // Two changes not yet applied: an edited policy and a cleared one.
    config.PolicyAt(3)->wan = 3;
    // The WAN is written straight into the record, so the table is told of the change afterwards.
    config.TableChanged();
    // Policy 8 stays held by the router, so removing it from the table leaves a clear to apply.
    config.RemovePolicy(8);
    window.ShowPage(0);
}

// The review of a router holding the sample policies, with one edited, one
// added and one cleared.
QString SampleReview()
{
    RouterConfig config;
    // The router holds 1, 3, 5 and 37, but the table gets only 1, 3 and 5, so 37 becomes a policy
    // to clear.
    for (int32_t index : {1, 3, 5, 37}) {
        const auto held = SamplePolicy(index, index == 37 ? 1 : 0, 1);
        config.routerCopy.SetHeld(*held);
        if (index != 37)
            config.InsertPolicy(SamplePolicy(index, 0, 1));
    }
    config.routerCopy.SetListKnown(true);
    config.PolicyAt(3)->wan = 2;
    config.PolicyAt(3)->protocol = 7;
    // Policy 8 is in the table but not on the router, so the plan adds it.
    config.InsertPolicy(SamplePolicy(8, 8, 3));
    // The plan built from the table against the router copy is turned into text, with its keys
    // looked up in the current language.
    const std::string text = PlanReview::Text(
        ApplyPlan::Build(config), config.routerCopy, [](const char* key) { return UiText::Get(key).toStdString(); },
        2800);
    return QString::fromStdString(text);
}

// Two snapshots of the sample router and one of another site at the same
// address, in a folder of their own.
void WriteSampleSnapshots(const SnapshotStore& store)
{
    std::vector<PolicyRecord> policies;
    for (int32_t index : {1, 3, 5, 7, 9, 37})
        policies.push_back(*SamplePolicy(index, 0, 1));
    const QDateTime taken(QDate(2026, 5, 21), QTime(14, 30, 5), Qt::UTC);
    store.Write(QStringLiteral("00:1A:2B:3C:4D:5E"), QStringLiteral("192.168.1.1"), policies, taken);
    // pop_back drops 37, the last one pushed, so the later snapshot holds five policies to the
    // first one's six.
    policies.pop_back();
    store.Write(QStringLiteral("00:1A:2B:3C:4D:5E"), QStringLiteral("192.168.1.1"), policies, taken.addDays(2));
    // A different MAC at the same IP, taken between the other two, so the store holds another site
    // at that address.
    store.Write(QStringLiteral("00:1A:2B:77:88:99"), QStringLiteral("192.168.1.1"), {*SamplePolicy(2, 8, 2)},
                taken.addDays(1));
}

// Captures every question the main window asks while `act` runs, answering No.
void CaptureQuestions(CMainDlg& window, const QString& file, const std::function<void()>& act)
{
    // Each question becomes a dialog captured to `file`, so a later question in the same run
    // overwrites the earlier image.
    MessageDialog::SetQuestionHandler([&window, &file](const QString& text) {
        const auto box = MessageDialog::CreateQuestion(&window, text);
        Capture(*box, file);
        return false;
    });
    act();
    // The handler is cleared so that no later question is captured into this file.
    MessageDialog::SetQuestionHandler(nullptr);
}

// Loads a file with two faulty lines through the Load dialog, so the check's
// question shows.
void LoadFaultyFile(CMainDlg& window)
{
    // The temporary folder and its file are deleted when this function returns, which is after the
    // Load dialog has read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("policies.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("0,192.168.1.0,255.255.255.0,1024,65535,1,203.0.113.0,255.255.255.0\r\n"
               "12,192.168.1.0,255.255.255.0,0,0,1,203.0.113.0,255.255.255.0\r\n"
               "1,1.0.1.0,24\r\n");
    file.close();
    // The Load button opens its dialog modally, so the dialog is answered from this timer, which
    // keeps firing inside the dialog's event loop.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &window, [&answer, &path] {
        auto* dialog = qobject_cast<CSaveLoadDlg*>(QApplication::activeModalWidget());
        // Until the Load dialog is up and visible, each tick does nothing and the timer keeps
        // polling every 5 ms.
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is stopped first, so only one tick drives the dialog.
        answer.stop();
        // The path is queued before Browse is clicked, so Browse picks it up.
        FileDialog::SetNextFileName(path);
        dialog->findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    answer.start(5);
    window.findChild<QPushButton*>(QStringLiteral("loadButton"))->click();
}

void CaptureLanguage(int language, const QDir& dir)
{
    // This language's texts and Qt's own translations are loaded before any window is built, so
    // every window below is created in that language.
    LanguageTable::Global().LoadLanguage(language);
    QtTranslation::Install(language);
    const QString prefix = dir.filePath(QString::fromLatin1(kLanguageNames[language]) + QLatin1Char('_'));

    // WithoutStartUp leaves out the start-up work, so no login dialog appears over the window.
    CMainDlg mainWindow(CMainDlg::WithoutStartUp);
    FillSample(mainWindow);
    Capture(mainWindow, prefix + QStringLiteral("main.png"));
    // The filter in force: the matches only, and how many of the table they are.
    auto* filter = mainWindow.findChild<QLineEdit*>(QStringLiteral("filterField"));
    filter->setText(QStringLiteral("tcp"));
    Capture(mainWindow, prefix + QStringLiteral("main_filter.png"));
    // The filter is cleared again so that the question captures below see the whole table.
    filter->clear();
    // Rejecting the main window asks whether to exit; the question is captured and answered No.
    CaptureQuestions(mainWindow, prefix + QStringLiteral("question_exit.png"), [&] { mainWindow.reject(); });
    CaptureQuestions(mainWindow, prefix + QStringLiteral("question_reload.png"),
                     [&] { mainWindow.findChild<QPushButton*>(QStringLiteral("reloadButton"))->click(); });
    // The window is shown around the load, so the Load dialog and the check's question open over a
    // visible window.
    mainWindow.show();
    CaptureQuestions(mainWindow, prefix + QStringLiteral("question_load.png"), [&] { LoadFaultyFile(mainWindow); });
    mainWindow.hide();

    ReviewDlg review(SampleReview());
    Capture(review, prefix + QStringLiteral("review.png"));

    // The snapshots live in a temporary folder that is removed at the end of this call, so no
    // sample snapshots are left behind.
    QTemporaryDir snapshotDir;
    const SnapshotStore snapshots(snapshotDir.path());
    WriteSampleSnapshots(snapshots);
    // The dialog is opened for the sample router's MAC and IP, the IP that the other site shares.
    RestoreDlg restore(snapshots, QStringLiteral("00:1A:2B:3C:4D:5E"), QStringLiteral("192.168.1.1"));
    Capture(restore, prefix + QStringLiteral("restore.png"));

    CAboutDlg about;
    Capture(about, prefix + QStringLiteral("about.png"));

    HelpDlg help(language);
    Capture(help, prefix + QStringLiteral("help.png"));

    const Settings::Login remembered = Settings::ReadLogin();
    // The dialog is prefilled from the stored login with an empty password, as a password is never
    // stored.
    CLoginDlg login(
        {remembered.routerAddress, remembered.userName, QString(), remembered.perCharacter, remembered.readBack});
    Capture(login, prefix + QStringLiteral("login.png"));

    CPolicySetDlg editor;
    auto record = SamplePolicy(12, 0, 2);
    editor.Edit(record.get(), 12);
    Capture(editor, prefix + QStringLiteral("policy.png"));

    CSaveLoadDlg load;
    Capture(load, prefix + QStringLiteral("load.png"));

    // Shown without running their event loops long enough for a job to start.
    CLoadCfgDlg progress;
    // Each progress dialog gets a request and the window's config but is never run, so only its
    // texts, stage and counts show.
    progress.SetJob(CLoadCfgDlg::RequestFor(JobKind::Load, RouterLogin()), &mainWindow.Config());
    progress.SetStatusText(LanguageTable::Global().GetUiText("Login").toStdString());
    Capture(progress, prefix + QStringLiteral("progress.png"));
    // A reload shows its count and Cancel.
    CLoadCfgDlg reloadProgress;
    reloadProgress.SetJob(CLoadCfgDlg::RequestFor(JobKind::Load, RouterLogin()), &mainWindow.Config());
    reloadProgress.SetLoadCancellable(true);
    reloadProgress.SetStatusText(LanguageTable::Global().GetUiText("Loading").toStdString());
    reloadProgress.SetStage(JobStage::Reading);
    reloadProgress.SetCommandCount(2058, 8011);
    Capture(reloadProgress, prefix + QStringLiteral("progress_reload.png"));
    // An apply names the stage its count is in, and offers Cancel.
    CLoadCfgDlg applyProgress;
    applyProgress.SetJob(CLoadCfgDlg::RequestFor(JobKind::Apply, RouterLogin()), &mainWindow.Config());
    applyProgress.SetStatusText(LanguageTable::Global().GetUiText("Updating").toStdString());
    applyProgress.SetStage(JobStage::ReadingBack);
    applyProgress.SetCommandCount(7058, 8001);
    Capture(applyProgress, prefix + QStringLiteral("progress_apply.png"));

    // The warnings a router job can end with, captioned as the program shows
    // them: with its name.
    const LanguageTable& texts = LanguageTable::Global();
    for (const char* key : {"Apply_Incomplete", "Load_Incomplete", "Load_ReadFail", "Main_Snapshot"}) {
        // The warning has no parent and takes the application's name as its caption, as the
        // program titles these warnings.
        const auto box = MessageDialog::Create(nullptr, texts.GetUiText(key), QCoreApplication::applicationName(),
                                               MessageDialog::Warning);
        // Each key gets its own file after the language prefix, such as
        // message_Load_Incomplete.png.
        Capture(*box, prefix + QStringLiteral("message_%1.png").arg(QString::fromLatin1(key)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    CPolicyApp app(argc, argv);
    // Sets the application name, which the warnings' captions and the settings store both read.
    CPolicyApp::NameApplication();
    // The output folder is the first argument, in the local 8-bit encoding, or else a screenshots
    // folder in the current directory.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    // mkpath also succeeds when the folder already exists; only a failure to create it stops the
    // run.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
    ProgramIcon::Render(256).save(dir.filePath(QStringLiteral("icon.png")));
    // English runs first, then Traditional and Simplified Chinese; each run overwrites that
    // language's files from any earlier run.
    for (int language : {LanguageTable::English, LanguageTable::TraditionalChinese, LanguageTable::SimplifiedChinese})
        CaptureLanguage(language, dir);
    return 0;
}
