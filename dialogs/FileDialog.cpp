#include "dialogs/FileDialog.h"

#include <QFileDialog>

namespace {

const char* const kFilters[] = {"CSV Files (*.csv)", "All Files (*.*)"};

QStringList& NextFileNames()
{
    static QStringList names;
    return names;
}

QStringList NameFilters()
{
    return {QString::fromLatin1(kFilters[0]), QString::fromLatin1(kFilters[1])};
}

QString RunPicker(QWidget* owner, QFileDialog::AcceptMode acceptMode)
{
    const std::unique_ptr<QFileDialog> picker = FileDialog::CreatePicker(owner, acceptMode == QFileDialog::AcceptSave);
    if (picker->exec() != QDialog::Accepted || picker->selectedFiles().isEmpty())
        return QString();
    return picker->selectedFiles().constFirst();
}

QString TakeQueuedOr(QWidget* owner, QFileDialog::AcceptMode acceptMode)
{
    if (!NextFileNames().isEmpty())
        return NextFileNames().takeFirst();
    return RunPicker(owner, acceptMode);
}

} // namespace

// The name field starts empty: the CSV filter already limits the listing to
// *.csv, and a literal "*.csv" in the name field would only be taken as a file
// name on this platform. Saving over an existing file asks first (the
// picker's default), so a slip of the mouse cannot replace another table.
std::unique_ptr<QFileDialog> FileDialog::CreatePicker(QWidget* owner, bool save)
{
    auto picker = std::make_unique<QFileDialog>(owner);
    picker->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    picker->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    picker->setNameFilters(NameFilters());
    picker->setDefaultSuffix(QStringLiteral("csv"));
    picker->setOption(QFileDialog::DontConfirmOverwrite, false);
    return picker;
}

QString FileDialog::GetOpenFileName(QWidget* owner)
{
    return TakeQueuedOr(owner, QFileDialog::AcceptOpen);
}

QString FileDialog::GetSaveFileName(QWidget* owner)
{
    return TakeQueuedOr(owner, QFileDialog::AcceptSave);
}

QString FileDialog::GetSaveTextFileName(QWidget* owner)
{
    if (!NextFileNames().isEmpty())
        return NextFileNames().takeFirst();
    const std::unique_ptr<QFileDialog> picker = CreatePicker(owner, true);
    picker->setNameFilters({QStringLiteral("Text Files (*.txt)"), QString::fromLatin1(kFilters[1])});
    picker->setDefaultSuffix(QStringLiteral("txt"));
    if (picker->exec() != QDialog::Accepted || picker->selectedFiles().isEmpty())
        return QString();
    return picker->selectedFiles().constFirst();
}

void FileDialog::SetNextFileName(const QString& fileName)
{
    NextFileNames().append(fileName);
}

void FileDialog::ClearNextFileNames()
{
    NextFileNames().clear();
}
