/*
 * Parses brisel-cli's command line in two passes and builds its help text. Split sorts the raw
 * arguments into named options and positionals, knowing only which names are flags and which take
 * values. Parse then takes the command from the first positional, checks each option against the
 * global list plus that command's own options, checks the file count, copies the values, and ends
 * with range checks and required-option checks. The first failure sets error and yields no
 * options. Usage assembles the help from three HelpEntry lists, laid out by Section and Wrapped.
 */
#include "cli/CliOptions.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

using Command = CliOptions::Command;

// One row of the command table: positionals is the exact number of arguments the command takes
// after its name, and ownOptions are accepted only for this command.
struct CommandForm
{
    const char* name;
    Command command;
    qsizetype positionals;  // FILE or DEFAULTS
    QStringList ownOptions; // beside the global ones
};

// A function-local static, so the table is built once on first use and shared by Parse and the
// name-list accessors.
const std::array<CommandForm, 6>& Commands()
{
    static const std::array<CommandForm, 6> commands{{
        {"show", Command::Show, 0, {}},
        {"export", Command::Export, 1, {"--indexed"}},
        {"diff", Command::Diff, 1, {"--indexed"}},
        {"apply", Command::Apply, 1, {"--indexed", "--dry-run"}},
        {"quickset", Command::QuickSet, 1, {"--dry-run", "--remove-unlisted", "--merge", "--cnc-wan", "--telecom-wan"}},
        {"defaults", Command::Defaults, 0, {"--merge", "--cnc", "--telecom"}},
    }};
    return commands;
}

// A flag written with '=' (such as "--json=1") matches neither list in Split and is rejected as an
// unknown option.
const QStringList kFlags{"--per-character", "--type-ahead", "--no-verify",       "--json", "--quiet",
                         "--indexed",       "--dry-run",    "--remove-unlisted", "--merge"};
const QStringList kValued{"--router",  "--port",        "--user", "--password-file",
                          "--cnc-wan", "--telecom-wan", "--cnc",  "--telecom"};
// Options every command accepts; the rest are allowed only where a CommandForm lists them.
const QStringList kGlobal{"--router",     "--port",      "--user", "--password-file", "--per-character",
                          "--type-ahead", "--no-verify", "--json", "--quiet"};

// The arguments sorted into options (name to value; flags map to an empty
// value) and positionals, before any meaning is given to them.
struct RawArguments
{
    QMap<QString, QString> options;
    QStringList positionals;
    bool help = false;
    bool version = false;
};

bool Split(const QStringList& arguments, RawArguments& raw, QString& error)
{
    // After a bare "--", every argument, even one starting with '-', is a positional, so a file
    // named like an option can still be given.
    bool onlyPositionals = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" is a positional, which export takes to mean standard output.
        if (onlyPositionals || argument == "-" || !argument.startsWith('-')) {
            raw.positionals << argument;
            continue;
        }
        if (argument == "--") {
            onlyPositionals = true;
            continue;
        }
        // Help and version are recorded without stopping the scan, so a later bad option still
        // fails the whole parse.
        if (argument == "--help" || argument == "-h") {
            raw.help = true;
            continue;
        }
        if (argument == "--version") {
            raw.version = true;
            continue;
        }
        // For "--port=2323" the name is "--port" and the value "2323"; only the first '=' splits,
        // so a value may itself contain '='.
        const qsizetype equals = argument.indexOf('=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        // A repeat is refused whatever form it takes, so "--port 23 --port=24" fails here instead
        // of one value silently winning.
        if (raw.options.contains(name)) {
            error = QStringLiteral("%1 is given twice").arg(name);
            return false;
        }
        if (kFlags.contains(name) && equals < 0) {
            raw.options.insert(name, QString());
        } else if (kValued.contains(name)) {
            if (equals >= 0) {
                raw.options.insert(name, argument.mid(equals + 1));
            } else if (i + 1 < arguments.size()) {
                // The next argument becomes the value even if it starts with '-', so "--user
                // --json" sets the user name to "--json".
                raw.options.insert(name, arguments[++i]);
            } else {
                error = QStringLiteral("%1 needs a value").arg(name);
                return false;
            }
        } else {
            error = QStringLiteral("unknown option: %1").arg(argument);
            return false;
        }
    }
    return true;
}

