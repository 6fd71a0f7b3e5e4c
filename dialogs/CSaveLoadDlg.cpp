#include "dialogs/CSaveLoadDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/IndexSpin.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"
#include "model/TextConvert.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CSaveLoadDlg::CSaveLoadDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(UiText::Get("Title_LoadFile"));
    setFont(DialogUnits::DialogFont());
    CreateControls();
    SetTexts();
    indexEdit->setText(QStringLiteral("1"));
    loadAllRadio->setChecked(true);
    SetMode(0);
}

// Controls are created in tab order; the positions are dialog units.
void CSaveLoadDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(186, 90));

    fileLabel = new QLabel(this);

    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    units.Place(fileLabel, 8, 15, 47, 8);
    // Takes a typed or pasted path as well as a picked one.
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    units.Place(fileEdit, 57, 13, 92, 14);
    fileLabel->setBuddy(fileEdit);
    // "..." has no room for a letter of its own; Alt+B reaches it all the same.
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    units.Place(browseButton, 153, 12, 22, 14);

    // The two modes are one tab stop; the arrow keys move between them.
    loadAllRadio = new QRadioButton(this);
    loadAllRadio->setObjectName(QStringLiteral("loadAllRadio"));
    units.Place(loadAllRadio, 19, 33, 82, 10);
    insertRadio = new QRadioButton(this);
    insertRadio->setObjectName(QStringLiteral("insertRadio"));
    units.Place(insertRadio, 19, 49, 93, 10);

    // The spin sits at the field's right edge, inside the field's extent.
    indexEdit = new QLineEdit(this);
    indexEdit->setObjectName(QStringLiteral("indexEdit"));
    units.Place(indexEdit, 116, 47, 26, 14);
    indexSpin = new IndexSpin(indexEdit, this);
    indexSpin->setObjectName(QStringLiteral("indexSpin"));
    units.Place(indexSpin, 142, 47, 10, 14);

    okButton = new QPushButton(this);

    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    units.Place(okButton, 39, 69, 50, 14);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    units.Place(cancelButton, 102, 69, 50, 14);

    connect(browseButton, &QPushButton::clicked, this, &CSaveLoadDlg::OnBrowse);
    connect(fileEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString typed = text.trimmed();
        path = typed.isEmpty() ? QString() : QFileInfo(typed).absoluteFilePath();
    });
    // Clicks and arrow keys both toggle the insert radio button.
    connect(insertRadio, &QRadioButton::toggled, this, [this](bool checked) { SetMode(checked ? 1 : 0); });
    connect(okButton, &QPushButton::clicked, this, &CSaveLoadDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CSaveLoadDlg::reject);
}

void CSaveLoadDlg::SetTexts()
{
    fileLabel->setText(MnemonicText::Add(UiText::Get("Load_S1"), QLatin1Char('F')));
    loadAllRadio->setText(MnemonicText::Add(UiText::Get("Load_R1"), QLatin1Char('A')));
    insertRadio->setText(MnemonicText::Add(UiText::Get("Load_R2"), QLatin1Char('I')));
    okButton->setText(MnemonicText::Add(UiText::Get("Btn_OK"), QLatin1Char('O')));
    cancelButton->setText(MnemonicText::Add(UiText::Get("Btn_Cancel"), QLatin1Char('C')));

    fileEdit->setAccessibleName(MnemonicText::PlainName(fileLabel->text()));
    const QString browseName = UiText::Get("Acc_Browse");
    browseButton->setAccessibleName(browseName);
    browseButton->setToolTip(browseName + QStringLiteral(" (")
                             + browseButton->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    indexEdit->setAccessibleName(MnemonicText::PlainName(insertRadio->text()));
}

// The index controls serve the insert mode only; the field keeps its text.
void CSaveLoadDlg::SetMode(int32_t newMode)
{
    loadMode = newMode;
    indexEdit->setEnabled(newMode == 1);
    indexSpin->setEnabled(newMode == 1);
    KeepOneRadioTabStop();
}

// Tab reaches the group at its checked button only, as the platform's radio
// groups do; the other one still takes a click and an arrow key.
void CSaveLoadDlg::KeepOneRadioTabStop()
{
    loadAllRadio->setFocusPolicy(loadAllRadio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    insertRadio->setFocusPolicy(insertRadio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

// A cancelled picker keeps the former path.
void CSaveLoadDlg::OnBrowse()
{
    const QString picked = FileDialog::GetOpenFileName(this);
    if (!picked.isEmpty())
        path = QFileInfo(picked).absoluteFilePath();
    fileEdit->setText(path);
}

void CSaveLoadDlg::accept()
{
    const QString typed = fileEdit->text().trimmed();
    path = typed.isEmpty() ? QString() : QFileInfo(typed).absoluteFilePath();
    if (path.isEmpty()) {
        MessageDialog::Show(this, UiText::Get("Load_File"), MessageDialog::Warning);
        return;
    }
    if (loadMode == 1) {
        const int32_t typed = TextConvert::ParseDecimal(indexEdit->text().toStdString());
        if (typed < 1) {
            MessageDialog::Show(this, UiText::Get("Load_Insert"), MessageDialog::Warning);
            return;
        }
        loadIndex = typed;
    } else {
        loadIndex = 1;
    }
    done(1);
}

void CSaveLoadDlg::reject()
{
    done(2);
}
