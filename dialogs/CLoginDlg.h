#pragma once

#include <QDialog>
#include <QString>

class IpAddressEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the router's address, the user name and the password. The address
// and user name are remembered in the settings ("Login" section) when the
// user confirms; the password never is. exec() returns 1 for OK and 2 for
// Cancel (also Escape and the close box).
class CLoginDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CLoginDlg(QWidget* parent = nullptr);

    // The values taken when the user pressed OK. Before that, the address and
    // user name are the remembered ones and the password is empty.
    QString routerAddress() const { return routerAddressText; }
    QString password() const { return passwordText; }
    QString userName() const { return userNameText; }

    // OK: takes the three values, remembers address and user name, ends with 1.
    void accept() override;
    // Cancel: ends with 2; nothing is read or stored.
    void reject() override;

private:
    void CreateControls();
    void SetTexts();
    void LoadRemembered();

    QString userNameText;
    QString passwordText;
    QString routerAddressText;

    QLabel* prompt = nullptr;
    QLabel* addressLabel = nullptr;
    IpAddressEdit* addressEdit = nullptr;
    QLabel* userNameLabel = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
