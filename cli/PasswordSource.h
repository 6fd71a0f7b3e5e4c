#pragma once

#include <QString>

// Where the router password of one run comes from, in this order: the first
// line of --password-file, the environment variable BRISEL_PASSWORD, or the
// terminal, asked without echo. It is never a command-line argument, so it
// cannot show in the process list or the shell history.
class PasswordSource
{
public:
    enum Status {
        Found,
        NoSource,    // no file, no variable and no terminal to ask on
        Unreadable,  // the password file cannot be read
        Interrupted, // Ctrl+C while asking
    };

    struct Result
    {
        Status status = NoSource;
        QString password;
        QString warning; // for standard error, e.g. a file others can read
        QString error;   // why there is no password
    };

    // `passwordFile` empty: no file. `prompt` is shown on the terminal.
    static Result Obtain(const QString& passwordFile, const QString& prompt);

    // The first line of the file, without its line end. Warns when group or
    // others may read the file. A file whose first kMaxFileBytes bytes hold
    // no line end is refused (Unreadable); a signal while the file is opened
    // or read (a pipe not yet written to) ends the wait (Interrupted).
    static Result FromFile(const QString& path);
    static constexpr int kMaxFileBytes = 4096;
    static QString NoLineText(const QString& path);
    // Asks on the controlling terminal (not standard input, which may carry
    // a file) with echo off; NoSource when there is no terminal.
    static Result FromTerminal(const QString& prompt);
};
