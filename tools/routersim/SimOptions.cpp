/*
 * Turns the simulator's command-line arguments into a SimOptions value and supplies the usage text
 * that describes them. Parse reads the list once, left to right. It checks flags without a value
 * first, then the one option whose text may be joined with "=". Every other name must be followed
 * by a value, which is consumed as the next argument. Numbers go through ToInt and index lists
 * through ToIndexList, both of which refuse values below a minimum; the first unknown name or bad
 * value stops parsing with a message in `error`.
 */
#include "tools/routersim/SimOptions.h"

namespace {

// Stores the value only when the conversion succeeds and the value is at least `minimum`; on
// failure `out` keeps what it had, so a default field is untouched. There is no upper bound here,
// so callers that need one, such as the port, check it themselves.
bool ToInt(const QString& text, int minimum, int& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum)
        return false;
    out = value;
    return true;
}

// "1,2,12": policy indices of 1 or more.
bool ToIndexList(const QString& text, QList<int>& out)
{
    // Clearing first makes a repeated option replace the earlier list instead of extending it.
    out.clear();
    // Each comma-separated part must be a whole number of 1 or more after trimming: "3, 12" gives
    // [3, 12], while "3,,12", "0" or an empty text fail because an empty or zero part does not
    // pass ToInt. Duplicates are kept as given.
    for (const QString& part : text.split(',')) {
        int index = 0;
        if (!ToInt(part.trimmed(), 1, index))
            return false;
        out << index;
    }
    return true;
}

// Matched both bare and as a prefix followed by "=", which is why Parse compares it twice.
const QString kSilentCommitOption = QStringLiteral("--commit-fails-silently");
// Used when the option is given without "=".
const QByteArray kDefaultCommitFailure = "% Flash write failed";

} // namespace

