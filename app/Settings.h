#pragma once

#include <QString>

#include <array>

// The per-user settings store: QSettings of organisation "Korvex" and the
// application's name (software\Korvex\Brisel in the Windows registry).
class Settings
{
public:
    // The address and user name of the last confirmed login, whether it
    // typed one character at a time and whether it read back; never a password.
    struct Login
    {
        QString routerAddress;
        QString userName;
        bool perCharacter = false;
        // Read back what an apply changed ("Read Back"; only "0" turns it off).
        bool readBack = true;
    };

    static QString ReadSetting(const QString& section, const QString& valueName, const QString& defaultText);
    static bool WriteSetting(const QString& section, const QString& valueName, const QString& text);

    // The remembered login (section "Login", values "Router IP", "User Name",
    // "Per Character" and "Read Back"), or 192.168.1.1, "korvex", typing ahead
    // and read-back on before the first one. The older "Type Ahead" value is
    // ignored: type-ahead is the default now, whatever it says.
    static Login ReadLogin();
    // Remembers a confirmed login for the next start, "Read Back" as "1" or "0".
    static void WriteLogin(const Login& login);

    // The rows the main window's list shows per page, in section "Login"
    // beside the address ("Rows Per Page"): one of these, 10 before the user
    // chooses and for anything else stored.
    static constexpr std::array<int, 4> kRowsPerPageChoices = {10, 25, 50, 100};
    static int ReadRowsPerPage();
    static void WriteRowsPerPage(int rows);
};
