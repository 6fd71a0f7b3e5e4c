#include "app/CMainDlg.h"

#include "app/CAboutDlg.h"
#include "app/GotoPageModel.h"
#include "app/PageCellDelegate.h"
#include "app/PolicyPageModel.h"
#include "app/ProgramIcon.h"
#include "app/Settings.h"
#include "connection/RouterTiming.h"
#include "dialogs/ApplyReportDlg.h"
#include "dialogs/CLoadCfgDlg.h"
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/HelpDlg.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/MnemonicText.h"
#include "dialogs/NamedComboAccessible.h"
#include "dialogs/RestoreDlg.h"
#include "dialogs/ReviewDlg.h"
#include "jobs/JobRunner.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"
#include "lang/QtTranslation.h"
#include "lang/UiText.h"
#include "model/ApplyPlan.h"
#include "model/ApplySettlement.h"
#include "model/IndexedPolicyFile.h"
#include "model/LineReader.h"
#include "model/PlanReview.h"
#include "model/PolicyFileCheck.h"
#include "model/QuickSetDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollBar>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>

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
    "2147483647",      "WAN 65535", "TCP/UDP", "255.255.255.255", "255.255.255.255", "255.255.255.255",
    "255.255.255.255", "65535",     "65535"};

QStringList WanItems()
{
    return {QStringLiteral("WAN 1"), QStringLiteral("WAN 2"), QStringLiteral("WAN 3"), QStringLiteral("WAN 4")};
}

// Where the window remembers its choices, beside the login.
const QString kLoginSection = QStringLiteral("Login");
const QString kMergeNetworks = QStringLiteral("Merge Networks");
const QString kProviderFile = QStringLiteral("Provider File");

// The first flagged lines a Load question lists; the rest are counted.
constexpr size_t kListedFlags = 20;

// The narrowest width at which the header text wraps onto at most two lines.
int TwoLineWidth(const QFontMetrics& metrics, const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int best = metrics.horizontalAdvance(text);
    for (qsizetype split = 1; split < words.size(); ++split) {
        const int first = metrics.horizontalAdvance(words.mid(0, split).join(QLatin1Char(' ')));
        const int second = metrics.horizontalAdvance(words.mid(split).join(QLatin1Char(' ')));
        best = std::min(best, std::max(first, second));
    }
    return best;
}

QString FlagReason(const PolicyFileCheck::Flag& flag)
{
    switch (flag.problem) {
    case PolicyFileCheck::FieldCount: return UiText::Format("Input_BadFields", int64_t(flag.detail));
    case PolicyFileCheck::Protocol: return UiText::Get("Main_BadProtocol");
    case PolicyFileCheck::Port: return UiText::Get("Main_BadPort");
    case PolicyFileCheck::PortOrder: return UiText::Get("Main_BadOrder");
    case PolicyFileCheck::Wan: return UiText::Get("Main_BadWan");
    case PolicyFileCheck::Address: return UiText::Format("Main_BadAddress", int64_t(flag.detail));
    }
    return QString();
}

QString IndexedFlagReason(const IndexedPolicyFile::Flag& flag)
{
    switch (flag.problem) {
    case IndexedPolicyFile::Index: return UiText::Get("Ux_BadIndex");
    case IndexedPolicyFile::RepeatedIndex: return UiText::Format("Ux_RepeatedIndex", int64_t(flag.detail));
    case IndexedPolicyFile::FieldCount: return UiText::Format("Ux_IndexedFields", int64_t(flag.detail));
    case IndexedPolicyFile::Protocol: return UiText::Get("Main_BadProtocol");
    case IndexedPolicyFile::Port: return UiText::Get("Main_BadPort");
    case IndexedPolicyFile::PortOrder: return UiText::Get("Main_BadOrder");
    case IndexedPolicyFile::Wan: return UiText::Get("Main_BadWan");
    case IndexedPolicyFile::Address: return UiText::Format("Main_BadAddress", int64_t(flag.detail));
    }
    return QString();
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
    providerFile = QString::fromStdU16String(DefaultsLocation::DefaultsFile().u16string());
    providerFileRead = QuickSetDefaults::LoadDefaults(config, DefaultsLocation::DefaultsFile()) != 0;
    appIcon = ProgramIcon::Icon();
    setFont(DialogUnits::DialogFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);

    if (mode == WithStartUp)
        ChooseLanguage();
    // Before the first drop-down list exists: its interface is made once.
    NamedComboAccessible::Install();
    CreateControls();
    AddAboutToSystemMenu();
    setWindowIcon(appIcon);
    SetTexts();
    SetAccessibleNames();
    SetColumns();
    SizeWindow();
    cncWanList->setCurrentIndex(0);
    otherWanList->setCurrentIndex(0);
    pageSizeList->setCurrentIndex(0);
    filterCount->hide();
    if (mode == WithStartUp)
        SetPageRows(Settings::ReadRowsPerPage());
    // The remembered choices are read and written only by the real program,
    // never by a window built for tests or screenshots.
    rememberChoices = mode == WithStartUp;
    if (rememberChoices) {
        mergeNetworksBox->setChecked(Settings::ReadSetting(kLoginSection, kMergeNetworks, QStringLiteral("0")) == "1");
        const QString chosen = Settings::ReadSetting(kLoginSection, kProviderFile, QString());
        if (!chosen.isEmpty())
            ReadProviderFile(chosen);
    }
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
    QtTranslation::Install(language.language());
}

// Names the new control (tests and screenshots find controls by name), places
// it at the rectangle given in dialog units and remembers how it follows a
// resize of the window.
template <typename Widget>
Widget* CMainDlg::Placed(Widget* widget, const char* name, const DialogUnits& units, QRect rect, int anchor)
{
    widget->setObjectName(QLatin1String(name));
    units.Place(widget, rect.x(), rect.y(), rect.width(), rect.height());
    anchored.push_back({widget, widget->geometry(), anchor});
    return widget;
}

// Creates the controls in tab order (Qt's default focus chain is the order of
// creation). Every control is a direct child of the window; each frame comes
// before its controls, so they stack above it. The layout is given in dialog
// units for the smallest window; the list takes any room beyond it.
void CMainDlg::CreateControls()
{
    const DialogUnits units(font());
    CreateRouterInfo(units);
    CreateQuickSetting(units);
    policySettingFrame = Placed(new QGroupBox(this), "policySettingFrame", units, {7, 109, 436, 174},
                                GrowWidth | GrowHeight);
    CreateFilter(units);
    CreatePolicyList(units);
    CreatePaging(units);
    CreateCommandButtons(units);
    baseSize = units.ToPixels(450, 310);
    MakeRoomForProviderFile(units);
    setMinimumSize(baseSize);
}

