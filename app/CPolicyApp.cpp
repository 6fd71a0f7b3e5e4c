#include "app/CPolicyApp.h"

#include "app/CMainDlg.h"
#include "dialogs/MessageDialog.h"

#include <QFileInfo>
#include <QTcpSocket>

CPolicyApp::CPolicyApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void CPolicyApp::NameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Korvex"));
    // Executables are lower case on Linux ("brisel") and "Brisel.exe" on
    // Windows; both name the same settings branch, Korvex/Brisel.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("Brisel");
    name[0] = name[0].toUpper();
    QCoreApplication::setApplicationName(name);
}

bool CPolicyApp::StartSockets()
{
    // Qt starts its socket layer on demand; binding a socket proves it is
    // there. A bind refused for other reasons (no loopback address, say)
    // still shows a working layer. Nothing is connected.
    QTcpSocket probe;
    if (probe.bind(QHostAddress::LocalHost, 0))
        return true;
    const QAbstractSocket::SocketError error = probe.error();
    return error != QAbstractSocket::UnsupportedSocketOperationError && error != QAbstractSocket::SocketResourceError;
}

int CPolicyApp::Run()
{
    NameApplication();
    if (!StartSockets()) {
        MessageDialog::Show(nullptr, QStringLiteral("Windows sockets initialization failed."), MessageDialog::Warning);
        return 0;
    }
    CMainDlg mainWindow;
    mainWindow.exec();
    return 0;
}
