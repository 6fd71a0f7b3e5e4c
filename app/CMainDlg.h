#pragma once

#include "dialogs/RouterLogin.h"
#include "model/RouterConfig.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <cstdint>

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
struct PolicyRecord;

// The program's main window: router information, the Quick Setting controls,
// the policy table ten indices per page, and the command buttons. It owns the
// configuration model and runs modally for the whole life of the program.
// Every control has an object name; tests and screenshots find them by it.
class CMainDlg : public QDialog
{
    Q_OBJECT
public:
    // WithStartUp chooses the language from the system and, once the window is
    // on screen, asks for the login and loads the router. WithoutStartUp builds
    // the window only (tests, screenshots): the caller loads a language first.
    enum StartUpMode { WithStartUp, WithoutStartUp };
    static constexpr int PAGE_ROWS = 10;

    explicit CMainDlg(StartUpMode mode = WithStartUp, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The configuration model the window shows and edits. Whoever changes it
    // from outside the window (tests, screenshots) shows a page afterwards.
    RouterConfig& Config() { return config; }
    // Page shown, from 0: rows show indices page*10+1 .. page*10+10.
    int32_t CurrentPage() const { return currentPage; }
    // Shows page `page` of the model: the rows, the Goto list and the Quick
    // Setting state.
    void ShowPage(int32_t page);

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void CreateRouterInfo(const DialogUnits& units);
    void CreateQuickSetting(const DialogUnits& units);
    void CreatePaging(const DialogUnits& units);
    void CreateCommandButtons(const DialogUnits& units);
    void CreatePolicyList();
    void SetTexts();
    void SetColumns();
    void ConnectControls();
    void AddAboutToSystemMenu();
    void ChooseLanguage();

    // Login, load under the progress window, first page. Runs once, from the
    // event posted at construction, when the window is already on screen.
    void RunStartUp();
    // 0 when start-up goes on, -1 when the load failed and the window closed.
    int RunLoadJob();
    // Runs one router job (1 load, 0 apply) under the progress window and
    // returns the window's end code.
    int RunRouterJob(int loadMode);
    void ShowRouterInfo();

    // Enables the WAN lists and Quick Set exactly while the box is ticked.
    void UpdateQuickSetControls();
    void SelectWan(QComboBox* list, int32_t wan);
    // A click in the list: opens the editor for the first selected row and
    // applies its result (insert, in-place edit, clear) to the table.
    void OnPolicyClicked();
    int32_t SelectedIndex() const;
    void RunEditor(int32_t index);
    void StepBackAfterClear();

    // Paging: Prev and Next do nothing at the ends of the page range.
    void OnPrev();
    void OnNext();
    // The user chose entry `entry` of the Goto list.
    void OnGoto(int entry);

    // The command buttons.
    void OnQuickSet();
    void OnClearAll();
    // Asks for a file name, then SaveFile.
    void OnSave();
    // Asks with the load-file dialog, then LoadFile.
    void OnLoad();
    void OnApply();
    void OnExit();
    // Writes the table to `path`; tells the user when the file cannot be written.
    void SaveFile(const QString& path);
    // Loads `path`: mode 0 replaces the table, mode 1 inserts at `index`.
    // An unopenable file or an index overflow leaves the table as it was
    // and is reported.
    void LoadFile(const QString& path, int32_t mode, int32_t index);
    void ShowFailure(const char* key);
    // Opens the About box.
    void ShowAbout();

    // The last login and the texts of the Router Info frame.
    RouterLogin lastLogin;
    QString infoMac;
    QString infoModel;
    QString infoVersion;
    QIcon appIcon;
    int32_t currentPage = 0;
    RouterConfig config;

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
    QGroupBox* policySettingFrame = nullptr;
    QPushButton* prevButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* gotoLabel = nullptr;
    QComboBox* gotoList = nullptr;
    QPushButton* clearAllButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* exitButton = nullptr;
    QTableView* policyList = nullptr;
    PolicyPageModel* pageModel = nullptr;
    GotoPageModel* gotoPages = nullptr;
};