// Bounds are inclusive: with 1 and 4, "4" is accepted, while "5" or "x" returns false and leaves
// out untouched.
bool ToNumber(const QString& text, int lowest, int highest, int& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return false;
    out = value;
    return true;
}

bool ReadNumbers(const QMap<QString, QString>& options, CliOptions& parsed, QString& error)
{
    struct Range
    {
        const char* name;
        int lowest;
        int highest;
        int* out;
    };
    // The port goes through a local int because the range check writes ints while CliOptions holds
    // a quint16; it is copied only when --port was given, and parsed.port is left as it was
    // otherwise.
    int port = 0;
    const Range ranges[] = {
        {"--port", 1, 65535, &port}, {"--cnc-wan", 1, 4, &parsed.cncWan}, {"--telecom-wan", 1, 4, &parsed.telecomWan}};
    for (const Range& range : ranges) {
        const auto it = options.find(range.name);
        if (it == options.end())
            continue;
        if (!ToNumber(*it, range.lowest, range.highest, *range.out)) {
            error = QStringLiteral("%1 must be a number from %2 to %3: %4")
                        .arg(range.name)
                        .arg(range.lowest)
                        .arg(range.highest)
                        .arg(*it);
            return false;
        }
    }
    if (options.contains("--port"))
        parsed.port = static_cast<quint16>(port);
    return true;
}

// The options a command needs, and the ones it cannot take together.
bool CheckRequired(const CliOptions& parsed, const QMap<QString, QString>& options, QString& error)
{
    // Help and version never reach this check, so of the remaining commands only defaults may omit
    // --router.
    if (parsed.NeedsRouter() && parsed.router.isEmpty()) {
        error = QStringLiteral("--router HOST is required");
        return false;
    }
    QStringList required;
    // Missing options are reported in list order, so a quickset given neither WAN option names
    // --cnc-wan.
    if (parsed.command == Command::QuickSet)
        required = {"--cnc-wan", "--telecom-wan"};
    if (parsed.command == Command::Defaults)
        required = {"--cnc", "--telecom"};
    for (const QString& name : required) {
        if (!options.contains(name)) {
            error = QStringLiteral("%1 is required").arg(name);
            return false;
        }
    }
    if (parsed.json && parsed.command == Command::Defaults) {
        error = QStringLiteral("--json is not available for defaults");
        return false;
    }
    if (parsed.json && parsed.command == Command::Export && parsed.file == "-") {
        error = QStringLiteral("--json cannot be used with export to standard output");
        return false;
    }
    return true;
}

} // namespace

bool CliOptions::NeedsRouter() const
{
    // Only defaults runs without a router; Help and Version are false here too.
    return command == Command::Show || command == Command::Export || command == Command::Diff
        || command == Command::Apply || command == Command::QuickSet;
}

