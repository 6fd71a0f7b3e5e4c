#pragma once

#include "dialogs/RouterLogin.h"

#include <QDialog>

class IpAddressEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the router's address, the user name, the password, whether to
// type one character at a time and whether to read back after Apply. The caller gives the values to show and reads what
// the user entered; remembering them between runs is the caller's business. exec() returns 1 for OK and 2 for Cancel
// (also Escape and the close box).
class CLoginDlg : public QDialog
{
    Q_OBJECT
public:
    enum Result { ResultOK = 1, ResultCancel = 2 };

    // Opens with the address, user name, password, per-character and read-back
    // choices of `shown` in its controls.
    explicit CLoginDlg(const RouterLogin& shown, QWidget* parent = nullptr);

    // The values taken when the user pressed OK; before that, the ones shown.
    RouterLogin Entered() const { return entered; }

    // OK: takes the values as they are, ends with 1.
    void accept() override;
    // Cancel: ends with 2; nothing is read.
    void reject() override;

private:
    void CreateControls();
    void SetTexts();
    void ShowLogin();

    RouterLogin entered;

    QLabel* prompt = nullptr;
    QLabel* addressLabel = nullptr;
    IpAddressEdit* addressEdit = nullptr;
    QLabel* userNameLabel = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QCheckBox* perCharacterBox = nullptr;
    QCheckBox* readBackBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
