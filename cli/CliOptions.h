#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Everything the command line of brisel-cli sets:
//   brisel-cli --router HOST [--port N] [--user NAME] [--password-file FILE]
//              [--per-character] [--no-verify] [--json] [--quiet] COMMAND ...
// The password is never an argument: it would show in the process list.
struct CliOptions
{
    enum class Command { Show, Export, Diff, Apply, QuickSet, Defaults, Help, Version };

    Command command = Command::Help;
    QString router;
    std::optional<quint16> port; // unset: BRISEL_TELNET_PORT, else 23
    QString user = QStringLiteral("korvex");
    QString passwordFile;
    bool perCharacter = false; // type one character at a time from the start
    bool noVerify = false;     // no read-back after an apply's commit
    bool json = false;
    bool quiet = false; // no progress lines in logs

    bool indexed = false;
    bool dryRun = false;
    bool removeUnlisted = false;
    bool merge = false; // quickset, defaults: merge adjacent networks per provider
    QString file;       // export, diff, apply: FILE; quickset: DEFAULTS
    int cncWan = 0;
    int telecomWan = 0;
    QString cncFile;
    QString telecomFile;

    // True for the commands that talk to a router.
    bool NeedsRouter() const;

    // Parses the arguments (without the program name); nullopt and `error`
    // set when one is unknown, malformed, missing or not for the command.
    static std::optional<CliOptions> Parse(const QStringList& arguments, QString& error);
    // The --help text, exit codes included.
    static QString Usage();

    // The texts of the commands, options and exit codes: the one source of
    // --help, the manual page, the shell completion and the README's tables.
    struct HelpEntry
    {
        QString term; // "apply [--indexed] [--dry-run] FILE", "--port N", "2"
        QString text; // one paragraph, unwrapped
    };
    static QList<HelpEntry> CommandHelp();
    static QList<HelpEntry> OptionHelp();
    static QList<HelpEntry> ExitCodeHelp();
    // The names of the commands, and the options each one takes (the global
    // ones included), as the parser accepts them.
    static QStringList CommandNames();
    static QStringList OptionsOf(const QString& command);
    static QStringList GlobalOptionNames();
    // Every option the parser knows, and those that take a value.
    static QStringList OptionNames();
    static QStringList ValuedOptionNames();
};