// Options start from the struct's defaults, and each recognised argument overwrites one field, so
// a name given twice keeps its last value. Example: ["--port", "0", "--once"] sets port 0 and
// once, while ["--split", "0"] fails with "bad value for --split: 0" because split needs at least
// 1.
std::optional<SimOptions> SimOptions::Parse(const QStringList& arguments, QString& error)
{
    SimOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Flags without a value.
        if (name == "--empty") {
            options.empty = true;
            continue;
        }
        if (name == "--refuse-login") {
            options.refuseLogin = true;
            continue;
        }
        if (name == "--iac") {
            options.iac = true;
            continue;
        }
        if (name == "--once") {
            options.once = true;
            continue;
        }
        if (name == "--no-login") {
            options.noLogin = true;
            continue;
        }
        if (name == "--drop-type-ahead") {
            options.dropTypeAhead = true;
            continue;
        }
        if (name == "--echo-per-byte") {
            options.echoPerByte = true;
            continue;
        }
        if (name == "--wrap-echo") {
            options.wrapEcho = true;
            continue;
        }
        if (name == "--ignore-backspace") {
            options.ignoreBackspace = true;
            continue;
        }
        if (name == "--normalise") {
            options.normalise = true;
            continue;
        }
        if (name == "--refuse-commit") {
            options.refuseCommit = true;
            continue;
        }
        if (name == "--volatile-uncommitted") {
            options.volatileUncommitted = true;
            continue;
        }
        if (name == "--iac-in-replies") {
            options.iacInReplies = true;
            continue;
        }
        if (name == "--bad-used-list") {
            options.badUsedList = true;
            continue;
        }
        // The text is optional, so it is joined with "=": an empty one answers nothing.
        if (name == kSilentCommitOption) {
            // Without "=" the default text is used. "--commit-fails-silently=" stores an empty but
            // present text, which Commit answers with nothing but the prompt; that is unlike
            // leaving the option out.
            options.commitFailureText = kDefaultCommitFailure;
            continue;
        }
        // The text after "=" is taken as it is, spaces included, and stored as UTF-8:
        // "--commit-fails-silently=Disk full" makes "-commit" answer "Disk full".
        if (name.startsWith(kSilentCommitOption + '=')) {
            options.commitFailureText = name.mid(kSilentCommitOption.size() + 1).toUtf8();
            continue;
        }
        // Every remaining name takes a value, so a name that is last in the list fails here before
        // it is checked against the known names. A trailing "--bogus" is reported as "missing
        // value or unknown option", while a "--bogus x" pair is reported as "unknown option".
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("missing value or unknown option: %1").arg(name);
            return std::nullopt;
        }
        // The pre-increment consumes the value, so the loop's own ++i moves on to the next name; a
        // value that itself starts with "--" is still taken as the value.
        const QString value = arguments[++i];
        int number = 0;
        bool ok = true;
        // ToInt allows any non-negative number, so the 16-bit range is checked here. For 70000, ok
        // becomes false and Parse returns before the cast value is used. Port 0 goes on to listen,
        // which then picks a free port.
        if (name == "--port") {
            ok = ToInt(value, 0, number) && number <= 65535;
            options.port = static_cast<quint16>(number);
        } else if (name == "--user")
            options.user = value.toUtf8();
        else if (name == "--password")
            options.password = value.toUtf8();
        else if (name == "--policies")
            options.policiesFile = value;
        else if (name == "--indices")
            options.indices = value;
        else if (name == "--used-reply")
            options.usedReply = value.toUtf8();
        else if (name == "--model")
            options.model = value.toUtf8();
        else if (name == "--firmware")
            options.firmware = value.toUtf8();
        else if (name == "--lan-ip")
            options.lanIp = value.toUtf8();
        else if (name == "--mac")
            options.mac = value.toUtf8();
        else if (name == "--subnet")
            options.subnet = value.toUtf8();
        else if (name == "--log")
            options.logFile = value;
        else if (name == "--commit-file")
            options.commitFile = value;
        else if (name == "--echo-delay-ms")
            ok = ToInt(value, 0, options.echoDelayMs);
        else if (name == "--reply-delay-ms")
            ok = ToInt(value, 0, options.replyDelayMs);
        else if (name == "--split")
            ok = ToInt(value, 1, options.split);
        else if (name == "--no-echo-after")
            ok = ToInt(value, 0, options.noEchoAfter);
        else if (name == "--close-after")
            ok = ToInt(value, 0, options.closeAfter);
        else if (name == "--no-prompt-after")
            ok = ToInt(value, 0, options.noPromptAfter);
        else if (name == "--oversized-reply")
            ok = ToInt(value, 0, options.oversizedReply);
        else if (name == "--rtt-us")
            ok = ToInt(value, 0, options.rttUs);
        else if (name == "--ignore-writes")
            ok = ToIndexList(value, options.ignoredWrites);
        else if (name == "--unshowable-index")
            ok = ToIndexList(value, options.unshowableIndices);
        else if (name == "--unreadable-policy")
            ok = ToIndexList(value, options.unreadablePolicies);
        else {
            // Reached only by a name that is neither a flag nor a valued option, after its
            // supposed value has already been consumed.
            error = QStringLiteral("unknown option: %1").arg(name);
            return std::nullopt;
        }
        // One check covers every valued option. Text options leave ok true; numeric and list
        // options report the name and the raw value, e.g. "bad value for --ignore-writes: 3,x".
        if (!ok) {
            error = QStringLiteral("bad value for %1: %2").arg(name, value);
            return std::nullopt;
        }
    }
    // An empty argument list returns the defaults unchanged.
    return options;
}

