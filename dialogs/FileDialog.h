#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The platform's file-open and file-save pickers, with the CSV filter. Tests
// queue answers in advance with SetNextFileName ("" answers Cancel).
class FileDialog
{
public:
    // The chosen path, or "" when the user cancelled.
    static QString GetOpenFileName(QWidget* owner);
    static QString GetSaveFileName(QWidget* owner);
    static void SetNextFileName(const QString& fileName);
    static void ClearNextFileNames();
};
