/*
 * Shows the login dialog: it builds its controls at fixed dialog-unit positions, fills them with
 * the translated texts, then puts the given login's values into them. On OK it copies the controls
 * back into that login. The constructor's order matters: the dialog font is set before the
 * controls are measured, and the texts are set only once the controls exist. Cancel never touches
 * the stored login, so Entered() still returns what was shown.
 */
#include "dialogs/CLoginDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CLoginDlg::CLoginDlg(const RouterLogin& shown, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      entered(shown)
{
    setWindowTitle(UiText::Get("Title_Login"));
    // DialogUnits in CreateControls measures font(), so the dialog font must be set before the
    // controls are placed.
    setFont(DialogUnits::DialogFont());
    CreateControls();
    SetTexts();
    ShowLogin();
}

// Controls are created in tab order; the positions are dialog units.
void CLoginDlg::CreateControls()
{
    const DialogUnits units(font());
    // The size is fixed and derived from the dialog font, so the window grows with that font and
    // the user cannot resize it.
    setFixedSize(units.ToPixels(186, 140));

    prompt = new QLabel(this);
    prompt->setObjectName(QStringLiteral("prompt"));
    prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    units.Place(prompt, 7, 14, 172, 8);

    addressLabel = new QLabel(this);
    addressLabel->setObjectName(QStringLiteral("addressLabel"));
    units.Place(addressLabel, 14, 35, 44, 8);
    addressEdit = new IpAddressEdit(this);
    addressEdit->setObjectName(QStringLiteral("addressEdit"));
    units.Place(addressEdit, 61, 32, 100, 15);

    userNameLabel = new QLabel(this);
    userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    units.Place(userNameLabel, 14, 52, 44, 8);
    userNameEdit = new QLineEdit(this);
    userNameEdit->setObjectName(QStringLiteral("userNameEdit"));
    units.Place(userNameEdit, 61, 49, 100, 15);

    passwordLabel = new QLabel(this);
    passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
    units.Place(passwordLabel, 14, 69, 44, 8);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    // Password mode hides the typed characters; ShowLogin still fills the field with the stored
    // password.
    passwordEdit->setEchoMode(QLineEdit::Password);
    units.Place(passwordEdit, 61, 66, 100, 15);

    perCharacterBox = new QCheckBox(this);
    perCharacterBox->setObjectName(QStringLiteral("perCharacterBox"));
    units.Place(perCharacterBox, 61, 85, 118, 10);
    readBackBox = new QCheckBox(this);
    readBackBox->setObjectName(QStringLiteral("readBackBox"));
    units.Place(readBackBox, 61, 98, 118, 10);

    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is what Enter in any field presses, so Enter also runs accept()
    // with its refusal check.
    okButton->setDefault(true);
    units.Place(okButton, 34, 119, 50, 14);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    units.Place(cancelButton, 104, 119, 50, 14);

    // Each label names its field for screen readers, and its mnemonic moves
    // the focus there.
    addressLabel->setBuddy(addressEdit);
    userNameLabel->setBuddy(userNameEdit);
    passwordLabel->setBuddy(passwordEdit);

    // The buttons go through the overridden accept() and reject(), so the refusal check and the
    // copy-back run whichever way OK is reached.
    connect(okButton, &QPushButton::clicked, this, &CLoginDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CLoginDlg::reject);
}

void CLoginDlg::SetTexts()
{
    prompt->setText(UiText::Get("Login_Info"));
    addressLabel->setText(MnemonicText::Add(UiText::Get("Select_IP"), QLatin1Char('I')));
    userNameLabel->setText(MnemonicText::Add(UiText::Get("UserName"), QLatin1Char('U')));
    passwordLabel->setText(MnemonicText::Add(UiText::Get("Password"), QLatin1Char('P')));
    perCharacterBox->setText(MnemonicText::Add(UiText::Get("Login_PerCharacter"), QLatin1Char('T')));
    readBackBox->setText(MnemonicText::Add(UiText::Get("Opt_ReadBack"), QLatin1Char('R')));
    okButton->setText(MnemonicText::Add(UiText::Get("Btn_OK"), QLatin1Char('O')));
    cancelButton->setText(MnemonicText::Add(UiText::Get("Btn_Cancel"), QLatin1Char('C')));

    // Each field's accessible name comes from its label's text as just set, passed through
    // MnemonicText::PlainName, so this must follow the setText calls.
    addressEdit->SetAccessibleName(MnemonicText::PlainName(addressLabel->text()));
    userNameEdit->setAccessibleName(MnemonicText::PlainName(userNameLabel->text()));
    passwordEdit->setAccessibleName(MnemonicText::PlainName(passwordLabel->text()));
}

void CLoginDlg::ShowLogin()
{
    // The constructor copied `shown` into `entered`, so these fields open with the caller's
    // values.
    addressEdit->SetText(entered.routerAddress);
    userNameEdit->setText(entered.userName);
    passwordEdit->setText(entered.password);
    perCharacterBox->setChecked(entered.perCharacter);
    readBackBox->setChecked(entered.readBack);
}

// A just-refused address part holds OK back once, so the 255 that replaced
// it is seen before it is used.
void CLoginDlg::accept()
{
    // Returning here reads no field, so `entered` keeps the shown values and a Cancel afterwards
    // still reports them unchanged.
    if (addressEdit->ShowNewRefusal())
        return;
    entered.userName = userNameEdit->text();
    entered.password = passwordEdit->text();
    entered.routerAddress = addressEdit->Text();
    entered.perCharacter = perCharacterBox->isChecked();
    entered.readBack = readBackBox->isChecked();
    // ResultOK is 1, the value exec() returns to the caller.
    done(ResultOK);
}

void CLoginDlg::reject()
{
    // No control is read, so `entered` keeps the values given to the constructor.
    done(ResultCancel);
}
