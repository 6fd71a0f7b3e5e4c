#include "dialogs/CLoginDlg.h"

#include "app/Settings.h"
#include "dialogs/DialogUnits.h"
#include "dialogs/IpAddressEdit.h"
#include "lang/LanguageTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("Login");
const QString kRouterIp = QStringLiteral("Router IP");
const QString kUserName = QStringLiteral("User Name");

QString UiText(const char* key)
{
    return LanguageTable::Global().GetUiText(QByteArray(key));
}

} // namespace

CLoginDlg::CLoginDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Dialog"));
    setFont(DialogUnits::DialogFont());
    CreateControls();
    SetTexts();
    LoadRemembered();
}

// Controls are created in tab order; the positions are dialog units.
void CLoginDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(186, 113));

    prompt = new QLabel(this);
    prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    units.Place(prompt, 7, 14, 172, 8);

    addressLabel = new QLabel(this);
    units.Place(addressLabel, 14, 35, 44, 8);
    addressEdit = new IpAddressEdit(this);
    units.Place(addressEdit, 61, 32, 100, 15);

    userNameLabel = new QLabel(this);
    units.Place(userNameLabel, 14, 52, 44, 8);
    userNameEdit = new QLineEdit(this);
    units.Place(userNameEdit, 61, 49, 100, 15);

    passwordLabel = new QLabel(this);
    units.Place(passwordLabel, 14, 69, 44, 8);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    units.Place(passwordEdit, 61, 66, 100, 15);

    okButton = new QPushButton(this);
    okButton->setDefault(true);
    units.Place(okButton, 34, 92, 50, 14);
    cancelButton = new QPushButton(this);
    units.Place(cancelButton, 104, 92, 50, 14);

    connect(okButton, &QPushButton::clicked, this, &CLoginDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CLoginDlg::reject);
}

void CLoginDlg::SetTexts()
{
    prompt->setText(UiText("Login_Info"));
    addressLabel->setText(UiText("Select_IP"));
    userNameLabel->setText(UiText("UserName"));
    passwordLabel->setText(UiText("Password"));
    okButton->setText(UiText("Btn_OK"));
    cancelButton->setText(UiText("Btn_Cancel"));
}

void CLoginDlg::LoadRemembered()
{
    routerAddressText = Settings::ReadSetting(kSection, kRouterIp, QStringLiteral("192.168.1.1"));
    userNameText = Settings::ReadSetting(kSection, kUserName, QStringLiteral("korvex"));
    userNameEdit->setText(userNameText);
    addressEdit->SetText(routerAddressText);
}

void CLoginDlg::accept()
{
    userNameText = userNameEdit->text();
    passwordText = passwordEdit->text();
    routerAddressText = addressEdit->Text();
    // The password stays in memory only.
    Settings::WriteSetting(kSection, kRouterIp, routerAddressText);
    Settings::WriteSetting(kSection, kUserName, userNameText);
    done(1);
}

void CLoginDlg::reject()
{
    done(2);
}
