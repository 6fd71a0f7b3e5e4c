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
#include "dialogs/MessageDialog.h"
#include "jobs/CLoadCfgDlg.h"
#include "lang/LanguageTable.h"
#include "model/PolicyRecord.h"
#include "model/TextConvert.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

const char* const kLanguageNames[] = {"en", "zh_CN", "zh_TW"};

void Capture(QWidget& window, const QString& file)
{
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
    if (!window.grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    window.hide();
}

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
    window.findChild<QLineEdit*>(QLatin1String(name))->setText(QLatin1String(text));
}

void FillSample(CMainDlg& window)
{
    SetField(window, "modelField", "R5500");
    SetField(window, "versionField", "2.10.4");
    SetField(window, "ipField", "192.168.1.1");
    SetField(window, "macField", "00:1A:2B:3C:4D:5E");
    const int32_t protocols[] = {0, 7, 8, 9, 4};
    for (int32_t i = 0; i < 5; ++i)
        window.Config().InsertPolicy(SamplePolicy(i * 2 + 1, protocols[i], uint16_t(i % 4 + 1)));
    window.Config().InsertPolicy(SamplePolicy(37, 1, 2));
    window.ShowPage(0);
}

void CaptureLanguage(int language, const QDir& dir)
{
    LanguageTable::Global().LoadLanguage(language);
    const QString prefix = dir.filePath(QString::fromLatin1(kLanguageNames[language]) + QLatin1Char('_'));

    CMainDlg mainWindow(CMainDlg::WithoutStartUp);
    FillSample(mainWindow);
    Capture(mainWindow, prefix + QStringLiteral("main.png"));

    CAboutDlg about;
    Capture(about, prefix + QStringLiteral("about.png"));

    const Settings::Login remembered = Settings::ReadLogin();
    CLoginDlg login({remembered.routerAddress, remembered.userName, QString()});
    Capture(login, prefix + QStringLiteral("login.png"));

    CPolicySetDlg editor;
    auto record = SamplePolicy(12, 0, 2);
    editor.Edit(record.get(), 12);
    Capture(editor, prefix + QStringLiteral("policy.png"));

    CSaveLoadDlg load;
    Capture(load, prefix + QStringLiteral("load.png"));

    // Shown without running its event loop long enough for the job to start.
    CLoadCfgDlg progress;
    progress.SetJob(1, RouterLogin(), &mainWindow.Config());
    progress.SetStatusText(LanguageTable::Global().GetUiText("Login").toStdString());
    Capture(progress, prefix + QStringLiteral("progress.png"));

    // The warnings a router job can end with.
    const LanguageTable& texts = LanguageTable::Global();
    for (const char* key : {"Apply_Incomplete", "Load_Incomplete", "Load_ReadFail"}) {
        const auto box = MessageDialog::Create(nullptr, texts.GetUiText(key), texts.GetUiText("MainTitle"),
                                               MessageDialog::Warning);
        Capture(*box, prefix + QStringLiteral("message_%1.png").arg(QString::fromLatin1(key)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    CPolicyApp app(argc, argv);
    CPolicyApp::NameApplication();
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
    ProgramIcon::Render(256).save(dir.filePath(QStringLiteral("icon.png")));
    for (int language : {LanguageTable::English, LanguageTable::TraditionalChinese, LanguageTable::SimplifiedChinese})
        CaptureLanguage(language, dir);
    return 0;
}
