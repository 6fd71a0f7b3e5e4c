#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Plain message boxes with a single OK button. Tests install a handler that
// receives the box instead, so no test ever waits on a modal window.
class MessageDialog
{
public:
    enum Icon { NoIcon, Warning, Information };
    using Handler = std::function<void(const QString& caption, const QString& text)>;

    static void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon = NoIcon);
    // Caption = the application name.
    static void Show(QWidget* owner, const QString& text, Icon icon = NoIcon);
    // Null handler restores the real boxes.
    static void SetTestHandler(Handler handler);
    // The box Show() runs, not yet shown (also for screenshots).
    static std::unique_ptr<QMessageBox> Create(QWidget* owner, const QString& text, const QString& caption, Icon icon);
};
