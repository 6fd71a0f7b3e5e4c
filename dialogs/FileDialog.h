#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

// The platform's file-open and file-save pickers, with the CSV filter. Tests
// queue answers in advance with SetNextFileName ("" answers Cancel).
class FileDialog
{
public:
    // The chosen path, or "" when the user cancelled.
    static QString GetOpenFileName(QWidget* owner);
    // Asks before it replaces an existing file: the picker's own question, so
    // the caller need not ask again.
    static QString GetSaveFileName(QWidget* owner);
    // The same for a plain text file: "*.txt" listed and added by default.
    static QString GetSaveTextFileName(QWidget* owner);
    // The picker the two calls run, not yet shown (also for screenshots).
    static std::unique_ptr<QFileDialog> CreatePicker(QWidget* owner, bool save);
    static void SetNextFileName(const QString& fileName);
    static void ClearNextFileNames();
};
