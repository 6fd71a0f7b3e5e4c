#include "dialogs/MessageDialog.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

MessageDialog::Handler& TestHandler()
{
    static MessageDialog::Handler handler;
    return handler;
}

QMessageBox::Icon ToBoxIcon(MessageDialog::Icon icon)
{
    switch (icon) {
    case MessageDialog::Warning:
        return QMessageBox::Warning;
    case MessageDialog::Information:
        return QMessageBox::Information;
    case MessageDialog::NoIcon:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageDialog::Show(QWidget* owner, const QString& text, const QString& caption, Icon icon)
{
    if (TestHandler()) {
        TestHandler()(caption, text);
        return;
    }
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

void MessageDialog::SetTestHandler(Handler handler)
{
    TestHandler() = std::move(handler);
}
