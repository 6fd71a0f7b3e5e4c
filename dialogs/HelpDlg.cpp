#include "dialogs/HelpDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/MnemonicText.h"
#include "lang/LanguageTable.h"
#include "lang/UiText.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>

HelpDlg::HelpDlg(int language, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setFont(DialogUnits::DialogFont());
    CreateControls();
    SetTexts();
    guideView->setHtml(GuideHtml(language));
}

// The guides are UTF-8 HTML files embedded per language: the language files
// hold one line per text in a legacy encoding, while the guide needs
// headings, lists and a table of keys.
QString HelpDlg::GuideHtml(int language)
{
    const char* name = "en";
    if (language == LanguageTable::SimplifiedChinese)
        name = "zh_CN";
    else if (language == LanguageTable::TraditionalChinese)
        name = "zh_TW";
    QFile file(QStringLiteral(":/help/%1.html").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Controls are created in tab order; the positions are dialog units.
void HelpDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(340, 290));

    guideView = new QTextBrowser(this);
    guideView->setObjectName(QStringLiteral("guideView"));
    guideView->setOpenLinks(false);
    guideView->setTabChangesFocus(true);
    units.Place(guideView, 7, 7, 326, 256);

    aboutButton = new QPushButton(this);
    aboutButton->setObjectName(QStringLiteral("aboutButton"));
    units.Place(aboutButton, 7, 270, 60, 14);
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);
    units.Place(closeButton, 283, 270, 50, 14);

    connect(aboutButton, &QPushButton::clicked, this, &HelpDlg::aboutRequested);
    connect(closeButton, &QPushButton::clicked, this, &HelpDlg::accept);
}

void HelpDlg::SetTexts()
{
    setWindowTitle(UiText::Get("Help_Title"));
    guideView->setAccessibleName(UiText::Get("Help_Title"));
    aboutButton->setText(MnemonicText::Add(UiText::Get("Help_About"), QLatin1Char('B')));
    closeButton->setText(MnemonicText::Add(UiText::Get("Review_Close"), QLatin1Char('L')));
}
