#include "dialogs/CSaveLoadDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/IndexSpin.h"
#include "dialogs/MessageDialog.h"
#include "lang/UiText.h"
#include "model/TextConvert.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CSaveLoadDlg::CSaveLoadDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Dialog"));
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
    units.Place(fileLabel, 19, 15, 34, 8);
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("fileEdit"));
    fileEdit->setReadOnly(true);
    units.Place(fileEdit, 57, 13, 92, 14);
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    units.Place(browseButton, 153, 12, 22, 14);

    // The radio buttons take focus by click only: Tab skips them.
    loadAllRadio = new QRadioButton(this);
    loadAllRadio->setObjectName(QStringLiteral("loadAllRadio"));
    loadAllRadio->setFocusPolicy(Qt::ClickFocus);
    units.Place(loadAllRadio, 19, 33, 82, 10);
    insertRadio = new QRadioButton(this);
    insertRadio->setObjectName(QStringLiteral("insertRadio"));
    insertRadio->setFocusPolicy(Qt::ClickFocus);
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
    // Clicks and arrow keys both toggle the insert radio button.
    connect(insertRadio, &QRadioButton::toggled, this, [this](bool checked) { SetMode(checked ? 1 : 0); });
    connect(okButton, &QPushButton::clicked, this, &CSaveLoadDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CSaveLoadDlg::reject);
}

void CSaveLoadDlg::SetTexts()
{
    fileLabel->setText(UiText::Get("Load_S1"));
    loadAllRadio->setText(UiText::Get("Load_R1"));
    insertRadio->setText(UiText::Get("Load_R2"));
    okButton->setText(UiText::Get("Btn_OK"));
    cancelButton->setText(UiText::Get("Btn_Cancel"));
}

// The index controls serve the insert mode only; the field keeps its text.
void CSaveLoadDlg::SetMode(int32_t newMode)
{
    loadMode = newMode;
    indexEdit->setEnabled(newMode == 1);
    indexSpin->setEnabled(newMode == 1);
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
    if (path.isEmpty()) {
        MessageDialog::Show(this, UiText::Get("Load_File"));
        return;
    }
    if (loadMode == 1) {
        const int32_t typed = TextConvert::ParseDecimal(indexEdit->text().toStdString());
        if (typed < 1) {
            MessageDialog::Show(this, UiText::Get("Load_Insert"));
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
