#include "app/CMainDlg.h"

#include "app/CAboutDlg.h"
#include "app/GotoPageModel.h"
#include "app/PolicyPageModel.h"
#include "app/ProgramIcon.h"
#include "app/Settings.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageDialog.h"
#include "jobs/CLoadCfgDlg.h"
#include "jobs/JobRunner.h"
#include "lang/LanguageTable.h"
#include "lang/UiText.h"
#include "model/QuickSetDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <array>

namespace {

// The About entry of the window's system menu.
constexpr unsigned kAboutCommand = 16;

// Column headers and widths of the policy list. The widths are pixels of a
// list font six pixels wide on average; they are scaled to the actual font.
struct Column
{
    const char* key;
    int width;
};
constexpr std::array<Column, PolicyPageModel::kColumns> kColumns = {{
    {"Index", 45},
    {"WAN_Port", 65},
    {"Policy_Proto", 45},
    {"Src_IP", 100},
    {"Src_Mask", 100},
    {"Dst_IP", 100},
    {"Dst_Mask", 100},
    {"Port_Start", 50},
    {"Port_End", 50},
}};
constexpr double kDesignAverageWidth = 6.0;
// The widest text each column can show.
constexpr std::array<const char*, PolicyPageModel::kColumns> kWidestCells = {
    "2147483647", "WAN 65535", "TCP/UDP", "255.255.255.255", "255.255.255.255",
    "255.255.255.255", "255.255.255.255", "65535", "65535"};

QStringList WanItems()
{
    return {QStringLiteral("WAN 1"), QStringLiteral("WAN 2"), QStringLiteral("WAN 3"), QStringLiteral("WAN 4")};
}

// Names the new control (tests and screenshots find controls by name) and
// places it at the rectangle given in dialog units.
template <typename Widget>
Widget* Placed(Widget* widget, const char* name, const DialogUnits& units, int x, int y, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    units.Place(widget, x, y, width, height);
    return widget;
}

QLineEdit* MakeInfoField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    return field;
}

} // namespace

