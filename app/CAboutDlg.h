#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box of the main window's system menu: icon, name and version, and
// the rights line. OK, Enter, Escape and the close box close it.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

private:
    QLabel* iconLabel = nullptr;
    QLabel* versionText = nullptr;
    QLabel* rightsText = nullptr;
    QPushButton* okButton = nullptr;
};