// The provider file's line sits at the foot of the Quick Setting frame: the
// frame grows by one row and everything below it moves down by as much.
void CMainDlg::MakeRoomForProviderFile(const DialogUnits& units)
{
    constexpr int kRowHeight = 15;
    const int extra = units.ToPixels(0, kRowHeight).height();
    const int frameBottom = quickSettingFrame->geometry().bottom();
    for (Anchored& item : anchored) {
        if (item.widget == quickSettingFrame)
            item.base.setHeight(item.base.height() + extra);
        else if (item.base.top() > frameBottom)
            item.base.translate(0, extra);
        item.widget->setGeometry(item.base);
    }
    baseSize.setHeight(baseSize.height() + extra);
    providerFileLabel = Placed(new QLabel(this), "providerFileLabel", units, {30, 106, 330, 8}, GrowWidth);
    providerFileButton = Placed(new QPushButton(this), "providerFileButton", units, {366, 103, 50, 14}, MoveRight);
    providerFileButton->setAutoDefault(false);
}

void CMainDlg::CreateRouterInfo(const DialogUnits& units)
{
    routerInfoFrame = Placed(new QGroupBox(this), "routerInfoFrame", units, {7, 3, 436, 52}, GrowWidth);
    modelLabel = Placed(new QLabel(this), "modelLabel", units, {24, 16, 40, 8});
    modelField = Placed(MakeInfoField(this), "modelField", units, {67, 14, 96, 14});
    versionLabel = Placed(new QLabel(this), "versionLabel", units, {178, 17, 56, 8});
    versionField = Placed(MakeInfoField(this), "versionField", units, {237, 14, 99, 14});
    ipLabel = Placed(new QLabel(this), "ipLabel", units, {24, 37, 42, 8});
    ipField = Placed(MakeInfoField(this), "ipField", units, {67, 34, 96, 14});
    macLabel = Placed(new QLabel(this), "macLabel", units, {178, 38, 58, 8});
    macField = Placed(MakeInfoField(this), "macField", units, {237, 35, 99, 14});
    // Help sits apart from the buttons that act on the table.
    helpButton = Placed(new QPushButton(this), "helpButton", units, {385, 14, 50, 14}, MoveRight);
}

// The drop-down lists are placed with the height of their closed box; Qt
// sizes the opened list itself.
void CMainDlg::CreateQuickSetting(const DialogUnits& units)
{
    quickSettingFrame = Placed(new QGroupBox(this), "quickSettingFrame", units, {7, 57, 436, 49}, GrowWidth);
    quickSetBox = Placed(new QCheckBox(this), "quickSetBox", units, {30, 74, 136, 10});
    cncWanList = Placed(new QComboBox(this), "cncWanList", units, {169, 72, 81, 12});
    cncWanList->addItems(WanItems());
    othersLabel = Placed(new QLabel(this), "othersLabel", units, {42, 90, 122, 8});
    otherWanList = Placed(new QComboBox(this), "otherWanList", units, {169, 88, 81, 12});
    otherWanList->addItems(WanItems());
    quickSetButton = Placed(new QPushButton(this), "quickSetButton", units, {366, 71, 50, 14}, MoveRight);
    // Tab order follows creation: the merge box comes before the removal box.
    mergeNetworksBox = Placed(new QCheckBox(this), "mergeNetworksBox", units, {254, 74, 110, 10}, MoveRight);
    removeUnlistedBox = Placed(new QCheckBox(this), "removeUnlistedBox", units, {290, 89, 148, 10}, MoveRight);
}

void CMainDlg::CreatePolicyList(const DialogUnits& units)
{
    policyList = Placed(new QTableView(this), "policyList", units, {12, 136, 426, 112}, GrowWidth | GrowHeight);
    pageModel = new PolicyPageModel(policyList);
    policyList->setModel(pageModel);
    policyList->setItemDelegate(new PageCellDelegate(policyList));
    policyList->setShowGrid(true);
    policyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    policyList->setSelectionMode(QAbstractItemView::SingleSelection);
    policyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of from cell to cell.
    policyList->setTabKeyNavigation(false);
    policyList->verticalHeader()->hide();
    policyList->setWordWrap(false);
    policyList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Hover selection: while the list has no keyboard focus, the row under
    // the pointer is selected at once. With focus the keyboard owns the row.
    policyList->setMouseTracking(true);
    const int rowHeight = policyList->fontMetrics().height() + 3;
    policyList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    policyList->verticalHeader()->setDefaultSectionSize(rowHeight);
    policyList->installEventFilter(this);

    statusLine = Placed(new QLabel(this), "statusLine", units, {12, 250, 426, 10}, MoveDown | GrowWidth);
    statusLine->setTextFormat(Qt::PlainText);
}

// The filter field sits above the list; the count of matches beside it.
void CMainDlg::CreateFilter(const DialogUnits& units)
{
    filterLabel = Placed(new QLabel(this), "filterLabel", units, {12, 122, 48, 8});
    filterLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filterField = Placed(new QLineEdit(this), "filterField", units, {63, 120, 150, 12});
    filterField->setClearButtonEnabled(true);
    filterCount = Placed(new QLabel(this), "filterCount", units, {220, 122, 218, 8}, GrowWidth);
    filterCount->setTextFormat(Qt::PlainText);
}

void CMainDlg::CreatePaging(const DialogUnits& units)
{
    prevButton = Placed(new QPushButton(this), "prevButton", units, {27, 264, 50, 14}, MoveDown);
    nextButton = Placed(new QPushButton(this), "nextButton", units, {83, 264, 50, 14}, MoveDown);
    pageSizeLabel = Placed(new QLabel(this), "pageSizeLabel", units, {138, 266, 80, 8}, MoveDown);
    pageSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pageSizeList = Placed(new QComboBox(this), "pageSizeList", units, {221, 264, 40, 12}, MoveDown);
    for (const int rows : Settings::kRowsPerPageChoices)
        pageSizeList->addItem(QString::number(rows), rows);
    gotoLabel = Placed(new QLabel(this), "gotoLabel", units, {304, 266, 55, 8}, MoveDown | MoveRight);
    gotoLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gotoList = Placed(new QComboBox(this), "gotoList", units, {362, 264, 70, 12}, MoveDown | MoveRight);
    gotoPages = new GotoPageModel(gotoList);
    gotoList->setModel(gotoPages);
    // Any page number can be typed; the list offers the nearby ones.
    gotoList->setEditable(true);
    gotoList->setInsertPolicy(QComboBox::NoInsert);
    gotoList->setCompleter(nullptr);
    // The list may be long: never measure every entry for the box's width.
    gotoList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    gotoList->setMaxVisibleItems(10);
}

