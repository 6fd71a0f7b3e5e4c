// brisel-cli's documentation against its option table: the parser, --help,
// the built manual page, the README's tables and the bash completion must all
// name the same commands, options and exit codes.

#include "cli/CliOptions.h"
#include "packaging/CliDocs.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

namespace {

// An unreadable file gives an empty string, which the tests below check for.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Collapses runs of whitespace and trims, so help text wrapped across lines still matches an
// entry.
QString Simplified(const QString& text)
{
    return text.simplified();
}

} // namespace

class TestCliDocs : public QObject
{
    Q_OBJECT

private slots:
    void tableNamesWhatTheParserAccepts();
    void helpShowsEveryEntry();
    void builtFilesAreCurrent();
    void readmeTablesAreCurrent();
    void completion_data();
    void completion();
};

// An option the parser takes but the table lacks (or the other way round)
// would be missing from --help, the manual page and the README at once.
void TestCliDocs::tableNamesWhatTheParserAccepts()
{
    // The option name is the term's first word, e.g. "--port N" gives "--port".
    QSet<QString> documented;
    for (const CliOptions::HelpEntry& entry : CliOptions::OptionHelp())
        documented.insert(entry.term.section(' ', 0, 0));
    const QStringList parsed = CliOptions::OptionNames();
    // Comparing sets ignores order and duplicates.
    QCOMPARE(documented, QSet<QString>(parsed.begin(), parsed.end()));

    const QList<CliOptions::HelpEntry> commands = CliOptions::CommandHelp();
    // Equal counts together with each name being found pair every command with exactly one entry
    // when the names are distinct.
    QCOMPARE(commands.size(), CliOptions::CommandNames().size());
    for (const QString& name : CliOptions::CommandNames()) {
        const auto entry = std::find_if(commands.begin(), commands.end(), [&name](const CliOptions::HelpEntry& e) {
            return e.term.section(' ', 0, 0) == name;
        });
        QVERIFY2(entry != commands.end(), qPrintable(name));
        // The command's form names each of its own options.
        for (const QString& option : CliOptions::OptionsOf(name)) {
            // Global options are not required in a command's own term.
            if (!CliOptions::GlobalOptionNames().contains(option))
                QVERIFY2(entry->term.split(QRegularExpression("[\\s\\[\\]]+")).contains(option),
                         qPrintable(name + ": " + option));
        }
    }
}

void TestCliDocs::helpShowsEveryEntry()
{
    const QString help = Simplified(CliOptions::Usage());
    // Each entry must appear in Usage as its term followed by its text.
    for (const auto& entries : {CliOptions::CommandHelp(), CliOptions::OptionHelp(), CliOptions::ExitCodeHelp()}) {
        for (const CliOptions::HelpEntry& entry : entries)
            QVERIFY2(help.contains(Simplified(entry.term + ' ' + entry.text)), qPrintable(entry.term));
    }
}

// The manual page and the completion in the build come from today's table.
void TestCliDocs::builtFilesAreCurrent()
{
    // The environment names the built files; a missing file reads as empty and fails here.
    const QString manPage = ReadText(qEnvironmentVariable("BRISEL_CLI_MAN_PAGE"));
    QVERIFY(!manPage.isEmpty());
    QCOMPARE(manPage,
             CliDocs::FillManPage(ReadText(qEnvironmentVariable("BRISEL_CLI_MAN_TEMPLATE")),
                                  qEnvironmentVariable("BRISEL_VERSION")));
    // No '@' may remain, so every placeholder line was replaced.
    QVERIFY(!manPage.contains('@'));
    QCOMPARE(ReadText(qEnvironmentVariable("BRISEL_CLI_COMPLETION")), CliDocs::BashCompletion());
}

void TestCliDocs::readmeTablesAreCurrent()
{
    const QString readme = ReadText(qEnvironmentVariable("BRISEL_README"));
    QVERIFY(!readme.isEmpty());
    QStringList stale;
    // Only the stale list matters; the rewritten text is discarded.
    CliDocs::UpdateReadme(readme, stale);
    QVERIFY2(stale.isEmpty(),
             qPrintable("README.md tables out of date (run build/packaging/brisel_cli_docs readme "
                        "README.md): "
                        + stale.join(", ")));
}

void TestCliDocs::completion_data()
{
    QTest::addColumn<QStringList>("words"); // the last one is being completed
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("global option") << QStringList{"--rou"} << QStringList{"--router"};
    QTest::newRow("command") << QStringList{"--router", "r1", "ap"} << QStringList{"apply"};
    QTest::newRow("command's own option") << QStringList{"--router", "r1", "apply", "--d"} << QStringList{"--dry-run"};
    QTest::newRow("not another command's option") << QStringList{"show", "--dry"} << QStringList{};
    QTest::newRow("quickset's WAN options") << QStringList{"quickset", "--cnc"} << QStringList{"--cnc-wan"};
    QTest::newRow("defaults' lists") << QStringList{"defaults", "--te"} << QStringList{"--telecom"};
    // "--user" takes a value, so "apply" is skipped as that value and "sh" completes as a command.
    QTest::newRow("an option's value is no command") << QStringList{"--user", "apply", "sh"} << QStringList{"show"};
    // "--port" has a value that is neither FILE nor HOST, so the script returns with no reply.
    QTest::newRow("no completion for a number") << QStringList{"--port", ""} << QStringList{};
}

// Runs the generated script in bash with the words as typed so far.
void TestCliDocs::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    // Each word is single-quoted, and "brisel-cli" fills COMP_WORDS[0].
    QStringList quoted{"brisel-cli"};
    for (const QString& word : words)
        quoted << "'" + word + "'";
    const QString script = QStringLiteral("source \"$1\"\n"
                                          "COMP_WORDS=(%1)\n"
                                          "COMP_CWORD=%2\n"
                                          "_brisel_cli\n"
                                          "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                               .arg(quoted.join(' '))
                               .arg(words.size());
    QProcess bash;
    // Rows that fall back to file-name completion would list this directory's entries.
    bash.setWorkingDirectory(QDir::tempPath());
    // "bash" becomes $0, so the completion file's path is $1 for the source line.
    bash.start("bash", {"-c", script, "bash", qEnvironmentVariable("BRISEL_CLI_COMPLETION")});
    // A script that hangs fails after ten seconds.
    QVERIFY(bash.waitForFinished(10000));
    QCOMPARE(bash.exitCode(), 0);
    // An empty COMPREPLY makes printf print one empty line, which SkipEmptyParts turns into an
    // empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(offered, expected);
}

QTEST_GUILESS_MAIN(TestCliDocs)
#include "tst_clidocs.moc"
