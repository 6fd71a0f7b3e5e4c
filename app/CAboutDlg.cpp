/*
 * Builds the About box as a fixed-size dialog. Its icon, two text lines and OK button are placed
 * in dialog units measured from the dialog font, then filled with texts looked up by key.
 */
#include "app/CAboutDlg.h"

#include "app/ProgramIcon.h"
#include "lang/UiText.h"
#include "dialogs/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    // The font must be set first, because the units below are measured from font().
    setFont(DialogUnits::DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(255, 65));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    iconLabel = new QLabel(this);

    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    units.Place(iconLabel, 11, 17, 21, 20);
    const QRect iconRect = units.ToPixels(11, 17, 21, 20);
    // The pixmap is square and takes the rectangle's shorter side so that it fits. For example, a
    // 32×33 pixel rectangle gives a side of 32.
    const int side = std::min(iconRect.width(), iconRect.height());
    iconLabel->setPixmap(ProgramIcon::Icon().pixmap(side, side));
    // Centring leaves the spare pixels of the longer side evenly around the icon.
    iconLabel->setAlignment(Qt::AlignCenter);

    versionText = new QLabel(this);

    versionText->setObjectName(QStringLiteral("versionText"));
    units.Place(versionText, 43, 22, 170, 8);
    rightsText = new QLabel(this);
    rightsText->setObjectName(QStringLiteral("rightsText"));
    units.Place(rightsText, 39, 39, 182, 8);

    okButton = new QPushButton(QStringLiteral("OK"), this);

    okButton->setObjectName(QStringLiteral("okButton"));
    units.Place(okButton, 198, 7, 50, 16);
    // Enter presses OK.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    setWindowTitle(UiText::Get("About_Menu"));
    versionText->setText(UiText::Get("About_1"));
    rightsText->setText(UiText::Get("About_2"));
    setWindowIcon(ProgramIcon::Icon());
}