CMainDlg::CMainDlg(StartUpMode mode, QWidget* parent)
    : QDialog(parent)
{
    appIcon = ProgramIcon::Icon();
    setFont(DialogUnits::DialogFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(DialogUnits(font()).ToPixels(361, 284));

    if (mode == WithStartUp)
        ChooseLanguage();
    CreateControls();
    AddAboutToSystemMenu();
    setWindowIcon(appIcon);
    SetTexts();
    SetColumns();
    cncWanList->setCurrentIndex(0);
    otherWanList->setCurrentIndex(0);
    UpdateQuickSetControls();
    ConnectControls();

    // Start-up asks for the login only once the window is on screen: the
    // queued call runs from the event loop that exec() starts.
    if (mode == WithStartUp)
        QMetaObject::invokeMethod(this, &CMainDlg::RunStartUp, Qt::QueuedConnection);
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::ChooseLanguage()
{
    LanguageTable& language = LanguageTable::Global();
    language.DetectLanguage();
    if (!language.LoadLanguage(language.language()))
        MessageDialog::Show(nullptr, QStringLiteral("Can't find language resource!"), MessageDialog::Warning);
}

// Creates the controls in tab order (Qt's default focus chain is the order of
// creation). Every control is a direct child of the window; each frame comes
// before its controls, so they stack above it.
void CMainDlg::CreateControls()
{
    const DialogUnits units(font());
    CreateRouterInfo(units);
    CreateQuickSetting(units);
    CreatePaging(units);
    CreateCommandButtons(units);
    CreatePolicyList();
    units.Place(policyList, 7, 120, 347, 112);
}

void CMainDlg::CreateRouterInfo(const DialogUnits& units)
{
    routerInfoFrame = Placed(new QGroupBox(this), "routerInfoFrame", units, 7, 3, 347, 52);
    modelLabel = Placed(new QLabel(this), "modelLabel", units, 24, 16, 33, 8);
    modelField = Placed(MakeInfoField(this), "modelField", units, 67, 14, 96, 14);
    versionLabel = Placed(new QLabel(this), "versionLabel", units, 184, 17, 47, 8);
    versionField = Placed(MakeInfoField(this), "versionField", units, 237, 14, 99, 14);
    ipLabel = Placed(new QLabel(this), "ipLabel", units, 25, 37, 40, 8);
    ipField = Placed(MakeInfoField(this), "ipField", units, 67, 34, 96, 14);
    macLabel = Placed(new QLabel(this), "macLabel", units, 186, 38, 51, 8);
    macField = Placed(MakeInfoField(this), "macField", units, 237, 35, 99, 14);
}

// The drop-down lists are placed with the height of their closed box; the
// layout's heights (42, 77) include the opened list, which Qt sizes itself.
void CMainDlg::CreateQuickSetting(const DialogUnits& units)
{
    quickSettingFrame = Placed(new QGroupBox(this), "quickSettingFrame", units, 7, 57, 347, 49);
    quickSetBox = Placed(new QCheckBox(this), "quickSetBox", units, 39, 74, 127, 10);
    cncWanList = Placed(new QComboBox(this), "cncWanList", units, 169, 72, 81, 12);
    cncWanList->addItems(WanItems());
    othersLabel = Placed(new QLabel(this), "othersLabel", units, 51, 90, 113, 8);
    otherWanList = Placed(new QComboBox(this), "otherWanList", units, 169, 88, 81, 12);
    otherWanList->addItems(WanItems());
    quickSetButton = Placed(new QPushButton(this), "quickSetButton", units, 277, 71, 50, 14);
}

void CMainDlg::CreatePaging(const DialogUnits& units)
{
    policySettingFrame = Placed(new QGroupBox(this), "policySettingFrame", units, 7, 109, 347, 148);
    prevButton = Placed(new QPushButton(this), "prevButton", units, 27, 238, 50, 14);
    nextButton = Placed(new QPushButton(this), "nextButton", units, 83, 238, 50, 14);
    gotoLabel = Placed(new QLabel(this), "gotoLabel", units, 232, 240, 34, 8);
    gotoList = Placed(new QComboBox(this), "gotoList", units, 275, 238, 52, 12);
    gotoPages = new GotoPageModel(gotoList);
    gotoList->setModel(gotoPages);
    // The list may be long: never measure every entry for the box's width.
    gotoList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    gotoList->setMaxVisibleItems(10);
}

void CMainDlg::CreateCommandButtons(const DialogUnits& units)
{
    clearAllButton = Placed(new QPushButton(this), "clearAllButton", units, 12, 263, 50, 14);
    saveButton = Placed(new QPushButton(this), "saveButton", units, 104, 263, 50, 14);
    loadButton = Placed(new QPushButton(this), "loadButton", units, 159, 263, 50, 14);
    applyButton = Placed(new QPushButton(this), "applyButton", units, 239, 261, 50, 16);
    applyButton->setDefault(true);   // Enter means Apply
    exitButton = Placed(new QPushButton(this), "exitButton", units, 296, 261, 50, 16);
}

void CMainDlg::CreatePolicyList()
{
    policyList = new QTableView(this);
    policyList->setObjectName(QStringLiteral("policyList"));
    pageModel = new PolicyPageModel(policyList);
    policyList->setModel(pageModel);
    policyList->setShowGrid(true);
    policyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    policyList->setSelectionMode(QAbstractItemView::SingleSelection);
    policyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    policyList->verticalHeader()->hide();
    policyList->setWordWrap(false);
    policyList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hover selection: the row under the pointer is selected at once, so a
    // click always acts on the row under the pointer.
    policyList->setMouseTracking(true);
    const int rowHeight = policyList->fontMetrics().height() + 3;
    policyList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    policyList->verticalHeader()->setDefaultSectionSize(rowHeight);
}

void CMainDlg::SetTexts()
{
    setWindowTitle(UiText::Get("MainTitle"));
    quickSettingFrame->setTitle(UiText::Get("Frame0"));
    othersLabel->setText(UiText::Get("WAN_Other"));
    quickSetBox->setText(UiText::Get("WAN_CNC"));
    quickSetButton->setText(UiText::Get("Frame0"));
    routerInfoFrame->setTitle(UiText::Get("Frame1"));
    modelLabel->setText(UiText::Get("Select_Model"));
    versionLabel->setText(UiText::Get("Select_Version"));
    ipLabel->setText(UiText::Get("Select_IP"));
    macLabel->setText(UiText::Get("Select_Mac"));
    policySettingFrame->setTitle(UiText::Get("Frame2"));
    gotoLabel->setText(UiText::Get("Goto"));
    prevButton->setText(UiText::Get("Btn_Prev"));
    nextButton->setText(UiText::Get("Btn_Next"));
    clearAllButton->setText(UiText::Get("Btn_ClearAll"));
    applyButton->setText(UiText::Get("Btn_Apply"));
    exitButton->setText(UiText::Get("Btn_Exit"));
    saveButton->setText(UiText::Get("Btn_Save"));
    loadButton->setText(UiText::Get("Btn_Load"));
}

void CMainDlg::SetColumns()
{
    QStringList headers;
    for (const Column& column : kColumns)
        headers << UiText::Get(column.key);
    pageModel->SetHeaders(headers);

    // The widths keep their proportions, scaled from the design font to ours,
    // but a column never gets narrower than its widest possible cell or the
    // longest word of its header: no text is cut off. Headers wrap onto a
    // second line instead.
    const double scale = DialogUnits(policyList->font()).baseX() / kDesignAverageWidth;
    QHeaderView* header = policyList->horizontalHeader();
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    header->setSectionResizeMode(QHeaderView::Fixed);
    const QFontMetrics cellMetrics(policyList->font());
    const QFontMetrics headerMetrics(header->font());
    const int padding = 3 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    for (int i = 0; i < int(kColumns.size()); ++i) {
        int needed = cellMetrics.horizontalAdvance(QString::fromLatin1(kWidestCells[i]));
        for (const QString& word : headers.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            needed = std::max(needed, headerMetrics.horizontalAdvance(word));
        header->resizeSection(i, std::max(int(kColumns[i].width * scale + 0.5), needed + padding));
    }
    header->setFixedHeight(2 * headerMetrics.lineSpacing() + 8);
}

void CMainDlg::ConnectControls()
{
    connect(policyList, &QTableView::entered, this, [this](const QModelIndex& index) {
        if (index.isValid())
            policyList->selectRow(index.row());
    });
    connect(policyList, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OnPolicyClicked();
    });
    connect(prevButton, &QPushButton::clicked, this, &CMainDlg::OnPrev);
    connect(nextButton, &QPushButton::clicked, this, &CMainDlg::OnNext);
    connect(gotoList, &QComboBox::activated, this, &CMainDlg::OnGoto);
    connect(quickSetBox, &QCheckBox::clicked, this, &CMainDlg::UpdateQuickSetControls);
    connect(quickSetButton, &QPushButton::clicked, this, &CMainDlg::OnQuickSet);
    connect(clearAllButton, &QPushButton::clicked, this, &CMainDlg::OnClearAll);
    connect(saveButton, &QPushButton::clicked, this, &CMainDlg::OnSave);
    connect(loadButton, &QPushButton::clicked, this, &CMainDlg::OnLoad);
    connect(applyButton, &QPushButton::clicked, this, &CMainDlg::OnApply);
    connect(exitButton, &QPushButton::clicked, this, &CMainDlg::OnExit);
}

// On Windows the About entry goes into the window's own system menu. Other
// platforms give applications no access to the window manager's menu; there
// the entry sits in the window's context menu (right click on the window).
void CMainDlg::AddAboutToSystemMenu()
{
#ifdef Q_OS_WIN
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (menu) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const std::wstring text = UiText::Get("About_Menu").toStdWString();
        AppendMenuW(menu, MF_STRING, kAboutCommand, text.c_str());
    }
#endif
}

bool CMainDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
#ifdef Q_OS_WIN
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_SYSCOMMAND
        && (msg->wParam & 0xFFF0) == kAboutCommand) {
        ShowAbout();
        *result = 0;
        return true;
    }
