#pragma once

#include "app/FilterMatches.h"
#include "app/PlanSummary.h"
#include "dialogs/RouterLogin.h"
#include "jobs/DefaultsLocation.h"
#include "jobs/JobContract.h"
#include "model/NetworkMerge.h"
#include "model/PolicyFileCheck.h"
#include "model/RouterConfig.h"

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class DialogUnits;
class GotoPageModel;
class PolicyPageModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
struct ApplyReport;
struct PolicyRecord;

// The program's main window: router information, the Quick Setting controls,
// the policy table a page at a time (10 indices per page unless the user
// chooses 25, 50 or 100), a filter over it, and the command buttons. It owns the
// configuration model and runs modally for the whole life of the program.
// Every control has an object name; tests and screenshots find them by it.
//
// No button is a default button: Enter never sends anything to the router.
// In the list, Enter and F2 edit the keyboard's current row and Delete clears
// its policy. Leaving with changes not yet applied asks first.
class CMainDlg : public QDialog
{
    Q_OBJECT
public:
    // WithStartUp chooses the language from the system and, once the window is
    // on screen, asks for the login and loads the router. WithoutStartUp builds
    // the window only (tests, screenshots): the caller loads a language first.
    enum StartUpMode { WithStartUp, WithoutStartUp };
    // Rows per page until the user chooses another size.
    static constexpr int PAGE_ROWS = 10;