void CMainDlg::CreateCommandButtons(const DialogUnits& units)
{
    clearAllButton = Placed(new QPushButton(this), "clearAllButton", units, {12, 289, 46, 14}, MoveDown);
    reloadButton = Placed(new QPushButton(this), "reloadButton", units, {62, 289, 46, 14}, MoveDown);
    restoreButton = Placed(new QPushButton(this), "restoreButton", units, {112, 289, 46, 14}, MoveDown);
    saveButton = Placed(new QPushButton(this), "saveButton", units, {162, 289, 46, 14}, MoveDown);
    loadButton = Placed(new QPushButton(this), "loadButton", units, {212, 289, 46, 14}, MoveDown);
    reviewButton = Placed(new QPushButton(this), "reviewButton", units, {265, 287, 62, 16}, MoveDown | MoveRight);
    applyButton = Placed(new QPushButton(this), "applyButton", units, {331, 287, 50, 16}, MoveDown | MoveRight);
    exitButton = Placed(new QPushButton(this), "exitButton", units, {385, 287, 50, 16}, MoveDown | MoveRight);
    // No default button: Enter must never send the table to the router.
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// Each button and labelled field gets a letter of its own; the letters are
// added in code, so the language files keep their texts as they are.
void CMainDlg::SetTexts()
{
    setWindowTitle(UiText::Get("MainTitle") + QLatin1String("[*]"));
    quickSettingFrame->setTitle(UiText::Get("Frame0"));
    othersLabel->setText(MnemonicText::Add(UiText::Get("WAN_Other"), QLatin1Char('T')));
    quickSetBox->setText(MnemonicText::Add(UiText::Get("WAN_CNC"), QLatin1Char('W')));
    quickSetButton->setText(MnemonicText::Add(UiText::Get("Frame0"), QLatin1Char('Q')));
    removeUnlistedBox->setText(MnemonicText::Add(UiText::Get("Main_RemoveUnlisted"), QLatin1Char('K')));
    mergeNetworksBox->setText(MnemonicText::Add(UiText::Get("Ux_MergeBox"), QLatin1Char('J')));
    providerFileButton->setText(MnemonicText::Add(UiText::Get("Ux_ProviderChoose"), QLatin1Char('B')));
    ShowProviderFile();
    routerInfoFrame->setTitle(UiText::Get("Frame1"));
    modelLabel->setText(MnemonicText::Add(UiText::Get("Select_Model"), QLatin1Char('M')));
    versionLabel->setText(MnemonicText::Add(UiText::Get("Select_Version"), QLatin1Char('V')));
    ipLabel->setText(MnemonicText::Add(UiText::Get("Select_IP"), QLatin1Char('I')));
    macLabel->setText(MnemonicText::Add(UiText::Get("Select_Mac"), QLatin1Char('D')));
    policySettingFrame->setTitle(UiText::Get("Frame2"));
    gotoLabel->setText(MnemonicText::Add(UiText::Get("Goto"), QLatin1Char('G')));
    prevButton->setText(MnemonicText::Add(UiText::Get("Btn_Prev"), QLatin1Char('P')));
    nextButton->setText(MnemonicText::Add(UiText::Get("Btn_Next"), QLatin1Char('N')));
    clearAllButton->setText(MnemonicText::Add(UiText::Get("Btn_ClearAll"), QLatin1Char('C')));
    reloadButton->setText(MnemonicText::Add(UiText::Get("Main_Reload"), QLatin1Char('R')));
    restoreButton->setText(MnemonicText::Add(UiText::Get("Main_Restore"), QLatin1Char('O')));
    reviewButton->setText(MnemonicText::Add(UiText::Get("Main_Review"), QLatin1Char('E')));
    applyButton->setText(MnemonicText::Add(UiText::Get("Btn_Apply"), QLatin1Char('A')));
    exitButton->setText(MnemonicText::Add(UiText::Get("Btn_Exit"), QLatin1Char('X')));
    saveButton->setText(MnemonicText::Add(UiText::Get("Btn_Save"), QLatin1Char('S')));
    loadButton->setText(MnemonicText::Add(UiText::Get("Btn_Load"), QLatin1Char('L')));
    helpButton->setText(MnemonicText::Add(UiText::Get("Main_Help"), QLatin1Char('H')));
    filterLabel->setText(MnemonicText::Add(UiText::Get("Win_FilterLabel"), QLatin1Char('F')));
    pageSizeLabel->setText(MnemonicText::Add(UiText::Get("Win_PageSize"), QLatin1Char('Z')));
}

// Each label names its field, for screen readers and for tools that find a
// control by its name, and its letter moves the focus there.
void CMainDlg::SetAccessibleNames()
{
    const std::pair<QLabel*, QWidget*> pairs[] = {{modelLabel, modelField},    {versionLabel, versionField},
                                                  {ipLabel, ipField},          {macLabel, macField},
                                                  {othersLabel, otherWanList}, {gotoLabel, gotoList},
                                                  {filterLabel, filterField},  {pageSizeLabel, pageSizeList}};
    for (const auto& [label, field] : pairs) {
        label->setBuddy(field);
        field->setAccessibleName(MnemonicText::PlainName(label->text()));
    }
    cncWanList->setAccessibleName(MnemonicText::PlainName(quickSetBox->text()));
    policyList->setAccessibleName(UiText::Get("Main_ListName"));
    // The filter field's clear button shows only an icon.
    for (QToolButton* clear : filterField->findChildren<QToolButton*>())
        clear->setAccessibleName(UiText::Get("Win_ClearFilter"));
}

void CMainDlg::SetColumns()
{
    QStringList headers;
    for (const Column& column : kColumns)
        headers << UiText::Get(column.key);
    pageModel->SetHeaders(headers);

    // The widths keep their proportions, scaled from the design font to ours,
    // but a column never gets narrower than its widest possible cell (with
    // its pending mark) or than its header needs to fit on two lines: no text
    // is cut off.
    const double scale = DialogUnits(policyList->font()).baseX() / kDesignAverageWidth;
    QHeaderView* header = policyList->horizontalHeader();
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    header->setSectionResizeMode(QHeaderView::Fixed);
    // A selected row touches every column, so marking the columns of the
    // selection would set every header in bold, too wide for the widths
    // measured here; it would tell nothing either.
    header->setHighlightSections(false);
    const QFontMetrics cellMetrics(policyList->font());
    const QFontMetrics headerMetrics(header->font());
    const int padding = 3 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    for (int i = 0; i < int(kColumns.size()); ++i) {
        QString widest = QString::fromLatin1(kWidestCells[i]);
        if (i == 0)
            widest += QLatin1String(" *");
        const int needed = std::max(cellMetrics.horizontalAdvance(widest), TwoLineWidth(headerMetrics, headers.at(i)));
        header->resizeSection(i, std::max(int(kColumns[i].width * scale + 0.5), needed + padding));
    }
    header->setFixedHeight(2 * headerMetrics.lineSpacing() + 8);
}

// The window opens large enough for a whole page and every column of the
// list; it can be made smaller down to the layout's own size.
void CMainDlg::SizeWindow()
{
    const int frame = 2 * policyList->frameWidth();
    const int listWidth = policyList->horizontalHeader()->length() + frame;
    const int rowHeight = policyList->verticalHeader()->defaultSectionSize();
    const int headerHeight = policyList->horizontalHeader()->height();
    // The list's size in the smallest window, which the window's base size includes.
    const auto placed = std::find_if(anchored.begin(), anchored.end(),
                                     [this](const Anchored& item) { return item.widget == policyList; });
    const QSize listBase = placed == anchored.end() ? QSize() : placed->base.size();
    auto sizeFor = [&](int rows, int extraWidth) {
        const int listHeight = headerHeight + rows * rowHeight + frame;
        return baseSize
            + QSize(std::max(0, listWidth + extraWidth - listBase.width()),
                    std::max(0, listHeight - listBase.height()));
    };
    // More rows grow the window as far as the screen allows; the list
    // scrolls through the rest, its scroll bar beside the columns. The
    // default page always fits.
    const int tallest = std::max(sizeFor(PAGE_ROWS, 0).height(), MaxWindowHeight());
    defaultSize = sizeFor(pageRows, 0);
    if (defaultSize.height() > tallest) {
        const int scrollBar = policyList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, policyList);
        defaultSize = QSize(sizeFor(pageRows, scrollBar).width(), tallest);
    }
    resize(defaultSize);
}

