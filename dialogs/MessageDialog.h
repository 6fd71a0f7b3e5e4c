#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Plain message boxes with a single OK button, and Yes / No questions. Tests
// install handlers that receive the box instead, so no test ever waits on a
// modal window.
class MessageDialog
{
public:
    enum Icon { NoIcon, Warning, Information };
    using Handler = std::function<void(const QString& caption, const QString& text)>;
    // Answers a question in tests: true for Yes.
    using QuestionHandler = std::function<bool(const QString& text)>;

    static void Show(QWidget* owner, const QString& text, const QString& caption, Icon icon = NoIcon);
    // Caption = the application name.
    static void Show(QWidget* owner, const QString& text, Icon icon = NoIcon);
    // Null handler restores the real boxes.
    static void SetTestHandler(Handler handler);
    // The icon of the latest Show() call (tests check failures are warnings).
    static Icon LastIcon();

    // A Yes / No question captioned with the application name; No is the
    // default button, so a stray Enter or Escape never confirms. True for Yes.
    static bool Ask(QWidget* owner, const QString& text);
    static void SetQuestionHandler(QuestionHandler handler);
    // The box Ask() runs, not yet shown (also for screenshots).
    static std::unique_ptr<QMessageBox> CreateQuestion(QWidget* owner, const QString& text);
    // The box Show() runs, not yet shown (also for screenshots).
    static std::unique_ptr<QMessageBox> Create(QWidget* owner, const QString& text, const QString& caption, Icon icon);
};