    explicit CMainDlg(StartUpMode mode = WithStartUp, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The configuration model the window shows and edits. Whoever changes it
    // from outside the window (tests, screenshots) shows a page afterwards.
    RouterConfig& Config() { return config; }
    // Page shown, from 0: rows show indices page*rows+1 .. page*rows+rows,
    // or while a filter is in force its matches page*rows+1 .. page*rows+rows.
    int32_t CurrentPage() const { return currentPage; }
    int PageRows() const { return pageRows; }
    // Shows page `page` of the model: the rows, the Goto list, the Quick
    // Setting state and the pending changes. Those come from a summary of
    // the apply plan that is built again only after the table or the
    // router's copy changed; the filter's matches likewise.
    void ShowPage(int32_t page);
    // Shows `rows` rows per page (10, 25, 50 or 100), keeping the keyboard's
    // row in view, and sizes the window for them.
    void SetPageRows(int rows);
    const PlanSummary& Summary() const { return planSummary; }
    // The size the window opens at: a whole page and every column of the list
    // in view, no scroll bars.
    QSize DefaultSize() const { return defaultSize; }

    // Escape, Exit and the close box: ends at once when nothing is pending,
    // else only after the user confirms that the changes are dropped.
    void reject() override;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How a control follows the window when it is resized.
    enum Anchor { Fixed = 0, MoveRight = 1, MoveDown = 2, GrowWidth = 4, GrowHeight = 8 };
    struct Anchored
    {
        QWidget* widget;
        QRect base;
        int anchor;
    };

    template <typename Widget>
    Widget* Placed(Widget* widget, const char* name, const DialogUnits& units, QRect rect, int anchor = Fixed);

    void CreateControls();
    void CreateRouterInfo(const DialogUnits& units);
    void CreateQuickSetting(const DialogUnits& units);
    void CreatePaging(const DialogUnits& units);
    void CreateFilter(const DialogUnits& units);
    void CreateCommandButtons(const DialogUnits& units);
    void CreatePolicyList(const DialogUnits& units);
    void SetTexts();
    void SetAccessibleNames();
    void SetColumns();
    void SizeWindow();
    void ConnectControls();
    void AddAboutToSystemMenu();
    void ChooseLanguage();

    // Login, load under the progress window, first page. Runs once, from the
    // event posted at construction, when the window is already on screen.
    // A failed login asks again; Cancel ends the program.
    void RunStartUp();
    // Runs one router job (1 load, 0 apply) under the progress window and
    // returns the window's end code.
    int RunRouterJob(JobKind kind);
    void ShowRouterInfo();
    void TakeRouterInfo();

    // Enables the WAN lists, the removal box and Quick Set exactly while the box is ticked.
    void UpdateQuickSetControls();
    void SelectWan(QComboBox* list, int32_t wan);
    // Opens the editor for the row's index and applies its result (insert,
    // in-place edit, clear) to the table.
    void EditRow(int row);
    // Clears the row's policy, as the editor's Clear does.
    void ClearRow(int row);
    int32_t IndexOfRow(int row) const;
    void RunEditor(int32_t index);
    void StepBackAfterClear();
    // The list's keys: Enter and F2 edit, Delete clears, Tab leaves the list.
    bool HandleListKey(QKeyEvent* key);

    // The rows of the page: consecutive indices, or the filter's matches.
    void ShowIndexPage();
    void ShowMatchesPage();
    void ShowFilterCount();
    // The policy index of the keyboard's row, else of the first row; 0 for none.
    int32_t CurrentRowIndex() const;
    void OnFilterEdited(const QString& text);
    void OnPageSizeChosen(int entry);
    // The window height the list may grow to: a 1366 x 768 screen, or a smaller one.
    int MaxWindowHeight() const;

    // Paging: Prev and Next do nothing at the ends of the page range.
    void OnPrev();
    void OnNext();
    // The user chose entry `entry` of the Goto list.
    void OnGoto(int entry);
    // The user typed a page number into the Goto field and pressed Enter.
    void OnGotoTyped();
    int64_t PageCount() const;

    // The command buttons.
    void OnQuickSet();
    void OnClearAll();
    // Asks for a file name, then SaveFile.
    void OnSave();
    // Asks with the load-file dialog, then LoadFile.
    void OnLoad();
    void OnApply();
    // Opens the review of what Apply would send.
    void OnReview();
    // Lets the user choose a snapshot of this router, then RestoreSnapshot.
    void OnRestore();
    // Makes the table the snapshot at `path`, as pending changes; a file that
    // cannot be read, or holds lines that are not policies, is reported and
    // leaves the table as it was.
    void RestoreSnapshot(const QString& path);
    // Names the indices of a snapshot's unreadable lines, left as the router has them.
    void TellKeptUnreadable(const std::vector<IndexedPolicyFile::Unreadable>& unreadable);
    void ShowApplyReport(const ApplyReport& report);
    void OnReload();
    void OnExit();
    // Writes the table to `path`; says so in the status line, or tells the
    // user when the file cannot be written.
    // keepIndices: each line starts with the policy's index.
    void SaveFile(const QString& path, bool keepIndices);
    // Loads `path`: mode 0 replaces the table, mode 1 inserts at `index`.
    // An unopenable file, a file the user declines after its check, or an
    // index overflow leaves the table as it was.
    void LoadFile(const QString& path, int32_t mode, int32_t index);
    // Checks the file's lines; true when it may be loaded.
    bool AcceptFileContent(const PolicyFileCheck::Result& check);
    // Loads a file whose lines start with the policy's index.
    void LoadIndexedFile(const QString& path, const QByteArray& content, int32_t mode);
    void ReportQuickSetDefaults();
    bool ReadProviderFile(const QString& path);
    void ShowProviderFile();
    void FitProviderFileLabel();
    QString ProviderFileText(const QString& path) const;
    // Lets the user choose another provider file; remembered.
    void OnChooseProviderFile();
    void MakeRoomForProviderFile(const DialogUnits& units);
    // The status note after a Quick Set that merged the provider networks.
    static QString MergeNote(const NetworkMerge::Result& merged);
    void ShowFailure(const char* key);
    // Opens the About box.
    void ShowAbout();
    void ShowHelp();

    // The writes and deletions Apply would send now.
    int64_t PendingChanges();
    void ShowPendingState();
    void SetStatusNote(const QString& note);

    // The last login and the texts of the Router Info frame.
    RouterLogin lastLogin;
    QString infoMac;
    QString infoModel;
    QString infoVersion;
    QIcon appIcon;
    int32_t currentPage = 0;
    int pageRows = PAGE_ROWS;
    PlanSummary planSummary;
    FilterMatches filterMatches;
    // Quick Set's provider networks: "defaults.csv" in the working folder,
    // else in the user's configuration folder.
    RouterConfig config;
    // The last thing done that the status line keeps saying (saved, applied).
    QString statusNote;
    QString pendingText;

    std::vector<Anchored> anchored;
    QSize baseSize;
    QSize defaultSize;

    QGroupBox* routerInfoFrame = nullptr;
    QLabel* modelLabel = nullptr;
    QLineEdit* modelField = nullptr;
    QLabel* versionLabel = nullptr;
    QLineEdit* versionField = nullptr;
    QLabel* ipLabel = nullptr;
    QLineEdit* ipField = nullptr;
    QLabel* macLabel = nullptr;
    QLineEdit* macField = nullptr;
    QGroupBox* quickSettingFrame = nullptr;
    QCheckBox* quickSetBox = nullptr;
    QComboBox* cncWanList = nullptr;
    QLabel* othersLabel = nullptr;
    QComboBox* otherWanList = nullptr;
    QPushButton* quickSetButton = nullptr;
    QCheckBox* removeUnlistedBox = nullptr;
    QCheckBox* mergeNetworksBox = nullptr;
    QLabel* providerFileLabel = nullptr;
    QPushButton* providerFileButton = nullptr;
    // Quick Set's provider file, read again at every Quick Setting press.
    QString providerFile;
    // Whether it could be read at least once.
    bool providerFileRead = false;
    QStringList providerCounts; // CNC and TeleCom networks of the file read, as shown
    // Whether the window reads and writes its remembered choices (the real
    // program) or not (tests, screenshots).
    bool rememberChoices = false;
    QGroupBox* policySettingFrame = nullptr;
    QPushButton* prevButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* gotoLabel = nullptr;
    QComboBox* gotoList = nullptr;
    QLabel* pageSizeLabel = nullptr;
    QComboBox* pageSizeList = nullptr;
    QLabel* filterLabel = nullptr;
    QLineEdit* filterField = nullptr;
    QLabel* filterCount = nullptr;
    QPushButton* clearAllButton = nullptr;
    QPushButton* reloadButton = nullptr;
    QPushButton* restoreButton = nullptr;
    QPushButton* reviewButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* exitButton = nullptr;
    QTableView* policyList = nullptr;
    QLabel* statusLine = nullptr;
    PolicyPageModel* pageModel = nullptr;
    GotoPageModel* gotoPages = nullptr;
};
