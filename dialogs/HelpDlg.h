#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTextBrowser;

// A short guide to the program in the interface's language: the workflow,
// the keys, what Apply sends, snapshots and Restore, and where the files are.
// "About..." asks the owner to show the About box (aboutRequested); Close,
// Escape and the close box close the guide.
class HelpDlg : public QDialog
{
    Q_OBJECT
public:
    // `language` is the language table's number; any other shows English.
    explicit HelpDlg(int language, QWidget* parent = nullptr);

    // The guide's HTML for `language`, from the program's resources.
    static QString GuideHtml(int language);

signals:
    void aboutRequested();

private:
    void CreateControls();
    void SetTexts();

    QTextBrowser* guideView = nullptr;
    QPushButton* aboutButton = nullptr;
    QPushButton* closeButton = nullptr;
};
