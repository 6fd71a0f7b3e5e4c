#pragma once

#include <QApplication>

// The application object: prepares the platform, names the settings store,
// then runs the main window modally for the whole life of the program.
class CPolicyApp : public QApplication
{
    Q_OBJECT
public:
    CPolicyApp(int& argc, char** argv);

    // The program: returns when the main window has closed (or at once when
    // the network layer cannot start). The result is the process exit code.
    int Run();

    // The settings store's maker key and the program's name: the executable's
    // base name, first letter in upper case ("Brisel").
    static void NameApplication();
    // True when the network layer can create sockets.
    static bool StartSockets();
};