#endif
    return QDialog::nativeEvent(eventType, message, result);
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event)
{
#ifdef Q_OS_WIN
    QDialog::contextMenuEvent(event);
#else
    QMenu menu(this);
    menu.addAction(UiText::Get("About_Menu"), this, &CMainDlg::ShowAbout);
    menu.exec(event->globalPos());
#endif
}

void CMainDlg::ShowAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CMainDlg::UpdateQuickSetControls()
{
    const bool ticked = quickSetBox->isChecked();
    cncWanList->setEnabled(ticked);
    otherWanList->setEnabled(ticked);
    quickSetButton->setEnabled(ticked);
}

void CMainDlg::SelectWan(QComboBox* list, int32_t wan)
{
    const int32_t item = wan < 1 ? 0 : wan - 1;
    list->setCurrentIndex(item < list->count() ? item : -1);
}

void CMainDlg::ShowPage(int32_t page)
{
    currentPage = page;
    const int64_t first = int64_t(currentPage) * PAGE_ROWS + 1;
    pageModel->BeginPage(first);
    // A plain scan, not a binary search: it costs well under a millisecond
    // for 100,000 policies and shows every record of the page even if a
    // router listed its indices out of order.
    const auto& used = config.usedIndices;
    const size_t count = std::min(used.size(), config.policies.size());
    for (size_t j = 0; j < count; ++j) {
        if (used[j] >= first && used[j] < first + PAGE_ROWS)
            pageModel->FormatRow(*config.policies[j]);
    }
    pageModel->EndPage();

    gotoPages->Rebuild(int64_t(config.lastIndex) / PAGE_ROWS + 1, currentPage);
    gotoList->setCurrentIndex(gotoPages->RowOf(currentPage));

    if (config.defaultEntries.size() == size_t(config.matchedDefaults)) {
        quickSetBox->setChecked(true);
        UpdateQuickSetControls();
        SelectWan(cncWanList, config.cncWan);
        SelectWan(otherWanList, config.otherWan);
    }
}

