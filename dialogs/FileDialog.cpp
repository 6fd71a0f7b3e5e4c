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

// Runs one picker. The name field starts empty: the CSV filter already limits
// the listing to *.csv, and a literal "*.csv" in the name field would only be
// taken as a file name on this platform.
QString RunPicker(QWidget* owner, QFileDialog::AcceptMode acceptMode)
{
    QFileDialog picker(owner);
    picker.setAcceptMode(acceptMode);
    picker.setFileMode(acceptMode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    picker.setNameFilters(NameFilters());
    picker.setDefaultSuffix(QStringLiteral("csv"));
    // Saving replaces an existing file without a question.
    picker.setOption(QFileDialog::DontConfirmOverwrite, acceptMode == QFileDialog::AcceptSave);
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return QString();
    return picker.selectedFiles().constFirst();
}

QString TakeQueuedOr(QWidget* owner, QFileDialog::AcceptMode acceptMode)
{
    if (!NextFileNames().isEmpty())
        return NextFileNames().takeFirst();
    return RunPicker(owner, acceptMode);
}

} // namespace

QString FileDialog::GetOpenFileName(QWidget* owner)
{
    return TakeQueuedOr(owner, QFileDialog::AcceptOpen);
}

QString FileDialog::GetSaveFileName(QWidget* owner)
{
    return TakeQueuedOr(owner, QFileDialog::AcceptSave);
}

void FileDialog::SetNextFileName(const QString& fileName)
{
    NextFileNames().append(fileName);
}

void FileDialog::ClearNextFileNames()
{
    NextFileNames().clear();
}
