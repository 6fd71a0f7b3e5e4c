#pragma once

#include <QString>

// The per-user settings store: QSettings of organisation "Korvex" and the
// application's name (software\Korvex\Brisel in the Windows registry).
class Settings
{
public:
    // The address and user name of the last confirmed login and whether it
    // typed ahead; never a password.
    struct Login
    {
        QString routerAddress;
        QString userName;
        bool typeAhead = false;
        // Read back what an apply changed ("Read Back"; only "0" turns it off).
        bool readBack = true;
    };

    static QString ReadSetting(const QString& section, const QString& valueName, const QString& defaultText);
    static bool WriteSetting(const QString& section, const QString& valueName, const QString& text);

    // The remembered login (section "Login", values "Router IP", "User Name"
    // and "Type Ahead"), or 192.168.1.1, "korvex" and per-character typing
    // before the first one.
    static Login ReadLogin();
    // Remembers a confirmed login for the next start. "Read Back" is left as
    // it is: no dialog changes it.
    static void WriteLogin(const Login& login);
};