QString SimOptions::Usage()
{
    // The defaults named in this text are written out by hand rather than read from SimOptions, so
    // a changed field default has to be changed here too.
    return QStringLiteral("usage: routersim [options]\n"
                          "  --port N               listen on 127.0.0.1:N (0 = any free port; default 2323)\n"
                          "  --user NAME            login user name (default korvex)\n"
                          "  --password PW          login password (default r5500)\n"
                          "  --policies FILE        starting table from a policy CSV file\n"
                          "  --indices LIST         indices for the lines of --policies (default 1,2,3,...)\n"
                          "  --empty                start with no policies (default: a built-in sample)\n"
                          "  --used-reply TEXT      raw text after \"Used Index:\" instead of the table's list\n"
                          "  --model, --firmware, --lan-ip, --mac, --subnet TEXT   identity texts\n"
                          "  --log FILE             append every CLI command line received\n"
                          "  --commit-file FILE     rewrite FILE with the committed table after each commit\n"
                          "  --echo-delay-ms N      delay before each echo\n"
                          "  --reply-delay-ms N     delay before each reply\n"
                          "  --split N              send each reply in N packets\n"
                          "  --refuse-login         reject every password\n"
                          "  --no-echo-after N      stop echoing after N typed CLI characters\n"
                          "  --close-after N        close after N answered commands (0: right after login)\n"
                          "  --no-prompt-after N    no prompt after the replies of command N+1 onwards\n"
                          "  --oversized-reply B    \"system status\" replies with B bytes before the prompt\n"
                          "  --iac                  put telnet IAC sequences inside replies\n"
                          "  --rtt-us N             hold each received packet N microseconds before handling\n"
                          "                         it: one link and CLI round trip per packet, not per byte\n"
                          "  --drop-type-ahead      while a line is typed, keep only the first byte of each\n"
                          "                         packet received (the rest is neither kept nor echoed)\n"
                          "  --wrap-echo            echo as an 80-column terminal shows the line: CR LF after\n"
                          "                         the character that fills column 80 (the prompt counts);\n"
                          "                         backspaces still echo \"\\b \\b\"\n"
                          "  --echo-per-byte        send each echoed character in a packet of its own\n"
                          "                         (default: what one received packet causes goes out\n"
                          "                         in one write)\n"
                          "  --ignore-backspace     backspaces neither erase nor echo: a typed line cannot\n"
                          "                         be shown empty again\n"
                          "  --ignore-writes LIST   \"-v\" to these indices (\"3,12\") is answered as usual,\n"
                          "                         then dropped: the table keeps what it had\n"
                          "  --normalise            \"-v\" stores addresses with the host bits under their\n"
                          "                         mask cleared, and ports 0 0 for ALL and ICMP\n"
                          "  --refuse-commit        \"-commit\" answers \"Error: commit failed\" and keeps nothing:\n"
                          "                         the uncommitted changes are dropped at once\n"
                          "  --commit-fails-silently[=TEXT]\n"
                          "                         \"-commit\" answers TEXT (default \"% Flash write failed\";\n"
                          "                         empty: no text, only the prompt) and keeps nothing; the\n"
                          "                         changes stay shown until the connection ends\n"
                          "  --volatile-uncommitted changes are staged per connection and dropped when it\n"
                          "                         ends; only a commit that succeeds keeps them (the\n"
                          "                         default, spelt out for tests that rely on it)\n"
                          "  --iac-in-replies       an IAC NOP inside each value of the \"-s\" and \"-used\"\n"
                          "                         replies (after the value's first character)\n"
                          "  --bad-used-list        the \"-used\" list starts with -1 before the real indices\n"
                          "  --unshowable-index LIST  these indices are always in the \"-used\" list, and\n"
                          "                         \"-s\" answers \"Error: policy N not found\" for them\n"
                          "  --unreadable-policy LIST  these policies of the starting table are shown with\n"
                          "                         the protocol \"GRE\" until a \"-v\" overwrites them\n"
                          "  --no-login             skip negotiation and login: the CLI prompt at once\n"
                          "  --once                 exit when the first connection ends\n"
                          "\n"
                          "Prints \"LISTENING <port>\" once it accepts connections; serves one connection at a\n"
                          "time. \"network policy -v\" and \"-d\" change a working table that \"-s\" and \"-used\"\n"
                          "show at once; \"-commit\" saves it. Changes not committed when a connection ends\n"
                          "are dropped. The built-in sample holds policies 1, 2 and 5. The CLI prompt is\n"
                          "\"R5500> \". A typed character is echoed; a backspace (8 or 127) erases the last\n"
                          "one and echoes \"\\b \\b\", or nothing on an empty line. A rejected command is\n"
                          "answered \"Error: invalid parameter\" (a write or read with bad arguments),\n"
                          "\"Error: policy N not found\" or \"Error: unknown command\", then CR LF and the\n"
                          "prompt.\n");
}
