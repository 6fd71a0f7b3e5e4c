#pragma once

#include <QString>

// The three texts of one router login: what the login dialog shows and hands
// back, what the main window keeps for Apply and what a router job logs in with.
struct RouterLogin
{
    QString routerAddress;
    QString userName;
    QString password;
};