int CMainDlg::MaxWindowHeight() const
{
    // Room for the title bar and a task bar on a 768-pixel-high screen.
    constexpr int kSmallScreenRoom = 700;
    const QScreen* shown = screen();
    const int available = shown ? shown->availableGeometry().height() - 68 : kSmallScreenRoom;
    return std::min(kSmallScreenRoom, available);
}

void CMainDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int dx = std::max(0, width() - baseSize.width());
    const int dy = std::max(0, height() - baseSize.height());
    for (const Anchored& item : anchored) {
        QRect rect = item.base;
        if (item.anchor & MoveRight)
            rect.translate(dx, 0);
        if (item.anchor & MoveDown)
            rect.translate(0, dy);
        if (item.anchor & GrowWidth)
            rect.setWidth(rect.width() + dx);
        if (item.anchor & GrowHeight)
            rect.setHeight(rect.height() + dy);
        item.widget->setGeometry(rect);
    }
    FitProviderFileLabel();
}

void CMainDlg::ConnectControls()
{
    connect(policyList, &QTableView::entered, this, [this](const QModelIndex& index) {
        if (index.isValid() && !policyList->hasFocus())
            policyList->selectRow(index.row());
    });
    connect(policyList, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            EditRow(index.row());
    });
    connect(prevButton, &QPushButton::clicked, this, &CMainDlg::OnPrev);
    connect(nextButton, &QPushButton::clicked, this, &CMainDlg::OnNext);
    connect(gotoList, &QComboBox::activated, this, &CMainDlg::OnGoto);
    connect(gotoList->lineEdit(), &QLineEdit::returnPressed, this, &CMainDlg::OnGotoTyped);
    connect(pageSizeList, &QComboBox::activated, this, &CMainDlg::OnPageSizeChosen);
    connect(filterField, &QLineEdit::textChanged, this, &CMainDlg::OnFilterEdited);
    connect(quickSetBox, &QCheckBox::clicked, this, &CMainDlg::UpdateQuickSetControls);
    connect(quickSetButton, &QPushButton::clicked, this, &CMainDlg::OnQuickSet);
    connect(providerFileButton, &QPushButton::clicked, this, &CMainDlg::OnChooseProviderFile);
    connect(mergeNetworksBox, &QCheckBox::clicked, this, [this](bool ticked) {
        if (rememberChoices)
            Settings::WriteSetting(kLoginSection, kMergeNetworks, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(clearAllButton, &QPushButton::clicked, this, &CMainDlg::OnClearAll);
    connect(reloadButton, &QPushButton::clicked, this, &CMainDlg::OnReload);
    connect(saveButton, &QPushButton::clicked, this, &CMainDlg::OnSave);
    connect(loadButton, &QPushButton::clicked, this, &CMainDlg::OnLoad);
    connect(helpButton, &QPushButton::clicked, this, &CMainDlg::ShowHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, &CMainDlg::ShowHelp);
    connect(restoreButton, &QPushButton::clicked, this, &CMainDlg::OnRestore);
    connect(reviewButton, &QPushButton::clicked, this, &CMainDlg::OnReview);
    connect(applyButton, &QPushButton::clicked, this, &CMainDlg::OnApply);
    connect(exitButton, &QPushButton::clicked, this, &CMainDlg::OnExit);
}

// On Windows the About entry goes into the window's own system menu. Other
// platforms give applications no access to the window manager's menu; there
// the entry sits in the window's context menu (right click on the window).
// The Help window's About button opens it everywhere.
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

// The guide, with About one button away (F1 and the Help button).
void CMainDlg::ShowHelp()
{
    HelpDlg help(LanguageTable::Global().language(), this);
    connect(&help, &HelpDlg::aboutRequested, &help, [&help] {
        CAboutDlg about(&help);
        about.exec();
    });
    help.exec();
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == policyList && event->type() == QEvent::KeyPress)
        return HandleListKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool CMainDlg::HandleListKey(QKeyEvent* key)
{
    const int row = policyList->currentIndex().isValid() ? policyList->currentIndex().row() : -1;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        EditRow(row);
        return true;
    case Qt::Key_Delete:
        if (key->modifiers() != Qt::NoModifier)
            return false;
        ClearRow(row);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab, Shift+Tab and Ctrl+Tab leave the list, whatever the view does with them.
        focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    default: return false;
    }
}

void CMainDlg::UpdateQuickSetControls()
{
    const bool ticked = quickSetBox->isChecked();
    cncWanList->setEnabled(ticked);
    otherWanList->setEnabled(ticked);
    quickSetButton->setEnabled(ticked);
    removeUnlistedBox->setEnabled(ticked);
    mergeNetworksBox->setEnabled(ticked);
}

void CMainDlg::SelectWan(QComboBox* list, int32_t wan)
{
    const int32_t item = wan < 1 ? 0 : wan - 1;
    list->setCurrentIndex(item < list->count() ? item : -1);
}

void CMainDlg::ShowPage(int32_t page)
{
    planSummary.Refresh(config);
    filterMatches.Refresh(config, filterField->text());
    if (filterMatches.Active())
        page = int32_t(std::clamp<int64_t>(page, 0, PageCount() - 1));
    const bool newPage = page != currentPage;
    currentPage = page;
    const int keptRow = policyList->currentIndex().isValid() ? policyList->currentIndex().row() : -1;
    if (filterMatches.Active())
        ShowMatchesPage();
    else
        ShowIndexPage();
    pageModel->EndPage();
    ShowPendingState();
    ShowFilterCount();

    // The keyboard keeps its row on the same page; a new page starts at its
    // top, with no row chosen.
    if (newPage) {
        policyList->selectionModel()->clear();
        policyList->verticalScrollBar()->setValue(0);
    } else if (keptRow >= 0 && keptRow < pageModel->rowCount())
        policyList->setCurrentIndex(pageModel->index(keptRow, 0));

    gotoPages->Rebuild(PageCount(), currentPage);
    gotoList->setCurrentIndex(gotoPages->RowOf(currentPage));
    gotoList->setEditText(UiText::Format("Page", int64_t(currentPage) + 1));

    if (config.defaultEntries.size() == size_t(config.matchedDefaults)) {
        quickSetBox->setChecked(true);
        UpdateQuickSetControls();
        SelectWan(cncWanList, config.cncWan);
        SelectWan(otherWanList, config.otherWan);
    }
}

// Every index of the page gets a row, whether or not it holds a policy.
void CMainDlg::ShowIndexPage()
{
    const int64_t first = int64_t(currentPage) * pageRows + 1;
    const int64_t last = first + pageRows - 1;
    pageModel->BeginPage(first, pageRows);
    for (const size_t pos : planSummary.PositionsBetween(first, last)) {
        if (pos < config.policies.size())
            pageModel->FormatRow(*config.policies[pos]);
    }
    for (int64_t index = first; index <= last; ++index) {
        if (planSummary.IsPending(index))
            pageModel->MarkPending(index);
        else if (planSummary.IsNotSendable(index))
            pageModel->MarkNotSendable(index);
    }
}

// Only the policies the filter kept, one row each.
void CMainDlg::ShowMatchesPage()
{
    const std::vector<size_t>& matches = filterMatches.Positions();
    const size_t begin = std::min(size_t(currentPage) * size_t(pageRows), matches.size());
    const size_t end = std::min(begin + size_t(pageRows), matches.size());
    std::vector<const PolicyRecord*> shown;
    std::vector<int32_t> indices;
    for (size_t i = begin; i < end; ++i) {
        if (matches[i] < config.policies.size()) {
            shown.push_back(config.policies[matches[i]].get());
            indices.push_back(shown.back()->index);
        }
    }
    pageModel->BeginRows(indices);
    for (const PolicyRecord* record : shown) {
        pageModel->FormatRow(*record);
        if (planSummary.IsPending(record->index))
            pageModel->MarkPending(record->index);
        else if (planSummary.IsNotSendable(record->index))
            pageModel->MarkNotSendable(record->index);
    }
}

// The count is there only while a filter is in force; its text is its name.
void CMainDlg::ShowFilterCount()
{
    filterCount->setVisible(filterMatches.Active());
    filterCount->setText(filterMatches.Active() ? UiText::Fill(UiText::Get("Win_MatchCount"),
                                                               {QString::number(filterMatches.Positions().size()),
                                                                QString::number(config.policies.size())})
                                                : QString());
}

int32_t CMainDlg::CurrentRowIndex() const
{
    const QModelIndex current = policyList->currentIndex();
    return IndexOfRow(current.isValid() ? current.row() : 0);
}

// A new filter starts at its first page. Clearing it returns to the page of
// the policy the keyboard was on, that row current again.
void CMainDlg::OnFilterEdited(const QString& text)
{
    const bool wasActive = filterMatches.Active();
    const int32_t current = CurrentRowIndex();
    filterMatches.Refresh(config, text);
    if (filterMatches.Active() || !wasActive || current < 1) {
        ShowPage(filterMatches.Active() ? 0 : currentPage);
        return;
    }
    ShowPage((current - 1) / pageRows);
    const QModelIndex row = pageModel->index((current - 1) % pageRows, 0);
    policyList->setCurrentIndex(row);
    policyList->scrollTo(row);
}

void CMainDlg::OnPageSizeChosen(int entry)
{
    const int rows = pageSizeList->itemData(entry).toInt();
    if (rows < 1)
        return;
    Settings::WriteRowsPerPage(rows);
    SetPageRows(rows);
}

// The row the keyboard is on (else the page's first) keeps its place in the
// sequence of rows, indices or matches, and stays current.
void CMainDlg::SetPageRows(int rows)
{
    const auto& choices = Settings::kRowsPerPageChoices;
    if (std::find(choices.begin(), choices.end(), rows) == choices.end())
        return;
    pageSizeList->setCurrentIndex(pageSizeList->findData(rows));
    if (rows == pageRows)
        return;
    const QModelIndex current = policyList->currentIndex();
    const int64_t ordinal = int64_t(currentPage) * pageRows + (current.isValid() ? current.row() : 0);
    pageRows = rows;
    if (!isMaximized() && !isFullScreen())
        SizeWindow();
    if (pageModel->rowCount() == 0)
        return; // no page shown yet: start-up shows the first one
    ShowPage(int32_t(std::min<int64_t>(ordinal / rows, std::numeric_limits<int32_t>::max())));
    if (current.isValid()) {
        const QModelIndex row = pageModel->index(int(ordinal % rows), 0);
        policyList->setCurrentIndex(row);
        policyList->scrollTo(row);
    }
}

int64_t CMainDlg::PageCount() const
{
    if (filterMatches.Active())
        return std::max<int64_t>(1, (int64_t(filterMatches.Positions().size()) + pageRows - 1) / pageRows);
    return int64_t(config.lastIndex) / pageRows + 1;
}

int64_t CMainDlg::PendingChanges()
{
    planSummary.Refresh(config);
    return planSummary.Pending();
}

void CMainDlg::ShowPendingState()
{
    const int64_t writes = planSummary.Writes();
    const int64_t deletes = planSummary.Deletes();
    // A policy that cannot be sent differs from the router all the same.
    const int64_t unsendable = planSummary.NotSendable();
    setWindowModified(writes + deletes + unsendable > 0);
    QStringList pending;
    if (writes + deletes > 0)
        pending << UiText::Fill(UiText::Get("Plain_Pending"), {QString::number(writes), QString::number(deletes)});
    if (unsendable > 0)
        pending << UiText::Format("Ux_CannotSend", unsendable);
    pendingText = pending.join(QLatin1Char(' '));
    SetStatusNote(statusNote);
}

void CMainDlg::SetStatusNote(const QString& note)
{
    statusNote = note;
    QStringList parts;
    if (!statusNote.isEmpty())
        parts << statusNote;
    if (!pendingText.isEmpty())
        parts << pendingText;
    statusLine->setText(parts.join(QLatin1String("   ")));
}

void CMainDlg::OnPrev()
{
    if (currentPage - 1 >= 0)
        ShowPage(currentPage - 1);
}

void CMainDlg::OnNext()
{
    if (currentPage + 1 < PageCount())
        ShowPage(currentPage + 1);
}

void CMainDlg::OnGoto(int entry)
{
    const int32_t page = gotoPages->PageAt(entry);
    if (page >= 0)
        ShowPage(page);
}

// Takes the last number typed, so both "150" and "Page 150" go to page 150.
// A number outside the table leaves the page, and the field shows it again.
void CMainDlg::OnGotoTyped()
{
    const QString text = gotoList->lineEdit()->text();
    qsizetype end = text.size();
    while (end > 0 && !text.at(end - 1).isDigit())
        --end;
    qsizetype begin = end;
    while (begin > 0 && text.at(begin - 1).isDigit())
        --begin;
    bool ok = false;
    const int64_t number = begin < end ? text.mid(begin, end - begin).toLongLong(&ok) : 0;
    if (ok && number >= 1 && number <= PageCount())
        ShowPage(int32_t(number - 1));
    else
        ShowPage(currentPage);
}

int32_t CMainDlg::IndexOfRow(int row) const
{
    // Rows past the highest possible index have no number and give 0.
    return static_cast<int32_t>(pageModel->IndexOfRow(row));
}

void CMainDlg::EditRow(int row)
{
    const int32_t index = IndexOfRow(row);
    if (index < 1)
        return;
    RunEditor(index);
    ShowPage(currentPage);
}

void CMainDlg::ClearRow(int row)
{
    const int32_t index = IndexOfRow(row);
    if (index < 1)
        return;
    config.RemovePolicy(index);
    StepBackAfterClear();
    ShowPage(currentPage);
}

void CMainDlg::RunEditor(int32_t index)
{
    CPolicySetDlg editor(this);
    editor.Edit(config.PolicyAt(index), index);
    const int result = editor.exec();
    if (result == CPolicySetDlg::ResultOK) {
        // The editor changes an existing record in place.
        config.TableChanged();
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
    // A filtered page is kept within the matches by ShowPage.
    if (filterMatches.Active())
        return;
    while (currentPage > 0 && int64_t(currentPage) * pageRows >= config.lastIndex)
        --currentPage;
}

// Every failed login brings the dialog back with the address and user name
// kept. The password is kept only when the router could not be reached: then
// it was never tried, while a refused or timed-out login may have had it wrong.
void CMainDlg::RunStartUp()
{
    const Settings::Login remembered = Settings::ReadLogin();
    RouterLogin shown{remembered.routerAddress, remembered.userName, QString(), remembered.perCharacter,
                      remembered.readBack};
    for (;;) {
        CLoginDlg login(shown, this);
        if (login.exec() != CLoginDlg::ResultOK) {
            QDialog::reject();
            return;
        }
        lastLogin = login.Entered();
        // The password stays in memory only.
        Settings::WriteLogin({lastLogin.routerAddress, lastLogin.userName, lastLogin.perCharacter, lastLogin.readBack});
        const int code = RunRouterJob(JobKind::Load);
        if (code != CLoadCfgDlg::EndConnectFailed && code != CLoadCfgDlg::EndLoginFailed
            && code != CLoadCfgDlg::EndLoginRefused)
            break;
        shown = lastLogin;
        if (code != CLoadCfgDlg::EndConnectFailed)
            shown.password.clear();
    }
    TakeRouterInfo();
    ShowPage(0);
}

void CMainDlg::TakeRouterInfo()
{
    infoMac = QString::fromStdString(config.routerInfo.macAddress);
    infoModel = QString::fromStdString(config.routerInfo.model);
    infoVersion = QString::fromStdString(config.routerInfo.firmwareVersion);
    ShowRouterInfo();
}

void CMainDlg::ShowRouterInfo()
{
    modelField->setText(infoModel);
    ipField->setText(lastLogin.routerAddress);
    versionField->setText(infoVersion);
    macField->setText(infoMac);
}

void CMainDlg::OnQuickSet()
{
    // An updated provider list is taken without a restart. A file that was
    // read before but cannot be read now leaves the networks last read, and
    // says so; a file that never could be read leaves Quick Set as it is.
    const bool readBefore = providerFileRead;
    if (!ReadProviderFile(providerFile) && readBefore)
        MessageDialog::Show(this,
                            UiText::Fill(UiText::Get("Ux_ProviderReadFail"), {QDir::toNativeSeparators(providerFile)}),
                            MessageDialog::Warning);
    ReportQuickSetDefaults();
    // Merging works on a copy of the provider networks: the list as the file
    // gives it comes back afterwards, for a later press without merging.
    std::vector<std::unique_ptr<PolicyRecord>> listed;
    if (mergeNetworksBox->isChecked()) {
        for (const auto& entry : config.defaultEntries)
            listed.push_back(std::make_unique<PolicyRecord>(*entry));
        SetStatusNote(MergeNote(QuickSetDefaults::MergeDefaults(config)));
    }
    const int32_t cnc = cncWanList->currentIndex() + 1;
    const int32_t others = otherWanList->currentIndex() + 1;
    if (QuickSetDefaults::QuickSet(config, cnc, others) == 0)
        ShowFailure("Index_Overflow");
    else if (removeUnlistedBox->isChecked())
        QuickSetDefaults::RemoveUnlisted(config);
    if (mergeNetworksBox->isChecked()) {
        config.defaultEntries = std::move(listed);
        QuickSetDefaults::PrepareDefaults(config);
    }
    StepBackAfterClear();
    ShowPage(currentPage);
}

// Reads `path` as Quick Set's provider file and matches its networks against
// the table. False, with the networks and the file shown left as they were,
// when it cannot be read (a file above the size limit is read as no networks).
bool CMainDlg::ReadProviderFile(const QString& path)
{
    RouterConfig read{RouterConfig::NoDefaults{}};
    LineReader::Status status = LineReader::Status::Read;
    if (!QuickSetDefaults::LoadDefaults(read, std::filesystem::path(path.toStdU16String()), &status)
        && status != LineReader::Status::TooLarge)
        return false;
    providerFile = path;
    providerFileRead = true;
    config.defaultEntries = std::move(read.defaultEntries);
    config.skippedDefaultLines = read.skippedDefaultLines;
    config.firstSkippedDefaultLines = read.firstSkippedDefaultLines;
    config.everyDestinationDefaults = read.everyDestinationDefaults;
    config.defaultsTooLarge = read.defaultsTooLarge;
    QuickSetDefaults::PrepareDefaults(config);
    ShowProviderFile();
    return true;
}

// "Provider file: C:\Brisel\defaults.csv; CNC: 4120 networks, TeleCom: 3881 networks"
void CMainDlg::ShowProviderFile()
{
    int64_t cnc = 0;
    int64_t others = 0;
    for (const auto& entry : config.defaultEntries)
        ++(entry->wan == 1 ? cnc : others);
    const QString shown = QDir::toNativeSeparators(QFileInfo(providerFile).absoluteFilePath());
    providerCounts = providerFileRead ? QStringList{QString::number(cnc), QString::number(others)} : QStringList();
    const QString whole = ProviderFileText(shown);
    providerFileLabel->setToolTip(shown);
    providerFileLabel->setAccessibleName(whole);
    FitProviderFileLabel();
}

QString CMainDlg::ProviderFileText(const QString& path) const
{
    return providerFileRead ? UiText::Fill(UiText::Get("Ux_ProviderFile"), QStringList{path} + providerCounts)
                            : UiText::Fill(UiText::Get("Ux_ProviderMissing"), {path});
}

// A long path gives way in its middle ("/home/…/defaults.csv") so that the
// counts after it always show; the tooltip holds the whole path, and screen
// readers get the whole line.
void CMainDlg::FitProviderFileLabel()
{
    const QString path = providerFileLabel->toolTip();
    const QFontMetrics metrics(providerFileLabel->font());
    const int room = providerFileLabel->width() - metrics.horizontalAdvance(ProviderFileText(QString()));
    providerFileLabel->setText(ProviderFileText(metrics.elidedText(path, Qt::ElideMiddle, std::max(room, 0))));
}

void CMainDlg::OnChooseProviderFile()
{
    const QString path = FileDialog::GetOpenFileName(this);
    if (path.isEmpty())
        return;
    if (!ReadProviderFile(path)) {
        MessageDialog::Show(this, UiText::Fill(UiText::Get("Ux_ProviderReadFail"), {QDir::toNativeSeparators(path)}),
                            MessageDialog::Warning);
        return;
    }
    if (rememberChoices)
        Settings::WriteSetting(kLoginSection, kProviderFile, path);
    ReportQuickSetDefaults();
    ShowPage(currentPage);
}

// "Provider networks merged: CNC 4,120 to 1,020, TeleCom 3,881 to 900.", and
// how many networks both providers list.
QString CMainDlg::MergeNote(const NetworkMerge::Result& merged)
{
    QStringList counts;
    for (const NetworkMerge::ProviderCount& count : merged.counts) {
        const QString provider = count.group == 1 ? QStringLiteral("CNC")
            : count.group == 2                    ? QStringLiteral("TeleCom")
                                                  : QString::number(count.group);
        counts << UiText::Fill(UiText::Get("Ux_MergeCount"),
                               {provider, QString::number(count.before), QString::number(count.after)});
    }
    QString note = UiText::Fill(UiText::Get("Ux_MergeNote"), {counts.join(QStringLiteral(", "))});
    if (!merged.overlaps.empty())
        note += QLatin1Char(' ') + UiText::Format("Ux_MergeBoth", int64_t(merged.overlaps.size()));
    return note;
}

// Lines of the provider file that were skipped, and networks of length 0
// that route everything, deserve a word before Quick Set uses the file.
void CMainDlg::ReportQuickSetDefaults()
{
    QStringList notes;
    if (config.defaultsTooLarge)
        notes << UiText::Format("Input_DefaultsTooLarge", int64_t(LineReader::kMaxFileBytes >> 20));
    if (config.skippedDefaultLines > 0)
        notes << UiText::Format("Input_SkippedDefaults", config.skippedDefaultLines);
    if (config.everyDestinationDefaults > 0)
        notes << UiText::Format("Input_EveryDestination", config.everyDestinationDefaults);
    if (!notes.isEmpty())
        MessageDialog::Show(this, notes.join(QLatin1Char('\n')), MessageDialog::Warning);
}

void CMainDlg::OnClearAll()
{
    config.ClearTable();
    ShowPage(0);
    policyList->verticalScrollBar()->setValue(0);
}

void CMainDlg::OnSave()
{
    const QString path = FileDialog::GetSaveFileName(this);
    if (path.isEmpty())
        return;
    // A file of eight fields numbers its policies 1, 2, 3 ... when loaded
    // back: with gaps in the indices the user chooses whether to keep them.
    const bool keepIndices = IndexedPolicyFile::IndicesHaveGaps(config)
        && MessageDialog::Ask(this, UiText::Get("Ux_SaveGapsAsk"));
    SaveFile(path, keepIndices);
}

void CMainDlg::SaveFile(const QString& path, bool keepIndices)
{
    JobRequest request;
    request.kind = JobKind::SaveFile;
    request.filePath = path;
    request.keepIndices = keepIndices;
    const JobResult result = JobRunner(config, LanguageTable::Global()).Run(request);
    // The user must not walk away believing the table is saved.
    if (result.outcome == JobFileOpenFailed) {
        ShowFailure("File_SaveFail");
        return;
    }
    SetStatusNote(UiText::Fill(UiText::Get("Main_Saved"), {QDir::toNativeSeparators(path)}));
    ShowPage(currentPage);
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
    // The file is read once and checked before anything changes: replacing
    // empties the table first, and an unreadable or wrong file must not
    // leave an empty table whose next Apply deletes every policy. The bytes
    // checked are the bytes loaded, even if the file changes meanwhile.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowFailure("File_OpenFail");
        return;
    }
    // Read no more than a policy file can hold, so that a huge file or a
    // device without end is refused instead of filling the memory.
    const QByteArray content = file.read(qint64(LineReader::kMaxFileBytes) + 1);
    file.close();
    if (uint64_t(content.size()) > LineReader::kMaxFileBytes) {
        MessageDialog::Show(this, UiText::Format("Input_FileTooLarge", int64_t(LineReader::kMaxFileBytes >> 20)),
                            MessageDialog::Warning);
        return;
    }
    const PolicyFileCheck::Result check = PolicyFileCheck::Check(
        std::string_view(content.constData(), size_t(content.size())));
    if (check.snapshot) {
        LoadIndexedFile(path, content, mode);
        return;
    }
    if (!AcceptFileContent(check))
        return;
    if (mode == 0)
        OnClearAll();
    JobRequest request;
    request.kind = JobKind::LoadFile;
    request.filePath = path;
    request.insertAt = index;
    request.fileContent = content;
    const JobOutcome outcome = JobRunner(config, LanguageTable::Global()).Run(request).outcome;
    if (outcome == JobFileOpenFailed)
        ShowFailure("File_OpenFail");
    else if (outcome == JobIndexOverflow)
        ShowFailure("Index_Overflow");
    ShowPage(currentPage);
}

// A file whose lines all start with an index (as Save with indices, the
// command line's indexed export and the snapshots write it) replaces the
// table at its own indices, as pending changes. It loads whole or not at
// all: a line left out would delete the policy of its index at the next
// Apply. Inserting it at another index would drop the indices it keeps.
void CMainDlg::LoadIndexedFile(const QString& path, const QByteArray& content, int32_t mode)
{
    if (mode != 0) {
        ShowFailure("Ux_IndexedInsert");
        return;
    }
    const IndexedPolicyFile::Result file = IndexedPolicyFile::Read(
        std::string_view(content.constData(), size_t(content.size())));
    if (!file.flagged.empty()) {
        QStringList lines{UiText::Format("Input_FileFlagged", int64_t(file.flagged.size()))};
        for (size_t i = 0; i < file.flagged.size() && i < kListedFlags; ++i) {
            const IndexedPolicyFile::Flag& flag = file.flagged[i];
            lines << UiText::Format("Main_FileLine", int64_t(flag.line)) + IndexedFlagReason(flag);
        }
        if (file.flagged.size() > kListedFlags)
            lines << UiText::Format("Input_MoreLines", int64_t(file.flagged.size() - kListedFlags));
        lines << QString() << UiText::Get("Ux_IndexedNotLoaded");
        MessageDialog::Show(this, lines.join(QLatin1Char('\n')), MessageDialog::Warning);
        return;
    }
    JobRequest request;
    request.kind = JobKind::LoadFile;
    request.filePath = path;
    request.fileContent = content;
    request.keepIndices = true;
    const bool loaded = JobRunner(config, LanguageTable::Global()).Run(request).outcome == JobOk;
    if (!loaded)
        ShowFailure("File_OpenFail");
    statusNote.clear();
    ShowPage(0);
    policyList->verticalScrollBar()->setValue(0);
    if (loaded)
        TellKeptUnreadable(file.unreadable);
}

// A file of provider networks is refused with a pointer to Quick Set; a file
// with flagged lines loads only when the user agrees after seeing the first of them.
bool CMainDlg::AcceptFileContent(const PolicyFileCheck::Result& check)
{
    if (check.providerFile) {
        ShowFailure("Input_ProviderFile");
        return false;
    }
    if (check.flagged.empty())
        return true;
    QStringList lines{UiText::Format("Input_FileFlagged", int64_t(check.flagged.size()))};
    for (size_t i = 0; i < check.flagged.size() && i < kListedFlags; ++i) {
        const PolicyFileCheck::Flag& flag = check.flagged[i];
        lines << UiText::Format("Main_FileLine", int64_t(flag.line)) + FlagReason(flag);
    }
    if (check.flagged.size() > kListedFlags)
        lines << UiText::Format("Input_MoreLines", int64_t(check.flagged.size() - kListedFlags));
    lines << QString() << UiText::Get("Main_LoadAnyway");
    return MessageDialog::Ask(this, lines.join(QLatin1Char('\n')));
}

void CMainDlg::ShowFailure(const char* key)
{
    MessageDialog::Show(this, UiText::Get(key), MessageDialog::Warning);
}

int CMainDlg::RunRouterJob(JobKind kind)
{
    CLoadCfgDlg progress(this);
    progress.SetJob(CLoadCfgDlg::RequestFor(kind, lastLogin), &config);
    return progress.exec();
}

// What the router was sent stays in the status line until the next note.
void CMainDlg::OnApply()
{
    CLoadCfgDlg progress(this);
    progress.SetJob(CLoadCfgDlg::RequestFor(JobKind::Apply, lastLogin), &config);
    progress.exec();
    const JobResult& result = progress.result();
    if (result.Ok()) {
        const ApplySummary& summary = result.summary;
        // With the read-back off, the router answered the commit; whether it
        // kept the changes is not known, and the note says no more.
        QString note = UiText::Fill(
            UiText::Get(result.unverified ? "Unverified_ApplyDone" : "Main_ApplyDone"),
            {QString::number(summary.written), QString::number(summary.deleted), QString::number(summary.unchanged)});
        if (summary.notSendable > 0)
            note += QLatin1Char(' ') + UiText::Format("Input_NotSent", int64_t(summary.notSendable));
        statusNote = note;
    } else {
        statusNote.clear();
    }
    ShowApplyReport(result.report);
    // Accepting the router's value may have added or removed a policy.
    ShowPage(std::min<int64_t>(currentPage, PageCount() - 1));
}

// After an apply that left changes undone, or whose read-back found the
// router showing something else: the report, one row per change, and one per
// index someone else added or removed meanwhile.
void CMainDlg::ShowApplyReport(const ApplyReport& report)
{
    if (report.Empty() && report.appeared.empty() && report.vanished.empty())
        return;
    ApplyReportDlg dialog(
        report, [this](int32_t index) { return ApplySettlement::AcceptRouterValue(config, index); }, this);
    dialog.exec();
}

// Reading the router's table again replaces the one shown, pending changes
// included, so with changes pending the user confirms first. The reload can
// be cancelled: the table, its pending changes and the status line then stay
// as they were.
void CMainDlg::OnReload()
{
    const int64_t pending = PendingChanges();
    if (pending > 0 && !MessageDialog::Ask(this, UiText::Format("Plain_AskReload", pending)))
        return;
    CLoadCfgDlg progress(this);
    progress.SetJob(CLoadCfgDlg::RequestFor(JobKind::Load, lastLogin), &config);
    progress.SetLoadCancellable(true);
    const int code = progress.exec();
    if (progress.result().outcome == JobCancelled)
        return;
    statusNote.clear();
    if (code == CLoadCfgDlg::EndOk)
        TakeRouterInfo();
    ShowPage(std::min<int64_t>(currentPage, PageCount() - 1));
}

// Shows what Apply would send now; sends nothing.
void CMainDlg::OnReview()
{
    const RouterTiming timing;
    const int64_t fixedPauseMs = int64_t(timing.afterConnectMs) + timing.afterUserNameMs + timing.succeedShownMs;
    const std::string review = PlanReview::Text(
        ApplyPlan::Build(config), config.routerCopy, [](const char* key) { return UiText::Get(key).toStdString(); },
        fixedPauseMs, lastLogin.readBack);
    ReviewDlg dialog(QString::fromStdString(review), this);
    dialog.exec();
}

// Offers the snapshots of the router the Router Info frame shows.
void CMainDlg::OnRestore()
{
    const SnapshotStore store;
    RestoreDlg dialog(store, macField->text(), ipField->text(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    RestoreSnapshot(dialog.chosenPath());
}

// The table becomes the snapshot as pending changes, which the next Apply
// sends. Changes already pending would be replaced, so the user confirms first.
void CMainDlg::RestoreSnapshot(const QString& path)
{
    const std::optional<IndexedPolicyFile::Result> snapshot = SnapshotStore::Read(path);
    const QString shownPath = QDir::toNativeSeparators(path);
    // A snapshot with lines that are not policies is refused whole: restoring
    // the rest would delete the policies those lines held.
    if (!snapshot) {
        MessageDialog::Show(this, UiText::Fill(UiText::Get("Restore_ReadFail"), {shownPath}), MessageDialog::Warning);
        return;
    }
    if (!snapshot->flagged.empty()) {
        const QString text = UiText::Fill(UiText::Get("Plain_RestoreBadLines"),
                                          {shownPath, QString::number(snapshot->flagged.size())});
        MessageDialog::Show(this, text, MessageDialog::Warning);
        return;
    }
    const int64_t pending = PendingChanges();
    if (pending > 0 && !MessageDialog::Ask(this, UiText::Format("Plain_AskRestore", pending)))
        return;
    IndexedPolicyFile::LoadInto(config, snapshot->policies, snapshot->UnreadableIndices());
    statusNote.clear();
    ShowPage(0);
    policyList->verticalScrollBar()->setValue(0);
    TellKeptUnreadable(snapshot->unreadable);
}

// A snapshot's policies the router showed in a form Brisel cannot read keep
// their indices as the router has them; the user is told which.
void CMainDlg::TellKeptUnreadable(const std::vector<IndexedPolicyFile::Unreadable>& unreadable)
{
    if (unreadable.empty())
        return;
    const QString kept = QString::fromStdString(IndexedPolicyFile::Describe(unreadable));
    MessageDialog::Show(this, UiText::Fill(UiText::Get("Snap_KeptUnreadable"), {kept}), MessageDialog::Information);
}

void CMainDlg::OnExit()
{
    reject();
}

void CMainDlg::reject()
{
    const int64_t pending = PendingChanges();
    if (pending > 0 && !MessageDialog::Ask(this, UiText::Format("Plain_ExitAsk", pending)))
        return;
    QDialog::reject();
}