void CMainDlg::OnPrev()
{
    if (currentPage - 1 >= 0)
        ShowPage(currentPage - 1);
}

void CMainDlg::OnNext()
{
    if (config.lastIndex / PAGE_ROWS >= currentPage + 1)
        ShowPage(currentPage + 1);
}

void CMainDlg::OnGoto(int entry)
{
    const int32_t page = gotoPages->PageAt(entry);
    if (page >= 0)
        ShowPage(page);
}

int32_t CMainDlg::SelectedIndex() const
{
    const QModelIndexList rows = policyList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return 0;
    int first = rows.first().row();
    for (const QModelIndex& row : rows)
        first = std::min(first, row.row());
    // Rows past the highest possible index have no number and give 0.
    return static_cast<int32_t>(pageModel->IndexOfRow(first));
}

void CMainDlg::OnPolicyClicked()
{
    const int32_t index = SelectedIndex();
    if (index < 1)
        return;
    RunEditor(index);
    ShowPage(currentPage);
}

void CMainDlg::RunEditor(int32_t index)
{
    CPolicySetDlg editor(this);
    editor.Edit(config.PolicyAt(index), index);
    const int result = editor.exec();
    if (result == CPolicySetDlg::ResultOK) {
        if (std::unique_ptr<PolicyRecord> created = editor.TakeNewRecord())
            config.InsertPolicy(std::move(created));
    } else if (result == CPolicySetDlg::ResultClear) {
        config.RemovePolicy(index);
        StepBackAfterClear();
    }
}

