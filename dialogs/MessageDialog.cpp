/*
 * Wraps QMessageBox in static calls whose test handlers and last icon live in function-local
 * statics shared by the whole process. Show records the icon, then either passes caption and text
 * to the installed handler or runs the box from Create; Ask likewise prefers its handler over the
 * box from CreateQuestion. An empty std::function tests false, so setting a null handler brings
 * the real boxes back.
 */
#include "dialogs/MessageDialog.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

MessageDialog::Handler& TestHandler()
{
    static MessageDialog::Handler handler;
    return handler;
}

MessageDialog::QuestionHandler& QuestionTestHandler()
{
    static MessageDialog::QuestionHandler handler;
    return handler;
}

MessageDialog::Icon& LastShownIcon()
{
    static MessageDialog::Icon icon = MessageDialog::NoIcon;
    return icon;
}

QMessageBox::Icon ToBoxIcon(MessageDialog::Icon icon)
{
    switch (icon) {
    case MessageDialog::Warning: return QMessageBox::Warning;
    case MessageDialog::Information: return QMessageBox::Information;
    case MessageDialog::NoIcon: break;
    }
    // Values outside the switch fall through to no icon.
    return QMessageBox::NoIcon;
}

} // namespace

void MessageDialog::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon)
{
    // Recorded before the handler check, so LastIcon reflects calls a test handler answered.
    LastShownIcon() = icon;
    if (TestHandler()) {
        TestHandler()(caption, text);
        return;
    }
    // The temporary box is deleted once exec returns.
    Create(owner, text, caption, icon)->exec();
}

std::unique_ptr<QMessageBox> MessageDialog::Create(QWidget* owner, const QString& text, const QString& caption,
                                                   Icon icon)
{
    return std::make_unique<QMessageBox>(ToBoxIcon(icon), caption, text, QMessageBox::Ok, owner);
}

void MessageDialog::Show(QWidget* owner, const QString& text, Icon icon)
{
    Show(owner, text, QCoreApplication::applicationName(), icon);
}

MessageDialog::Icon MessageDialog::LastIcon()
{
    return LastShownIcon();
}

void MessageDialog::SetTestHandler(Handler handler)
{
    TestHandler() = std::move(handler);
}

bool MessageDialog::Ask(QWidget* owner, const QString& text)
{
    if (QuestionTestHandler())
        return QuestionTestHandler()(text);
    // Escape and the default button both give No, so anything but Yes answers false.
    return CreateQuestion(owner, text)->exec() == QMessageBox::Yes;
}

void MessageDialog::SetQuestionHandler(QuestionHandler handler)
{
    QuestionTestHandler() = std::move(handler);
}

std::unique_ptr<QMessageBox> MessageDialog::CreateQuestion(QWidget* owner, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QCoreApplication::applicationName(), text,
                                             QMessageBox::Yes | QMessageBox::No, owner);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}