std::optional<CliOptions> CliOptions::Parse(const QStringList& arguments, QString& error)
{
    RawArguments raw;
    if (!Split(arguments, raw, error))
        return std::nullopt;
    CliOptions parsed;
    // --help wins over --version, and either one skips every command check, so "brisel-cli
    // --version bogus" still prints the version.
    if (raw.help || raw.version) {
        parsed.command = raw.help ? Command::Help : Command::Version;
        return parsed;
    }
    if (raw.positionals.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    // The first positional is the command name, even when it comes after "--"; what remains are
    // the command's files.
    const QString name = raw.positionals.takeFirst();
    const auto& commands = Commands();
    const auto form = std::find_if(commands.begin(), commands.end(),
                                   [&name](const CommandForm& command) { return name == command.name; });
    if (form == commands.end()) {
        error = QStringLiteral("unknown command: %1").arg(name);
        return std::nullopt;
    }
    parsed.command = form->command;
    // Options are checked before the file count, so a misplaced option is reported ahead of a
    // missing file.
    for (auto it = raw.options.cbegin(); it != raw.options.cend(); ++it) {
        if (!kGlobal.contains(it.key()) && !form->ownOptions.contains(it.key())) {
            error = QStringLiteral("%1 is not an option of %2").arg(it.key(), name);
            return std::nullopt;
        }
    }
    // "show a b" gives "show takes no file: a b"; export with zero files or with two gives "export
    // needs exactly one file".
    if (raw.positionals.size() != form->positionals) {
        error = form->positionals == 0 ? QStringLiteral("%1 takes no file: %2").arg(name, raw.positionals.join(' '))
                                       : QStringLiteral("%1 needs exactly one file").arg(name);
        return std::nullopt;
    }
    if (!raw.positionals.isEmpty())
        parsed.file = raw.positionals.first();

    const QMap<QString, QString>& options = raw.options;
    parsed.router = options.value("--router");
    // Falls back to the value parsed already holds, so an absent --user keeps the CliOptions
    // default.
    parsed.user = options.value("--user", parsed.user);
    parsed.passwordFile = options.value("--password-file");
    parsed.cncFile = options.value("--cnc");
    parsed.telecomFile = options.value("--telecom");
    // --type-ahead is the default now and stays accepted; --per-character wins.
    parsed.perCharacter = options.contains("--per-character");
    parsed.noVerify = options.contains("--no-verify");
    parsed.json = options.contains("--json");
    parsed.quiet = options.contains("--quiet");
    parsed.indexed = options.contains("--indexed");
    parsed.dryRun = options.contains("--dry-run");
    parsed.removeUnlisted = options.contains("--remove-unlisted");
    parsed.merge = options.contains("--merge");
    // Numbers are checked before required options, so a bad --port is reported even when --router
    // is missing.
    if (!ReadNumbers(options, parsed, error) || !CheckRequired(parsed, options, error))
        return std::nullopt;
    return parsed;
}

namespace {

// `text` broken into lines of at most `width` characters.
QStringList Wrapped(const QString& text, qsizetype width)
{
    // Greedy wrap: a word joins the current line if the line, a space and the word fit in width,
    // else the line is emitted first; a word longer than width gets its own unbroken line. With
    // width 10, "aaa bbbb cc dd" gives "aaa bbbb" and "cc dd".
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// A help section: each term, then its text from column `indent`; a term too
// long for the column stands on a line of its own.
QString Section(const QString& heading, const QList<CliOptions::HelpEntry>& entries, qsizetype indent)
{
    // Text wraps at column 79, so each entry's text gets 79 minus indent characters per line.
    constexpr qsizetype kWidth = 79;
    QString text = heading + QStringLiteral(":\n");
    for (const CliOptions::HelpEntry& entry : entries) {
        QString first = QStringLiteral("  ") + entry.term;
        // A term that, with its two leading spaces, reaches the indent takes a line of its own,
        // and all its text lines start blank at the indent.
        if (first.size() >= indent) {
            text += first + '\n';
            first.clear();
        }
        const QStringList lines = Wrapped(entry.text, kWidth - indent);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Only the first wrapped line carries the term; leftJustified pads it, or the empty
            // lead, out to the indent column.
            const QString lead = i == 0 && !first.isEmpty() ? first : QString();
            text += lead.leftJustified(indent, ' ') + lines[i] + '\n';
        }
    }
    return text;
}

} // namespace

// The command column of 37 fits "  apply [--indexed] [--dry-run] FILE" (36 characters) beside its
// text, while the longer quickset and defaults terms go on lines of their own.
QString CliOptions::Usage()
{
    return QStringLiteral("usage: brisel-cli --router HOST [--port N] [--user NAME] [--password-file FILE]\n"
                          "                  [--per-character] [--no-verify] [--json] [--quiet] COMMAND ...\n"
                          "\n")
        + Section(QStringLiteral("Commands"), CommandHelp(), 37) + '\n'
        + Section(QStringLiteral("Options"), OptionHelp(), 23) + '\n'
        + QStringLiteral("The password comes from --password-file, else the environment variable\n"
                         "BRISEL_PASSWORD, else it is asked on the terminal. It is never an argument.\n"
                         "\n")
        + Section(QStringLiteral("Exit codes"), ExitCodeHelp(), 5);
}

QList<CliOptions::HelpEntry> CliOptions::CommandHelp()
{
    return {
        {"show", "prints the router's identity and policy table"},
        {"export [--indexed] FILE", "saves the router's table to FILE (\"-\": standard output)"},
        {"diff [--indexed] FILE", "prints the commands apply would send for FILE, one per line, without the commit"},
        {"apply [--indexed] [--dry-run] FILE", "makes the router's table equal to FILE"},
        {"quickset [--dry-run] [--remove-unlisted] [--merge] DEFAULTS --cnc-wan N --telecom-wan N",
         "runs Quick Set with the provider file DEFAULTS on the router's table, then applies"},
        {"defaults [--merge] --cnc FILE --telecom FILE",
         "(no router) writes \"defaults.csv\" lines from two published prefix lists"},
    };
}

QList<CliOptions::HelpEntry> CliOptions::OptionHelp()
{
    return {
        {"--router HOST", "the router's address or host name"},
        {"--port N", "its telnet port (default: BRISEL_TELNET_PORT, else 23)"},
        {"--user NAME", "the user name (default: korvex)"},
        {"--password-file FILE", "the password is the first line of FILE"},
        {"--per-character", "type one character at a time, for a router that fails the echo check"},
        {"--type-ahead", "type each command in one write, checked by its echo (the default)"},
        {"--no-verify",
         "do not read back what an apply changed after its commit; a commit the router answered but did not "
         "keep is then not seen, and the apply is reported as sent, not verified"},
        {"--json", "machine-readable output (show, export, diff, apply, quickset)"},
        {"--quiet",
         "no progress lines: when standard error is not a terminal, brisel-cli otherwise prints how far a router "
         "job has come every 10 seconds"},
        {"--indexed", "FILE lines start with the policy index: \"12,8,192.168.7.0,...\""},
        {"--dry-run", "print what would be sent, the commit included; send nothing"},
        {"--remove-unlisted",
         "quickset: also delete the policies of Quick Set's shape whose network DEFAULTS no longer lists"},
        {"--merge",
         "quickset, defaults: merge adjacent and nested networks of each provider into the fewest that cover the "
         "same addresses; a network listed for both providers stays with the first and is reported"},
        {"--cnc-wan N", "quickset: the WAN interface (1-4) for the CNC networks"},
        {"--telecom-wan N", "quickset: the WAN interface (1-4) for the TeleCom networks"},
        {"--cnc FILE", "defaults: the CNC prefix list, one a.b.c.d/length a line"},
        {"--telecom FILE", "defaults: the TeleCom prefix list, one a.b.c.d/length a line"},
        {"--help", "print this help and exit"},
        {"--version", "print the version and exit"},
    };
}

QList<CliOptions::HelpEntry> CliOptions::ExitCodeHelp()
{
    return {
        {"0", "done, or no differences (with --no-verify: sent and committed, not verified)"},
        {"1", "differences (diff and --dry-run only)"},
        {"2",
         "usage error, or a file that cannot be read or fails the line check: nothing is sent and no "
         "connection is made (also: an export FILE that cannot be written)"},
        {"3", "the router cannot be reached"},
        {"4", "the login was refused or timed out"},
        {"5",
         "the apply did not complete, the run was cancelled, or read-back found a change the router does "
         "not show; the report lists each policy that did not take, and running the same apply again "
         "sends at most those"},
        {"6", "the connection was lost, or a read failed, while reading the table; nothing was sent"},
        {"7",
         "refused to start, with nothing sent: another run holds the router, the router's table changed "
         "since it was read, the snapshot before the apply cannot be saved, or Quick Set would number a "
         "policy above 2147483647"},
    };
}

QStringList CliOptions::CommandNames()
{
    QStringList names;
    for (const CommandForm& form : Commands())
        names << QString::fromLatin1(form.name);
    return names;
}

// An unknown command gives an empty list, not the global options alone.
QStringList CliOptions::OptionsOf(const QString& command)
{
    for (const CommandForm& form : Commands()) {
        if (command == QLatin1String(form.name))
            return kGlobal + form.ownOptions;
    }
    return {};
}

QStringList CliOptions::GlobalOptionNames()
{
    return kGlobal;
}

// Every long name Split recognizes, --help and --version included, though not the short -h.
QStringList CliOptions::OptionNames()
{
    return kFlags + kValued + QStringList{"--help", "--version"};
}

QStringList CliOptions::ValuedOptionNames()
{
    return kValued;
}