// After a clear the page steps back while it starts at or beyond the highest
// index, so clearing the last policies of a page does not leave it stranded.
void CMainDlg::StepBackAfterClear()
{
    while (currentPage > 0 && int64_t(currentPage) * PAGE_ROWS >= config.lastIndex)
        --currentPage;
}

void CMainDlg::RunStartUp()
{
    const Settings::Login remembered = Settings::ReadLogin();
    CLoginDlg login({remembered.routerAddress, remembered.userName, QString()}, this);
    if (login.exec() != CLoginDlg::ResultOK) {
        reject();
        return;
    }
    lastLogin = login.Entered();
    // The password stays in memory only.
    Settings::WriteLogin({lastLogin.routerAddress, lastLogin.userName});
    if (RunLoadJob() == -1)
        return;
    infoMac = QString::fromStdString(config.routerInfo.macAddress);
    infoModel = QString::fromStdString(config.routerInfo.model);
    infoVersion = QString::fromStdString(config.routerInfo.firmwareVersion);
    ShowRouterInfo();
    ShowPage(0);
}

void CMainDlg::ShowRouterInfo()
{
    modelField->setText(infoModel);
    ipField->setText(lastLogin.routerAddress);
    versionField->setText(infoVersion);
    macField->setText(infoMac);
}

int CMainDlg::RunLoadJob()
{
    const int code = RunRouterJob(1);
    if (code == CLoadCfgDlg::EndConnectFailed || code == CLoadCfgDlg::EndLoginFailed
        || code == CLoadCfgDlg::EndLoginRefused) {
        reject();
        return -1;
    }
    return 0;
}

void CMainDlg::OnQuickSet()
{
    const int32_t cnc = cncWanList->currentIndex() + 1;
    const int32_t others = otherWanList->currentIndex() + 1;
    if (QuickSetDefaults::QuickSet(config, cnc, others) == 0)
        ShowFailure("Index_Overflow");
    ShowPage(currentPage);
}

void CMainDlg::OnClearAll()
{
    config.ClearTable();
    ShowPage(0);
}

void CMainDlg::OnSave()
{
    const QString path = FileDialog::GetSaveFileName(this);
    if (!path.isEmpty())
        SaveFile(path);
}

void CMainDlg::SaveFile(const QString& path)
{
    const JobResult result = JobRunner(config, LanguageTable::Global()).RunJob(JobSaveFile, path, QString(), QString());
    // The user must not walk away believing the table is saved.
    if (result == JobFileOpenFailed)
        ShowFailure("File_SaveFail");
}

void CMainDlg::OnLoad()
{
    CSaveLoadDlg dialog(this);
    if (dialog.exec() != 1)
        return;
    LoadFile(dialog.filePath(), dialog.mode(), dialog.index());
}

void CMainDlg::LoadFile(const QString& path, int32_t mode, int32_t index)
{
    if (mode == 0) {
        // Replacing empties the table first; make sure the file can be read
        // before anything is thrown away, or the next Apply would delete
        // every policy on the router.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowFailure("File_OpenFail");
            return;
        }
        file.close();
        OnClearAll();
    }
    const JobResult result = JobRunner(config, LanguageTable::Global())
                                 .RunJob(JobLoadFile, path, QString::number(index), QString());
    if (result == JobFileOpenFailed)
        ShowFailure("File_OpenFail");
    else if (result == JobIndexOverflow)
        ShowFailure("Index_Overflow");
    ShowPage(currentPage);
}

void CMainDlg::ShowFailure(const char* key)
{
    MessageDialog::Show(this, UiText::Get(key), MessageDialog::Warning);
}

int CMainDlg::RunRouterJob(int loadMode)
{
    CLoadCfgDlg progress(this);
    progress.SetJob(loadMode, lastLogin, &config);
    return progress.exec();
}

void CMainDlg::OnApply()
{
    RunRouterJob(0);
    ShowPage(currentPage);
}

void CMainDlg::OnExit()
{
    reject();
}
