/*
 * Shows a review text read-only in a fixed-size dialog with Copy, Save and Close buttons. The text
 * is stored in reviewText and put into the view once. Copy and Save use that stored string, not
 * the view, so on-screen wrapping never reaches them. Save asks for a path, writes through SaveTo
 * and warns with the native-style path when writing fails. Close accepts the dialog.
 */
#include "dialogs/ReviewDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"

#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

ReviewDlg::ReviewDlg(const QString& review, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      reviewText(review)
{
    setWindowTitle(UiText::Get("Title_Review"));
    setFont(DialogUnits::DialogFont());
    CreateControls();
    SetTexts();
    // The view exists only after CreateControls, so the text is set last.
    textView->setPlainText(reviewText);
}

// Controls are created in tab order; the positions are dialog units.
void ReviewDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(460, 250));

    textView = new QPlainTextEdit(this);
    textView->setObjectName(QStringLiteral("reviewText"));
    textView->setReadOnly(true);
    // Commands read exactly as typed in a fixed-width font. The window is
    // wide enough for a usual command on one line; longer lines wrap on
    // screen only, and Copy and Save keep them whole.
    textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves focus on to the buttons instead of inserting a tab.
    textView->setTabChangesFocus(true);
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    units.Place(textView, 7, 7, 446, 214);

    copyButton = new QPushButton(this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    units.Place(copyButton, 285, 228, 50, 14);
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    units.Place(saveButton, 344, 228, 50, 14);
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // As the default button, Close answers Enter.
    closeButton->setDefault(true);
    units.Place(closeButton, 403, 228, 50, 14);

    connect(copyButton, &QPushButton::clicked, this, &ReviewDlg::OnCopy);
    connect(saveButton, &QPushButton::clicked, this, &ReviewDlg::OnSave);
    connect(closeButton, &QPushButton::clicked, this, &ReviewDlg::accept);
}

void ReviewDlg::SetTexts()
{
    copyButton->setText(MnemonicText::Add(UiText::Get("Review_Copy"), QLatin1Char('C')));
    saveButton->setText(MnemonicText::Add(UiText::Get("Btn_Save"), QLatin1Char('S')));
    closeButton->setText(MnemonicText::Add(UiText::Get("Review_Close"), QLatin1Char('L')));
    textView->setAccessibleName(UiText::Get("Title_Review"));
}

void ReviewDlg::OnCopy()
{
    QGuiApplication::clipboard()->setText(reviewText);
}

void ReviewDlg::OnSave()
{
    const QString path = FileDialog::GetSaveTextFileName(this);
    // An empty path ends here, with nothing written and no warning.
    if (path.isEmpty())
        return;
    if (!SaveTo(path)) {
        const QString message = UiText::Fill(UiText::Get("Review_SaveFail"), {QDir::toNativeSeparators(path)});
        MessageDialog::Show(this, message, MessageDialog::Warning);
    }
}

bool ReviewDlg::SaveTo(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed save
    // leaves an existing file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = reviewText.toUtf8();
    // A short write returns false before commit, and the uncommitted temporary file is discarded.
    return file.write(bytes) == bytes.size() && file.commit();
}
