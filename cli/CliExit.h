#pragma once

// The exit codes of brisel-cli. Scripts test these numbers: they never change
// meaning.
enum CliExit {
    ExitDone = 0,            // done, or no differences
    ExitDifferences = 1,     // diff and --dry-run: there is something to send
    ExitUsage = 2,           // usage, or a file that cannot be read or fails the check; nothing sent
    ExitUnreachable = 3,     // the router cannot be reached
    ExitLogin = 4,           // the login was refused or timed out
    ExitApplyIncomplete = 5, // the apply did not complete, the run was cancelled, or read-back differs
    ExitReadFailed = 6,      // the connection was lost, or a read failed, while reading the table
    ExitRefused = 7,         // refused to start, nothing sent: another run holds the router, or no snapshot
};
