#pragma once

#include <QString>

// One router login: what the login dialog shows and hands
// back, what the main window keeps for Apply and what a router job logs in with.
struct RouterLogin
{
    QString routerAddress;
    QString userName;
    QString password;
    // Type one character per round trip from the start, for a router that
    // misbehaves; otherwise each command goes in one write, checked by its echo.
    bool perCharacter = false;
    // Read back what an apply changed after its commit (the remembered
    // "Read Back" setting; on unless it says "0").
    bool readBack = true;
};
