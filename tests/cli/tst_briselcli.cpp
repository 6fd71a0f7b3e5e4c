// brisel-cli run as a process against the router simulator: what it prints,
// what it sends, what the router's table holds afterwards and its exit codes.
// Tables are written as indexed lines, "index,protocol,src,srcMask,portStart,
// portEnd,wan,dst,dstMask", the form of the simulator's committed table.

#include "jobs/RouterLock.h"
#include "jobs/SnapshotStore.h"
#include "tests/support/RouterSimProcess.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace {

// Apply sends only the policies that differ from the router's: set this once
// the apply plan follows that rule. The checks it guards fail under the rule
// that writes every policy the table marks changed.
constexpr bool kSendsOnlyDifferences = true;
// QSKIP ends the test function at that point, so the macro must come after the checks that hold
// under either apply rule.
#define SKIP_UNLESS_ONLY_DIFFERENCES()                                                                                 \
    if (!kSendsOnlyDifferences)                                                                                        \
    QSKIP("needs only-real-differences apply")

// Each line holds the eight fields that follow the index, in the order given at the top of the
// file. Indexed puts an index in front. The four use WANs 1 to 4, so their writes can be told
// apart. showPrintsIdentityAndTable checks that kC's protocol 8 is shown as ALL.
const QByteArray kA = "0,192.168.1.0,255.255.255.0,443,443,1,203.0.113.128,255.255.255.128";
const QByteArray kB = "5,192.168.1.25,255.255.255.255,25,25,2,0.0.0.0,0.0.0.0";
const QByteArray kC = "8,192.168.1.0,255.255.255.0,0,0,3,198.51.100.0,255.255.255.0";
const QByteArray kD = "1,192.168.1.0,255.255.255.0,53,53,4,192.0.2.0,255.255.255.0";

// The result of one run. exitCode stays -1 when the process did not end normally, and finished is
// false when the 60-second wait ran out.
struct CliResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool finished = false;
};

QByteArray Indexed(int index, const QByteArray& fields)
{
    return QByteArray::number(index) + ',' + fields;
}

// The write command of an indexed line: the fields are in the command's order.
QString WriteCommand(const QByteArray& line)
{
    return "network policy -v " + QString::fromLatin1(line).replace(',', ' ');
}

QString DeleteCommand(int index)
{
    // DeleteCommand(5) gives "network policy -d 5".
    return QStringLiteral("network policy -d %1").arg(index);
}

const QString kCommit = QStringLiteral("network policy -commit");

// The commands of the log that change the router: writes, deletes, commits.
QStringList Changes(const QStringList& log)
{
    QStringList changes;
    for (const QString& line : log) {
        // The prefixes end in a space so that only commands with arguments match, and the commit
        // must match exactly.
        if (line.startsWith("network policy -v ") || line.startsWith("network policy -d ") || line == kCommit)
            changes << line;
    }
    return changes;
}

QList<QByteArray> Lines(const QByteArray& text)
{
    // Splits at LF and drops a trailing CR from each piece. Only a final empty piece is removed,
    // so "a\r\nb\r\n" gives {"a", "b"} and "" gives {}, while empty lines inside the text are
    // kept.
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Every line gets the line end, the last one included. An empty list gives empty bytes, which is
// what an export of an empty table writes.
QByteArray WithLineEnds(const QList<QByteArray>& lines, const QByteArray& end = "\r\n")
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // False when the file cannot be opened or fewer bytes were written than given.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives "(missing)" rather than empty bytes, so it never compares equal to
    // an empty export.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QJsonObject Json(const QByteArray& out)
{
    // Output that is not a JSON object gives an empty object. Field lookups then fall back to
    // their defaults, which is why the tests pass -1 to toInt wherever 0 is a meaningful answer.
    return QJsonDocument::fromJson(out).object();
}

quint16 ClosedPort()
{
    // Listens on a port the system picks, then closes it when the server is destroyed on return,
    // so the number names a port with nothing listening.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestBriselCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void showPrintsIdentityAndTable();
    void exportTableWithGaps_data();
    void exportTableWithGaps();
    void showAndExportRefuseATableNotReadWhole_data();
    void showAndExportRefuseATableNotReadWhole();
    void applyMakesTheTableEqualToTheFile_data();
    void applyMakesTheTableEqualToTheFile();
    void typeAheadApplies_data();
    void typeAheadApplies();
    void refusedCommitIsSentAgain();
    void typingModeAndRememberedRouters_data();
    void typingModeAndRememberedRouters();
    void diffAndDryRunSendNothing_data();
    void diffAndDryRunSendNothing();
    void exitCodes_data();
    void exitCodes();
    void applyReadsBackAndReports_data();
    void applyReadsBackAndReports();
    void interruptCommitsNothing_data();
    void interruptCommitsNothing();
    void interruptAfterTheCommitEndsOnlyTheReadBack();
    void thousandLineFile();
    void defaultsFromPrefixLists_data();
    void defaultsFromPrefixLists();
    void passwordPipeAnswersSignals();
    void quicksetNamesSkippedLines();
    void restoringASnapshotLeavesAnUnreadablePolicy();

private:
    // Starts the simulator with `table` (indexed lines; empty: no policies).
    std::unique_ptr<RouterSimProcess> StartRouter(const QList<QByteArray>& table, QStringList extra = {});
    // The process environment for the tool: the system's, with a password and with data and
    // settings folders inside home.
    QProcessEnvironment Environment() const;
    // When noTerminal is set, the tool runs in a new session with no controlling terminal.
    CliResult Run(const QStringList& arguments, const QProcessEnvironment& environment, bool noTerminal = false);
    // Runs the tool against the simulator, with its address and port put in front of the
    // arguments.
    CliResult Run(const RouterSimProcess& sim, const QStringList& arguments);
    QStringList RouterArguments(quint16 port) const;
    // The router's table as brisel-cli exports it, one indexed line each.
    QList<QByteArray> RouterTable(const RouterSimProcess& sim);
    QString WriteTemp(const QString& name, const QByteArray& bytes);
    // Forgets the routers remembered as per-character in the test's settings.
    void ForgetPerCharacterRouters();

    // Holds the settings, data, snapshots, locks and temporary files of every test in this run, so
    // what one test leaves there is still present in the next.
    QTemporaryDir home;
    QString program;
    // Numbers each file that WriteTemp or an export makes, so every path is distinct within the
    // run.
    int fileCount = 0;
};

void TestBriselCli::initTestCase()
{
    // The tool is found through the BRISEL_CLI environment variable.
    program = qEnvironmentVariable("BRISEL_CLI");
    QVERIFY2(QFile::exists(program), "BRISEL_CLI does not name the built brisel-cli");
    QVERIFY(home.isValid());
    // Running --help first checks that the program starts, exits with 0 and prints its exit-code
    // table before any other test relies on it.
    const CliResult help = Run({"--help"}, Environment());
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains("Exit codes:"));
}

std::unique_ptr<RouterSimProcess> TestBriselCli::StartRouter(const QList<QByteArray>& table, QStringList extra)
{
    // An empty table starts the simulator with --empty. Otherwise each line is split at its first
    // comma: the fields go to a CRLF file and the indices are passed, joined in the same order.
    // For example, {Indexed(2, kA), Indexed(9, kC)} gives --indices "2,9".
    if (table.isEmpty()) {
        extra << "--empty";
    } else {
        QList<QByteArray> fields;
        QStringList indices;
        for (const QByteArray& line : table) {
            const qsizetype comma = line.indexOf(',');
            indices << QString::fromLatin1(line.left(comma));
            fields << line.mid(comma + 1);
        }
        extra << "--policies" << WriteTemp("router.csv", WithLineEnds(fields)) << "--indices" << indices.join(',');
    }
    return std::make_unique<RouterSimProcess>(extra);
}

void TestBriselCli::ForgetPerCharacterRouters()
{
    // The same file the tool writes through XDG_CONFIG_HOME in Environment. The whole group is
    // removed, whatever routers it held.
    QSettings settings(home.filePath("config/Korvex/Brisel.conf"), QSettings::IniFormat);
    settings.remove(QStringLiteral("Per Character Routers"));
}

QProcessEnvironment TestBriselCli::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited BRISEL_TELNET_PORT never reaches the tool. The password is the one the
    // simulator accepts, and the XDG folders keep the tool's settings and data inside home.
    environment.remove("BRISEL_TELNET_PORT");
    environment.insert("BRISEL_PASSWORD", "r5500");
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    return environment;
}

CliResult TestBriselCli::Run(const QStringList& arguments, const QProcessEnvironment& environment, bool noTerminal)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // In a session of its own the tool has no controlling terminal to ask on.
    if (noTerminal)
        process.setChildProcessModifier([] { setsid(); });
    process.start(program, arguments);
    // Standard input is closed at once, so anything the tool reads from it gets end of input
    // instead of waiting.
    process.closeWriteChannel();
    CliResult result;
    // Output is read after the wait, including when the 60 seconds ran out.
    result.finished = process.waitForFinished(60000);
    // A crash or a death by signal reports -1, which no test expects.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

CliResult TestBriselCli::Run(const RouterSimProcess& sim, const QStringList& arguments)
{
    return Run(RouterArguments(sim.port()) + arguments, Environment());
}

QStringList TestBriselCli::RouterArguments(quint16 port) const
{
    return {"--router", "127.0.0.1", "--port", QString::number(port)};
}

QList<QByteArray> TestBriselCli::RouterTable(const RouterSimProcess& sim)
{
    // The indexed export to standard output is the router's current table. When it fails, the one
    // line returned carries the error text, so the comparison fails and shows it.
    const CliResult result = Run(sim, {"export", "--indexed", "-"});
    if (result.exitCode != 0)
        return {"export failed: " + result.err};
    return Lines(result.out);
}

QString TestBriselCli::WriteTemp(const QString& name, const QByteArray& bytes)
{
    // The third file named "wanted.csv" becomes "3-wanted.csv". An empty path is returned when the
    // write fails.
    const QString path = home.filePath(QStringLiteral("%1-%2").arg(++fileCount).arg(name));
    return WriteFile(path, bytes) ? path : QString();
}

void TestBriselCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Every row fails before any connection, so this router address is never contacted.
    const QStringList router{"--router", "192.0.2.1"};
    QTest::newRow("no command") << router << "no command given";
    QTest::newRow("no router") << QStringList{"show"} << "--router HOST is required";
    QTest::newRow("port 0") << router + QStringList{"--port", "0", "show"} << "--port must be a number from 1 to 65535";
    // The "--port=65536" form checks that an option joined to its value is parsed like a separate
    // value.
    QTest::newRow("port above 65535") << router + QStringList{"--port=65536", "show"} << "--port must be";
    QTest::newRow("option twice") << router + QStringList{"--user", "a", "--user", "b", "show"} << "given twice";
    QTest::newRow("option without its value") << QStringList{"show", "--router"} << "--router needs a value";
    QTest::newRow("show with a file") << router + QStringList{"show", "x.csv"} << "show takes no file";
    QTest::newRow("apply without a file") << router + QStringList{"apply"} << "apply needs exactly one file";
    QTest::newRow("quickset without a WAN")
        << router + QStringList{"quickset", "d.csv", "--cnc-wan", "1"} << "--telecom-wan is required";
    QTest::newRow("quickset WAN 5") << router + QStringList{"quickset", "d.csv", "--cnc-wan", "5", "--telecom-wan", "1"}
                                    << "--cnc-wan must be";
    QTest::newRow("JSON and an export to standard output")
        << router + QStringList{"--json", "export", "-"} << "--json cannot be used";
    // A password given as an argument is refused as an unknown option, not as a misuse.
    QTest::newRow("a password as an argument")
        << router + QStringList{"--password", "x", "show"} << "unknown option: --password";
}

// Usage errors end before any connection: 192.0.2.1 is never reached.
void TestBriselCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // Every usage error exits with 2, explains itself on standard error and prints nothing on
    // standard output.
    const CliResult result = Run(arguments, Environment());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QCOMPARE(result.out, QByteArray());
}

void TestBriselCli::showPrintsIdentityAndTable()
{
    // The simulator holds policies at indices 2 and 9. The JSON list keeps that order, so the
    // second element is policy 9.
    const auto sim = StartRouter({Indexed(2, kA), Indexed(9, kC)});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));

    const CliResult json = Run(*sim, {"--json", "show"});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject report = Json(json.out);
    QCOMPARE(report["exitCode"].toInt(-1), 0);
    QCOMPARE(report["identity"]["model"].toString(), QStringLiteral("R5500"));
    QCOMPARE(report["identity"]["lanAddress"].toString(), QStringLiteral("192.168.1.1"));
    const QJsonArray policies = report["policies"].toArray();
    QCOMPARE(policies.size(), 2);
    const QJsonObject last = policies[1].toObject();
    QCOMPARE(last["index"].toInt(), 9);
    QCOMPARE(last["protocolName"].toString(), QStringLiteral("ALL"));
    QCOMPARE(last["wan"].toInt(), 3);
    QCOMPARE(last["destinationAddress"].toString(), QStringLiteral("198.51.100.0"));

    const CliResult text = Run(*sim, {"show"});
    QCOMPARE(text.exitCode, 0);
    // The text form pads "Model:" to a column, and "\n9 " shows that a row begins with policy 9's
    // index.
    QVERIFY2(text.out.contains("Model:       R5500"), text.out.constData());
    QVERIFY2(text.out.contains("\n9 "), text.out.constData());
}

void TestBriselCli::exportTableWithGaps_data()
{
    QTest::addColumn<QList<QByteArray>>("table");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("gaps");
    QTest::addColumn<QList<QByteArray>>("appliedBack");

    // The router holds indices 1, 4 and 9, so a plain export, which carries no indices, loses the
    // gaps.
    const QList<QByteArray> gaps{Indexed(1, kA), Indexed(4, kB), Indexed(9, kC)};
    // The plain file applied back puts the three policies at 1, 2 and 3: kB moves from 4 to 2 and
    // kC from 9 to 3.
    QTest::newRow("plain, with gaps: warns; applied back it renumbers")
        << gaps << false << WithLineEnds({kA, kB, kC}) << true
        << QList<QByteArray>{Indexed(1, kA), Indexed(2, kB), Indexed(3, kC)};
    QTest::newRow("indexed, with gaps: applied back it changes nothing")
        << gaps << true << WithLineEnds(gaps) << true << gaps;
    QTest::newRow("plain, no gaps") << QList<QByteArray>{Indexed(1, kB), Indexed(2, kD)} << false
                                    << WithLineEnds({kB, kD}) << false
                                    << QList<QByteArray>{Indexed(1, kB), Indexed(2, kD)};
    // An empty table exports an empty file, reports no gaps and applies back to an empty table.
    QTest::newRow("empty table") << QList<QByteArray>{} << false << QByteArray() << false << QList<QByteArray>{};
}

void TestBriselCli::exportTableWithGaps()
{
    QFETCH(QList<QByteArray>, table);
    QFETCH(bool, indexed);
    QFETCH(QByteArray, file);
    QFETCH(bool, gaps);
    QFETCH(QList<QByteArray>, appliedBack);

    const auto sim = StartRouter(table);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QStringList form = indexed ? QStringList{"--indexed"} : QStringList{};
    const QString path = home.filePath(QStringLiteral("export-%1.csv").arg(++fileCount));

    // The JSON report counts the exported policies and says whether the indices had gaps.
    const CliResult toFile = Run(*sim, QStringList{"--json", "export"} + form + QStringList{path});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(ReadFile(path), file);
    QCOMPARE(toFile.err.contains("--indexed"), gaps && !indexed); // the warning names the indexed form
    const QJsonObject report = Json(toFile.out);
    QCOMPARE(report["policies"].toInt(-1), int(table.size()));
    QCOMPARE(report["gaps"].toBool(), gaps);
    const QString name = QFileInfo(path).fileName();
    // Only the exported file may match name*, so no temporary file written beside it is left
    // behind.
    QCOMPARE(QDir(home.path()).entryList({name + '*'}), QStringList{name}); // no temporary file left

    const CliResult toOutput = Run(*sim, QStringList{"export"} + form + QStringList{"-"});
    QCOMPARE(toOutput.exitCode, 0);
    QCOMPARE(toOutput.out, file);

    // The file is applied back in the form it was exported in, and the router must then hold
    // appliedBack.
    const CliResult back = Run(*sim, QStringList{"apply"} + form + QStringList{path});
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(RouterTable(*sim), appliedBack);
}

void TestBriselCli::showAndExportRefuseATableNotReadWhole_data()
{
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<int>("showCode");
    QTest::addColumn<int>("exportCode");
    QTest::addColumn<QString>("message");

    // Telnet commands inside the replies are no part of the table.
    QTest::newRow("IAC inside the replies") << QStringList{"--iac-in-replies"} << 0 << 0 << "";
    QTest::newRow("used list starting with -1")
        << QStringList{"--bad-used-list"} << 7 << 7 << "list of used indices cannot be read";
    QTest::newRow("an index listed, never shown")
        << QStringList{"--unshowable-index", "4"} << 7 << 7 << "does not show (1): 4";
    // Shown and named, but a backup cannot hold it.
    QTest::newRow("a policy Brisel cannot read")
        << QStringList{"--unreadable-policy", "9"} << 0 << 7 << "policy 9: Protocol: GRE";
}

// A table read whole is shown and saved as the router holds it; one that was
// not is refused as apply refuses it, and the last backup stays as it was.
void TestBriselCli::showAndExportRefuseATableNotReadWhole()
{
    QFETCH(QStringList, simulator);
    QFETCH(int, showCode);
    QFETCH(int, exportCode);
    QFETCH(QString, message);

    const QList<QByteArray> table{Indexed(1, kA), Indexed(2, kB), Indexed(9, kC)};
    const auto sim = StartRouter(table, simulator);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString path = WriteTemp("backup.csv", "the last backup\r\n");

    const CliResult shown = Run(*sim, {"show"});
    QCOMPARE(shown.exitCode, showCode);
    // When show fails its error must hold the message. When it succeeds, contains of empty bytes
    // always holds, so nothing is required.
    QVERIFY2(shown.err.contains(showCode ? message.toUtf8() : QByteArray()), shown.err.constData());
    if (showCode == 0 && !message.isEmpty())
        QVERIFY2(shown.out.contains("9          cannot be read: Protocol: GRE"), shown.out.constData());

    // The export goes to a file that already holds an earlier backup. It must either replace that
    // file with the whole table or leave it as it was.
    const CliResult saved = Run(*sim, {"export", "--indexed", path});
    QCOMPARE(saved.exitCode, exportCode);
    QVERIFY2(saved.err.contains(message.toUtf8()), saved.err.constData());
    const CliResult written = Run(*sim, {"export", "--indexed", "-"});
    QCOMPARE(written.exitCode, exportCode);
    if (exportCode == 0) {
        // A successful export writes the simulator's table with CRLF line ends, to the file and to
        // standard output alike.
        QCOMPARE(ReadFile(path), WithLineEnds(table));
        QCOMPARE(written.out, WithLineEnds(table));
        return;
    }
    QVERIFY2(saved.err.contains("the router's table cannot be read whole"), saved.err.constData());
    QCOMPARE(ReadFile(path), QByteArray("the last backup\r\n"));
    QCOMPARE(written.out, QByteArray());
    // No temporary file made beside the backup survives the refusal.
    QCOMPARE(QDir(home.path()).entryList({QFileInfo(path).fileName() + '*'}), QStringList{QFileInfo(path).fileName()});
}

void TestBriselCli::applyMakesTheTableEqualToTheFile_data()
{
    QTest::addColumn<QList<QByteArray>>("table");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("result");
    QTest::addColumn<QStringList>("sent"); // only what differs, then the commit

    // Router 1:kA, 2:kB, 5:kC; plain file kA, kC, kD. Policy 1 stays, 2 becomes kC, 3 is new as kD
    // and 5 goes. The delete comes first, then the writes in index order, then the commit.
    QTest::newRow("plain onto a table with gaps")
        << QList<QByteArray>{Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)} << false << WithLineEnds({kA, kC, kD})
        << QList<QByteArray>{Indexed(1, kA), Indexed(2, kC), Indexed(3, kD)}
        << QStringList{DeleteCommand(5), WriteCommand(Indexed(2, kC)), WriteCommand(Indexed(3, kD)), kCommit};
    // The indexed file may list its lines in any order and end them with LF. Policy 2 is deleted,
    // 5 becomes kB, 9 is new, and 1 is left untouched.
    QTest::newRow("indexed: gaps kept, unchanged policies untouched")
        << QList<QByteArray>{Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)} << true
        << WithLineEnds({Indexed(9, kD), Indexed(1, kA), Indexed(5, kB)}, "\n")
        << QList<QByteArray>{Indexed(1, kA), Indexed(5, kB), Indexed(9, kD)}
        << QStringList{DeleteCommand(2), WriteCommand(Indexed(5, kB)), WriteCommand(Indexed(9, kD)), kCommit};
    QTest::newRow("empty file clears the router")
        << QList<QByteArray>{Indexed(3, kA), Indexed(4, kB)} << false << QByteArray() << QList<QByteArray>{}
        << QStringList{DeleteCommand(3), DeleteCommand(4), kCommit};
    // A file equal to the router's table sends nothing, not even a commit.
    QTest::newRow("the router's own table: nothing to send")
        << QList<QByteArray>{Indexed(1, kA), Indexed(7, kB)} << true << WithLineEnds({Indexed(1, kA), Indexed(7, kB)})
        << QList<QByteArray>{Indexed(1, kA), Indexed(7, kB)} << QStringList{};
}

void TestBriselCli::applyMakesTheTableEqualToTheFile()
{
    QFETCH(QList<QByteArray>, table);
    QFETCH(bool, indexed);
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, result);
    QFETCH(QStringList, sent);

    const auto sim = StartRouter(table);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString path = WriteTemp("wanted.csv", file);
    const QStringList apply = QStringList{"apply"} + (indexed ? QStringList{"--indexed"} : QStringList{})
        + QStringList{path};

    const CliResult first = Run(*sim, apply);
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(RouterTable(*sim), result);
    // The committed table is compared when a commit was sent, so the table that export reads and
    // the one the simulator committed must agree.
    if (Changes(sim->logLines()).contains(kCommit))
        QCOMPARE(Lines(sim->committedTable()), result);

    SKIP_UNLESS_ONLY_DIFFERENCES();
    QCOMPARE(Changes(sim->logLines()), sent);
    // Everything logged after this point belongs to the second apply, which must send no change at
    // all.
    const qsizetype before = sim->logLines().size();
    const CliResult second = Run(*sim, apply);
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(Changes(sim->logLines().mid(before)), QStringList{});
    // With nothing to send, --json still gives every field of an apply's report.
    const QJsonObject report = Json(Run(*sim, QStringList{"--json"} + apply).out);
    QCOMPARE(report["result"].toString(), QStringLiteral("unchanged"));
    QCOMPARE(report["unchanged"].toInt(), int(result.size()));
    for (const char* key : {"deleted", "written"})
        QCOMPARE(report[key].toInt(-1), 0);
    for (const char* key : {"notSendable", "unconfirmed", "undone"})
        QVERIFY2(report[key].isArray() && report[key].toArray().isEmpty(), key);
    // apply.mid(1) drops "apply" and keeps --indexed and the path, so diff compares the same file.
    // No difference means exit 0 and no output.
    const CliResult diff = Run(*sim, QStringList{"diff"} + apply.mid(1));
    QCOMPARE(diff.exitCode, 0);
    QCOMPARE(diff.out, QByteArray());
}

void TestBriselCli::typeAheadApplies_data()
{
    QTest::addColumn<QStringList>("simulator");

    QTest::newRow("echo as typed") << QStringList{};
    QTest::newRow("type-ahead dropped") << QStringList{"--drop-type-ahead"};
    QTest::newRow("type-ahead dropped, backspace ignored") << QStringList{"--drop-type-ahead", "--ignore-backspace"};
}

// --type-ahead (the default, still accepted) reaches the same table whatever
// the echo does, runs only whole commands, and reports what it wrote, deleted
// and left alone.
void TestBriselCli::typeAheadApplies()
{
    QFETCH(QStringList, simulator);
    // A router remembered as per-character by an earlier test would otherwise change how the tool
    // types to it.
    ForgetPerCharacterRouters();

    const auto sim = StartRouter({Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)}, simulator);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString path = WriteTemp("wanted.csv", WithLineEnds({kA, kC, kD}));

    const CliResult result = Run(*sim, {"--type-ahead", "apply", path});

    QCOMPARE(result.exitCode, 0);
    // One delete (policy 5), two writes (policies 2 and 3) and one unchanged policy (policy 1),
    // followed by the commit.
    QVERIFY2(result.out.contains("Applied: 1 deleted, 2 written, 1 unchanged, committed."), result.out.constData());
    QCOMPARE(RouterTable(*sim), (QList<QByteArray>{Indexed(1, kA), Indexed(2, kC), Indexed(3, kD)}));
    QCOMPARE(Changes(sim->logLines()),
             (QStringList{DeleteCommand(5), WriteCommand(Indexed(2, kC)), WriteCommand(Indexed(3, kD)), kCommit}));
}

// The router answers the commit with an error and keeps nothing: the run
// fails, the changes are reported, and the next apply sends them all again.
void TestBriselCli::refusedCommitIsSentAgain()
{
    // The simulator answers the commit with an error and keeps none of the changes.
    const auto sim = StartRouter({Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)}, {"--refuse-commit"});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString path = WriteTemp("wanted.csv", WithLineEnds({kA, kC, kD}));
    const QStringList changes{DeleteCommand(5), WriteCommand(Indexed(2, kC)), WriteCommand(Indexed(3, kD)), kCommit};

    const CliResult first = Run(*sim, {"apply", path});
    // A refused commit ends with exit code 5, and the summary never claims the changes were
    // committed.
    QCOMPARE(first.exitCode, 5);
    QVERIFY2(!first.out.contains("committed."), first.out.constData());
    const CliResult second = Run(*sim, {"apply", path});
    QCOMPARE(second.exitCode, 5);

    // The second run finds the router as the first one did, so it sends the same four commands
    // again.
    QCOMPARE(Changes(sim->logLines()), changes + changes);
    // After two refused commits the router still holds its starting table.
    QCOMPARE(RouterTable(*sim), (QList<QByteArray>{Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)}));
}

void TestBriselCli::typingModeAndRememberedRouters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QStringList>("remembered");

    // The keys the settings group must hold afterwards, one by address and one by MAC, in sorted
    // order.
    const QStringList router{"IP 127.0.0.1", "MAC 00-1A-2B-3C-4D-5E"};
    // When the echo keeps up with type-ahead, nothing is remembered.
    QTest::newRow("typed ahead, echo as typed") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("typed ahead, type-ahead dropped") << QStringList{} << QStringList{"--drop-type-ahead"} << router;
    QTest::newRow("--type-ahead, type-ahead dropped")
        << QStringList{"--type-ahead"} << QStringList{"--drop-type-ahead"} << router;
    // Nothing is typed ahead, so there is nothing to find out.
    QTest::newRow("--per-character, type-ahead dropped")
        << QStringList{"--per-character"} << QStringList{"--drop-type-ahead"} << QStringList{};
}

// A router whose echo fails the type-ahead check is remembered in the
// settings the window shares, by its MAC address and its address.
void TestBriselCli::typingModeAndRememberedRouters()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, remembered);
    ForgetPerCharacterRouters();

    const auto sim = StartRouter({Indexed(1, kA), Indexed(2, kB)}, simulator);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const CliResult result = Run(*sim, options + QStringList{"show"});
    QCOMPARE(result.exitCode, 0);
    // In every row the tool sends "system status" exactly once.
    QCOMPARE(sim->logLines().count("system status"), 1);

    QSettings settings(home.filePath("config/Korvex/Brisel.conf"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Per Character Routers"));
    QStringList keys = settings.childKeys();
    // The keys are sorted so the comparison does not depend on the order the settings return them
    // in.
    keys.sort();
    QCOMPARE(keys, remembered);
    ForgetPerCharacterRouters();
}

void TestBriselCli::diffAndDryRunSendNothing_data()
{
    QTest::addColumn<QStringList>("command"); // "%FILE" stands for the file
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("printed");

    // Every policy of the files differs from the router's at its index.
    const QString write1 = WriteCommand(Indexed(1, kB));
    const QString write2 = WriteCommand(Indexed(2, kD));
    QTest::newRow("diff") << QStringList{"diff", "%FILE"} << WithLineEnds({kB, kD})
                          << QStringList{DeleteCommand(5), write1, write2};
    QTest::newRow("diff --json") << QStringList{"--json", "diff", "%FILE"} << WithLineEnds({kB, kD})
                                 << QStringList{DeleteCommand(5), write1, write2};
    // Indexed file 5:kA, 7:kD: policies 1 and 2 are deleted, 5 becomes kA and 7 is new.
    QTest::newRow("diff --indexed") << QStringList{"diff", "--indexed", "%FILE"}
                                    << WithLineEnds({Indexed(5, kA), Indexed(7, kD)})
                                    << QStringList{DeleteCommand(1), DeleteCommand(2), WriteCommand(Indexed(5, kA)),
                                                   WriteCommand(Indexed(7, kD))};
    // apply --dry-run prints the commit it would send; diff does not.
    QTest::newRow("apply --dry-run: the commit too")
        << QStringList{"apply", "--dry-run", "%FILE"} << WithLineEnds({kB, kD})
        << QStringList{DeleteCommand(5), write1, write2, kCommit};
    // Policy 5 already sends the CNC network, through WAN 3; the TeleCom network is new.
    QTest::newRow("quickset --dry-run")
        << QStringList{"quickset", "--dry-run", "%FILE", "--cnc-wan", "2", "--telecom-wan", "4"}
        << QByteArray("1,198.51.100.0,255.255.255.0\n2,203.0.113.0,255.255.255.0\n")
        << QStringList{WriteCommand("5,8,192.168.1.0,255.255.255.0,0,0,2,198.51.100.0,255.255.255.0"),
                       WriteCommand("6,8,192.168.1.0,255.255.255.0,0,0,4,203.0.113.0,255.255.255.0"), kCommit};
    // The two halves of the TeleCom network become one policy.
    QTest::newRow("quickset --dry-run --merge")
        << QStringList{"quickset", "--dry-run", "--merge", "%FILE", "--cnc-wan", "2", "--telecom-wan", "4"}
        << QByteArray("1,198.51.100.0,255.255.255.0\n2,203.0.113.0,255.255.255.128\n2,203.0.113.128/25\n")
        << QStringList{WriteCommand("5,8,192.168.1.0,255.255.255.0,0,0,2,198.51.100.0,255.255.255.0"),
                       WriteCommand("6,8,192.168.1.0,255.255.255.0,0,0,4,203.0.113.0,255.255.255.0"), kCommit};
    // The CNC network of policy 5 is no longer listed: only it goes, not the
    // policies of another shape.
    QTest::newRow("quickset --dry-run --remove-unlisted")
        << QStringList{"quickset", "--dry-run", "--remove-unlisted", "%FILE", "--cnc-wan", "2", "--telecom-wan", "4"}
        << QByteArray("2,203.0.113.0,255.255.255.0\n")
        << QStringList{DeleteCommand(5), WriteCommand("6,8,192.168.1.0,255.255.255.0,0,0,4,203.0.113.0,255.255.255.0"),
                       kCommit};
}

void TestBriselCli::diffAndDryRunSendNothing()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, printed);

    const auto sim = StartRouter({Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    // "%FILE" is replaced by the path of the file written for this row.
    command.replaceInStrings("%FILE", WriteTemp("file.csv", file));

    const CliResult result = Run(*sim, command);
    // A run that finds differences but sends none exits with 1.
    QCOMPARE(result.exitCode, 1);
    QStringList lines;
    // With --json the commands come from the "command" field of each element of "steps". Otherwise
    // they are the printed lines.
    if (command.contains("--json")) {
        const QJsonObject report = Json(result.out);
        QCOMPARE(report["exitCode"].toInt(-1), 1);
        for (const QJsonValue step : report["steps"].toArray())
            lines << step["command"].toString();
    } else {
        for (const QByteArray& line : Lines(result.out))
            lines << QString::fromLatin1(line);
    }
    QCOMPARE(lines, printed);
    // Nothing that changes the router was sent, and its table is as it started.
    QCOMPARE(Changes(sim->logLines()), QStringList{});
    QCOMPARE(RouterTable(*sim), (QList<QByteArray>{Indexed(1, kA), Indexed(2, kB), Indexed(5, kC)}));
}

void TestBriselCli::exitCodes_data()
{
    QTest::addColumn<QStringList>("command");     // "%DIR" stands for the test's folder
    QTest::addColumn<QStringList>("simulator");   // extra simulator options
    QTest::addColumn<QStringList>("environment"); // "NAME=value" sets, "NAME" removes
    QTest::addColumn<QString>("situation");       // "closed port", "no terminal", "lock held" or ""
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QStringList none;
    // A refused login ends with 4.
    QTest::newRow("wrong password") << QStringList{"show"} << none << QStringList{"BRISEL_PASSWORD=wrong"} << "" << 4
                                    << "refused the login";
    // A port with nothing listening ends with 3.
    QTest::newRow("closed port") << QStringList{"show"} << none << none << "closed port" << 3 << "cannot reach";
    QTest::newRow("unreadable file") << QStringList{"apply", "%DIR/missing.csv"} << none << none << "" << 2
                                     << "cannot read";
    QTest::newRow("flagged line") << QStringList{"apply", "%DIR/flagged.csv"} << none << none << "" << 2
                                  << "lines that fail the line check: 1";
    QTest::newRow("indexed: repeated index") << QStringList{"diff", "--indexed", "%DIR/repeated.csv"} << none << none
                                             << "" << 2 << "repeats the one of line 1";
    QTest::newRow("plain file given as indexed")
        << QStringList{"apply", "--indexed", "%DIR/good.csv"} << none << none << "" << 2 << "leave out --indexed";
    // Inputs without an end are refused at their size limit, unread.
    QTest::newRow("endless policy file") << QStringList{"apply", "/dev/zero"} << none << none << "" << 2
                                         << "/dev/zero is larger than 64 MiB";
    QTest::newRow("endless provider file")
        << QStringList{"quickset", "/dev/zero", "--cnc-wan", "1", "--telecom-wan", "2"} << none << none << "" << 2
        << "/dev/zero is larger than 64 MiB";
    // BRISEL_PASSWORD is removed, so the password can come from the file alone. Its first line is
    // "r5500", ended by CR LF.
    QTest::newRow("password file: its first line, CR LF dropped")
        << QStringList{"--password-file", "%DIR/password", "show"} << none << QStringList{"BRISEL_PASSWORD"} << "" << 0
        << "";
    QTest::newRow("endless password file") << QStringList{"--password-file", "/dev/zero", "show"} << none << none << ""
                                           << 2 << "has no line end in its first 4096 bytes";
    QTest::newRow("provider file given as a policy file")
        << QStringList{"apply", "%DIR/defaults.csv"} << none << none << "" << 2 << "a provider networks file";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << none << none << "" << 2 << "unknown command";
    QTest::newRow("option of another command")
        << QStringList{"show", "--dry-run"} << none << none << "" << 2 << "not an option of show";
    // With no password in the environment and no terminal to ask on, the run ends with 2.
    QTest::newRow("no password, no terminal")
        << QStringList{"show"} << none << QStringList{"BRISEL_PASSWORD"} << "no terminal" << 2 << "no password";
    QTest::newRow("unreadable password file") << QStringList{"--password-file", "%DIR/missing", "show"} << none << none
                                              << "" << 2 << "cannot read the password file";
    // Another holder of the router's lock makes the apply end with 7.
    QTest::newRow("lock held") << QStringList{"apply", "%DIR/good.csv"} << none << none << "lock held" << 7
                               << "another run is applying";
    // The simulator closes the connection after four commands, while the table is being read, so
    // the run ends with 6.
    QTest::newRow("connection lost while reading")
        << QStringList{"show"} << QStringList{"--close-after", "4"} << none << "" << 6 << "connection was lost";
    // The load needs three commands on an empty router; the apply's connection
    // closes after four of its seven: nothing is committed.
    QTest::newRow("connection lost while applying")
        << QStringList{"apply", "%DIR/good.csv"} << QStringList{"--empty", "--close-after", "4"} << none << "" << 5
        << "did not complete";
    // show and export refuse these tables the same way.
    QTest::newRow("apply, used list unreadable")
        << QStringList{"apply", "%DIR/good.csv"} << QStringList{"--bad-used-list"} << none << "" << 7
        << "the router's table cannot be read whole: the router's list of used indices cannot be read; nothing was "
           "sent";
    QTest::newRow("apply, an index listed, never shown")
        << QStringList{"apply", "%DIR/good.csv"} << QStringList{"--unshowable-index", "4"} << none << "" << 7
        << "the router's table cannot be read whole: the router lists policies it does not show (1): 4; nothing was "
           "sent";
    QTest::newRow("snapshot cannot be written")
        << QStringList{"apply", "%DIR/good.csv"} << none << none << "snapshot blocked" << 7
        << "cannot save the router's table before the apply";
}

void TestBriselCli::exitCodes()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, environment);
    QFETCH(QString, situation);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Each row gets fresh files. good.csv has six lines, so applied to an empty router it means
    // six writes and a commit.
    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("good.csv"), WithLineEnds({kA, kB, kC, kD, kA, kB})));
    QVERIFY(WriteFile(dir.filePath("flagged.csv"),
                      WithLineEnds({kA, "0,192.168.1.0,255.255.255.0,1,2,5,0.0.0.0,0.0.0.0"})));
    QVERIFY(WriteFile(dir.filePath("repeated.csv"), WithLineEnds({Indexed(3, kA), Indexed(3, kB)})));
    // Lines of three fields, the shape of a provider networks file.
    QVERIFY(WriteFile(dir.filePath("defaults.csv"), WithLineEnds({"1,1.0.1.0,255.255.255.0", "2,1.0.8.0/21"})));
    QVERIFY(WriteFile(dir.filePath("password"), "r5500\r\nsecond line\n"));
    // The password file is made readable and writable by its owner alone.
    QVERIFY(QFile::setPermissions(dir.filePath("password"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    command.replaceInStrings("%DIR", dir.path());

    // Rows that pass --empty start from an empty router; every other row starts from 1:kA and
    // 2:kB.
    const auto sim = simulator.contains("--empty") ? StartRouter({}, simulator)
                                                   : StartRouter({Indexed(1, kA), Indexed(2, kB)}, simulator);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QProcessEnvironment env = Environment();
    // "NAME=value" is split at its first '=', so a value may itself contain '='. A bare "NAME"
    // removes the variable.
    for (const QString& change : environment) {
        const qsizetype equals = change.indexOf('=');
        if (equals < 0)
            env.remove(change);
        else
            env.insert(change.left(equals), change.mid(equals + 1));
    }
    // For the closed-port row the tool is pointed at a port with nothing listening instead of the
    // simulator.
    const quint16 port = situation == "closed port" ? ClosedPort() : sim->port();
    std::unique_ptr<QLockFile> held;
    if (situation == "lock held") {
        // The lock file is the one RouterLock derives from the data folder, address and port the
        // run will use. tryLock(0) takes it without waiting, and it is held until held is
        // destroyed at the end of the test.
        const QString path = RouterLock::FilePathFor(home.filePath("data/Korvex/Brisel"), "127.0.0.1", port);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        held = std::make_unique<QLockFile>(path);
        QVERIFY(held->tryLock(0));
    }

    QFile snapshotBlocker(home.filePath("data/Korvex/Brisel/snapshots"));
    if (situation == "snapshot blocked") {
        // Earlier applies of this run made the folder; a file takes its place.
        QDir(snapshotBlocker.fileName()).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(snapshotBlocker).absolutePath()));
        QVERIFY(snapshotBlocker.open(QIODevice::WriteOnly));
    }
    // The guard removes the blocking file whenever the function returns, failed checks included,
    // so later tests can write snapshots again.
    const auto removeBlocker = qScopeGuard([&snapshotBlocker, &situation] {
        if (situation == "snapshot blocked")
            snapshotBlocker.remove();
    });

    const CliResult result = Run(RouterArguments(port) + command, env, situation == "no terminal");
    QVERIFY2(result.finished, "brisel-cli did not end");
    QCOMPARE(result.exitCode, code);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // No row commits anything.
    QVERIFY(sim->committedTable().isEmpty());
    if (situation == "snapshot blocked")
        QCOMPARE(Changes(sim->logLines()), QStringList{});
    // Exit code 5 here comes from the row that loses its connection while applying. Writes were
    // sent but no commit, and the output lists a heading and the six writes that were not
    // confirmed.
    if (code == 5) {
        QVERIFY(!Changes(sim->logLines()).contains(kCommit));
        QCOMPARE(Lines(result.out).size(), 1 + 6); // the heading and the six unconfirmed writes
    } else {
        QCOMPARE(Changes(sim->logLines()), QStringList{});
    }
    // A usage or file error with no special situation makes no connection: the simulator logs
    // nothing, not even a login.
    if (code == 2 && situation.isEmpty())
        QCOMPARE(sim->logLines(), QStringList{}); // no connection was made
}

void TestBriselCli::applyReadsBackAndReports_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<bool>("blockSnapshots");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("afterCommit");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");

    // The router holds 1 and 2; the file adds 3 and 4, and the router drops
    // the write to 3. Read-back lists it and ends with exit code 5.
    const QStringList ignore3{"--ignore-writes", "3"};
    // The router holds 1 and 2; the file adds 3 and 4. afterCommit is the exact list of commands
    // logged after the commit.
    QTest::newRow("a write the router drops")
        << QStringList() << ignore3 << false << 5 << QStringList{"network policy -used", "network policy -s 4"}
        << "3  differs  sent: 3,8,192.168.1.0"
        << "does not show every change as sent";
    // Without the read-back the run cannot tell a dropped write or commit
    // from a kept one, and claims no more than that the commit was answered.
    const QString unverified = QStringLiteral("Sent: 0 deleted, 2 written, 2 unchanged; the router answered the "
                                              "commit. Not verified (--no-verify): a commit the router dropped is "
                                              "not seen.");
    // With --no-verify, the dropped write to 3 goes unseen: the run exits with 0 and sends nothing
    // after the commit.
    QTest::newRow("--no-verify reads nothing back")
        << QStringList{"--no-verify"} << ignore3 << false << 0 << QStringList() << unverified << "";
    QTest::newRow("--no-verify, the commit fails silently")
        << QStringList{"--no-verify"} << QStringList{"--commit-fails-silently"} << false << 0 << QStringList()
        << unverified << "";
    // When no snapshot can be saved, the run ends with 7 before it sends any change.
    QTest::newRow("snapshot folder cannot be written") << QStringList() << ignore3 << true << 7 << QStringList() << ""
                                                       << "cannot save the router's table";
    // A commit that fails without "Error:" keeps nothing once the apply's
    // connection ends: the read-back, logged in anew, sees neither write.
    const QString noneKept = QStringLiteral("the router kept none of the changes");
    QTest::newRow("commit fails with a warning")
        << QStringList() << QStringList{"--commit-fails-silently"} << false << 5 << QStringList{"network policy -used"}
        << "4  differs  sent: 4," << noneKept;
    // An empty value after the "=" makes the commit fail with no answer at all.
    QTest::newRow("commit fails with no answer")
        << QStringList() << QStringList{"--commit-fails-silently="} << false << 5 << QStringList{"network policy -used"}
        << "3  differs  sent: 3," << noneKept;
}

void TestBriselCli::applyReadsBackAndReports()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, simulator);
    QFETCH(bool, blockSnapshots);
    QFETCH(int, code);
    QFETCH(QStringList, afterCommit);
    QFETCH(QString, output);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString file = dir.filePath("four.csv");
    QVERIFY(WriteFile(file, WithLineEnds({kA, kB, kC, kD})));
    const auto sim = StartRouter({Indexed(1, kA), Indexed(2, kB)}, simulator);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QProcessEnvironment env = Environment();
    if (blockSnapshots) {
        // A file where the snapshot folder should be.
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        QVERIFY(QDir().mkpath(dir.filePath("data/Korvex/Brisel")));
        QVERIFY(WriteFile(dir.filePath("data/Korvex/Brisel/snapshots"), "x"));
    }

    const CliResult result = Run(RouterArguments(sim->port()) + options + QStringList{"apply", file}, env);
    QCOMPARE(result.exitCode, code);

    const QStringList log = sim->logLines();
    QVERIFY2(result.err.contains(error.toUtf8()), result.err.constData());
    // With snapshots blocked, no change may have been sent, and there is no report to check.
    if (blockSnapshots) {
        QCOMPARE(Changes(log), QStringList{});
        return;
    }
    QVERIFY2(result.out.contains(output.toUtf8()), result.out.constData());
    // Everything logged after the commit must equal afterCommit exactly; with --no-verify that is
    // nothing.
    QCOMPARE(log.mid(log.indexOf(kCommit) + 1), afterCommit);
    if (code == 0)
        return;
    // What did not take is still to send: the next plan is exactly the writes reported.
    const CliResult diff = Run(*sim, {"diff", file});
    QCOMPARE(diff.exitCode, 1);
    QCOMPARE(Lines(diff.out).size(), result.out.count("  differs  "));
}

void TestBriselCli::interruptCommitsNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<int>("sentBefore");  // writes seen before the signal; 0: the first read
    QTest::addColumn<int>("unconfirmed"); // policies the report lists

    // Two hundred writes with a 1 ms echo delay keep the apply running long enough for the signal
    // to arrive after the third write. All 200 policies are then reported as unconfirmed.
    QTest::newRow("SIGINT during apply") << int(SIGINT) << QStringList{"--echo-delay-ms", "1"} << 3 << 200;
    QTest::newRow("SIGTERM during apply") << int(SIGTERM) << QStringList{"--echo-delay-ms", "1"} << 3 << 200;
    // A 500 ms reply delay lands the signal while the table is still being read, before anything
    // is planned, so nothing is reported as unconfirmed.
    QTest::newRow("SIGTERM while the table is read")
        << int(SIGTERM) << QStringList{"--reply-delay-ms", "500"} << 0 << 0;
}

void TestBriselCli::interruptCommitsNothing()
{
    QFETCH(int, signal);
    QFETCH(QStringList, simulator);
    QFETCH(int, sentBefore);
    QFETCH(int, unconfirmed);

    const auto sim = StartRouter({}, simulator);
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QList<QByteArray> lines;
    // Lines alternate between kD and kA, so an empty router gets 200 writes.
    for (int i = 0; i < 200; ++i)
        lines << (i % 2 ? kA : kD);
    const QString path = WriteTemp("many.csv", WithLineEnds(lines));

    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(program, RouterArguments(sim->port()) + QStringList{"--json", "apply", path});
    QVERIFY(process.waitForStarted());
    // The signal is sent once the given number of changes is logged, or, when that number is 0,
    // once anything at all is logged.
    if (sentBefore > 0)
        QTRY_VERIFY_WITH_TIMEOUT(Changes(sim->logLines()).size() >= sentBefore, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!sim->logLines().isEmpty(), 30000);
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(30000));

    // A normal exit with code 5 shows that the tool handled the signal instead of being ended by
    // it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 5);
    const QJsonObject report = Json(process.readAllStandardOutput());
    QCOMPARE(report["result"].toString(), QStringLiteral("cancelled"));
    QCOMPARE(report["unconfirmed"].toArray().size(), unconfirmed);
    QVERIFY(!Changes(sim->logLines()).contains(kCommit));
    QVERIFY(sim->committedTable().isEmpty());
    // The uncommitted writes are absent from the router's table, as read by a fresh export.
    QCOMPARE(RouterTable(*sim), QList<QByteArray>{});
}

// The router confirmed the commit: a SIGTERM then stops the read-back, and the
// run reports the commit as done and what it did not read as not verified.
void TestBriselCli::interruptAfterTheCommitEndsOnlyTheReadBack()
{
    // Twenty writes with a 50 ms reply delay leave the read-back slow enough for SIGTERM to arrive
    // during it.
    const auto sim = StartRouter({}, {"--reply-delay-ms", "50"});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QList<QByteArray> lines;
    for (int i = 0; i < 20; ++i)
        lines << (i % 2 ? kA : kD);
    const QString path = WriteTemp("twenty.csv", WithLineEnds(lines));

    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(program, RouterArguments(sim->port()) + QStringList{"--json", "apply", path});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sim->logLines().contains(kCommit), 30000);
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 5);
    const QJsonObject report = Json(process.readAllStandardOutput());
    QCOMPARE(report["result"].toString(), QStringLiteral("cancelled"));
    QVERIFY(report["committed"].toBool());
    QVERIFY2(report["error"].toString().startsWith("committed; stopped during the read-back"),
             qPrintable(report["error"].toString()));
    const QJsonArray undone = report["undone"].toArray();
    QVERIFY(!undone.isEmpty());
    for (const QJsonValue& row : undone)
        QCOMPARE(row["why"].toString(), QStringLiteral("not verified"));
    // The commit was confirmed, so all 20 policies are in the committed table although the
    // read-back stopped.
    QCOMPARE(Lines(sim->committedTable()).size(), 20);
}

void TestBriselCli::thousandLineFile()
{
    // The router holds indices 1, 1000 and 1500. A 1000-line plain file fills 1 to 1000, so 1500
    // is deleted and all 1000 indices are written.
    const auto sim = StartRouter({Indexed(1, kA), Indexed(1000, kB), Indexed(1500, kC)});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QList<QByteArray> lines;
    QList<QByteArray> wanted;
    for (int i = 1; i <= 1000; ++i) {
        lines << QByteArray("8,192.168.1.0,255.255.255.0,0,0,%1,10.%2.%3.0,255.255.255.0")
                     .replace("%1", QByteArray::number(i % 4 + 1))
                     .replace("%2", QByteArray::number(i / 256))
                     .replace("%3", QByteArray::number(i % 256));
        wanted << Indexed(i, lines.last());
    }
    const QString path = WriteTemp("thousand.csv", WithLineEnds(lines));

    const CliResult diff = Run(*sim, {"diff", path});
    QCOMPARE(diff.exitCode, 1);
    const QList<QByteArray> printed = Lines(diff.out);
    QCOMPARE(printed.size(), 1 + 1000);
    QCOMPARE(printed.first(), QByteArray("network policy -d 1500"));
    // The delete is printed first, and the write for index 1000 is printed last.
    QCOMPARE(printed.last(), WriteCommand(wanted.last()).toLatin1());

    const CliResult apply = Run(*sim, {"apply", path});
    QCOMPARE(apply.exitCode, 0);
    QCOMPARE(Lines(sim->committedTable()), wanted);
}

void TestBriselCli::defaultsFromPrefixLists_data()
{
    QTest::addColumn<QByteArray>("cnc");
    QTest::addColumn<QByteArray>("telecom");
    QTest::addColumn<QByteArray>("defaults");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("options");

    // Comment lines, blank lines, trailing comments, leading spaces and CR LF ends are all
    // accepted. The output has one LF line per network: CNC as 1, TeleCom as 2, and /23 written as
    // 255.255.254.0.
    QTest::newRow("clean lists, comments and blank lines")
        << QByteArray("# CNC, as published\r\n1.0.1.0/24\r\n\r\n  1.0.2.0/23  # two blocks\r\n")
        << QByteArray("203.0.113.0/24")
        << QByteArray("1,1.0.1.0,255.255.255.0\n1,1.0.2.0,255.255.254.0\n2,203.0.113.0,255.255.255.0\n")
        << QStringList{} << QStringList{};
    QTest::newRow("bad lines skipped and counted")
        << QByteArray("1.0.1.0/24\n1.0.1.0\n1.0.1.0/33\n1.0.1.1/24\n01.0.1.0/24\nnot a network\n")
        << QByteArray("198.51.100.0/24\n198.51.100.0/2x\n0.0.0.0/0\n")
        << QByteArray("1,1.0.1.0,255.255.255.0\n2,198.51.100.0,255.255.255.0\n2,0.0.0.0,0.0.0.0\n")
        << QStringList{"cnc.txt: lines skipped: 5; line 2 (no length), line 3 (length above 32), "
                       "line 4 (host bits set), line 5 (not a.b.c.d/length), line 6 (not a.b.c.d/length)",
                       "telecom.txt: lines skipped: 1; line 2 (not a.b.c.d/length)",
                       "telecom.txt:3: a /0 network sends every destination"}
        << QStringList{};
    QTest::newRow("merged: neighbours and nested blocks; a network of both providers stays with CNC")
        << QByteArray("1.0.1.0/24\n1.0.0.0/24\n1.0.0.0/23\n10.0.0.0/8\n")
        << QByteArray("1.0.1.0/24\n203.0.113.0/25\n203.0.113.128/25\n")
        << QByteArray("1,1.0.0.0,255.255.254.0\n1,10.0.0.0,255.0.0.0\n2,203.0.113.0,255.255.255.0\n")
        << QStringList{"cnc.txt and telecom.txt: networks merged: CNC 4 to 2, TeleCom 3 to 1",
                       "cnc.txt and telecom.txt: networks listed for both providers: 1; 1.0.1.0/24 (TeleCom, kept "
                       "with CNC)"}
        << QStringList{"--merge"};
}

// The tool writes what the "defaults.csv" reader takes, and counts what it refuses.
void TestBriselCli::defaultsFromPrefixLists()
{
    QFETCH(QByteArray, cnc);
    QFETCH(QByteArray, telecom);
    QFETCH(QByteArray, defaults);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, options);

    QTemporaryDir dir;
    QVERIFY(WriteFile(dir.filePath("cnc.txt"), cnc));
    QVERIFY(WriteFile(dir.filePath("telecom.txt"), telecom));
    QProcess process;
    process.setProcessEnvironment(Environment());
    // The working directory lets the relative file names be resolved.
    process.setWorkingDirectory(dir.path());
    process.start(program,
                  QStringList{"defaults"} + options + QStringList{"--cnc", "cnc.txt", "--telecom", "telecom.txt"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), defaults);
    const QByteArray errors = process.readAllStandardError();
    for (const QString& warning : warnings)
        QVERIFY2(errors.contains(warning.toUtf8()), errors.constData());
    // Standard error holds exactly one line per expected warning, and none for the clean lists.
    QCOMPARE(errors.count('\n'), warnings.size());

    // The same process object is reused with its environment and folder. A missing list ends with
    // 2 and writes nothing to standard output.
    process.start(program, {"defaults", "--cnc", "cnc.txt", "--telecom", "missing.txt"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// A password file that is a pipe nobody writes to leaves the tool waiting
// for its line; SIGTERM must end that wait, not be held off by it.
void TestBriselCli::passwordPipeAnswersSignals()
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("password"));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    QProcess process;
    process.setProcessEnvironment(Environment());
    // No simulator is started; the router address is a closed port.
    process.start(program,
                  RouterArguments(ClosedPort()) + QStringList{"--password-file", dir.filePath("password"), "show"});
    QVERIFY(process.waitForStarted());
    // Opening the write end without blocking succeeds once the tool holds
    // the read end; it then waits in its read, as nothing is written.
    int writer = -1;
    QTRY_VERIFY_WITH_TIMEOUT((writer = open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0, 30000);
    // The write end stays open, so the tool's read waits instead of seeing end of file. The guard
    // closes it when the test returns.
    const auto closeWriter = qScopeGuard([writer] { close(writer); });
    // terminate sends SIGTERM.
    process.terminate();
    QVERIFY2(process.waitForFinished(30000), "SIGTERM did not end the wait for the password");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The wait ends as a cancelled run with code 5.
    QCOMPARE(process.exitCode(), 5);
    QVERIFY(process.readAllStandardError().contains("cancelled"));
}

// Quick Set names the lines of its file it skips, as the prefix lists do.
// The router shows policy 2 in a form Brisel cannot read. The snapshot
// before an apply keeps it by index and text; applying that snapshot back
// restores policy 1 and neither deletes nor writes policy 2.
void TestBriselCli::restoringASnapshotLeavesAnUnreadablePolicy()
{
    const auto sim = StartRouter({Indexed(1, kA), Indexed(2, kB)}, {"--unreadable-policy", "2"});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QTemporaryDir dir;
    const QString changed = dir.filePath("changed.csv");
    // Policy 1 becomes kC, and policy 2 is given in the "unreadable" form the snapshot itself
    // uses.
    QVERIFY(WriteFile(changed, WithLineEnds({Indexed(1, kC), "2,unreadable,Protocol: GRE"})));
    const CliResult first = Run(*sim, {"apply", "--indexed", changed});
    QCOMPARE(first.exitCode, 0);

    // The test takes the first entry ListAll returns and expects it to hold the table as it was
    // before the apply.
    const QList<SnapshotStore::Entry> saved = SnapshotStore(home.filePath("data/Korvex/Brisel/snapshots")).ListAll();
    QVERIFY(!saved.isEmpty());
    QFile snapshot(saved.front().path);
    QVERIFY(snapshot.open(QIODevice::ReadOnly));
    QCOMPARE(snapshot.readAll(), WithLineEnds({Indexed(1, kA), "2,unreadable,Protocol: GRE"}));

    const CliResult restored = Run(*sim, {"apply", "--indexed", saved.front().path});
    QCOMPARE(restored.exitCode, 0);
    QVERIFY2(restored.err.contains("policies kept as unreadable, left as the router has them (neither written nor "
                                   "deleted): 2 (Protocol: GRE)"),
             restored.err.constData());
    // The first apply writes 1 as kC and commits; the restore writes 1 back as kA and commits.
    // Policy 2 appears in neither.
    QCOMPARE(Changes(sim->logLines()),
             (QStringList{WriteCommand(Indexed(1, kC)), kCommit, WriteCommand(Indexed(1, kA)), kCommit}));
}

void TestBriselCli::quicksetNamesSkippedLines()
{
    QByteArray defaults = "1,10.0.0.0,255.0.0.0\n";
    for (int i = 0; i < 12; ++i)
        defaults += "2,1.2.3,255.255.0.0\n";
    const QString path = WriteTemp("defaults.csv", defaults);
    const auto sim = StartRouter({Indexed(1, kA)});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const CliResult result = Run(*sim, {"quickset", "--dry-run", path, "--cnc-wan", "1", "--telecom-wan", "2"});
    // A dry run that would change the router ends with 1.
    QCOMPARE(result.exitCode, 1);
    const QByteArray expected = path.toUtf8()
        + ": lines skipped: 12; line 2 (not a valid network), line 3 "
          "(not a valid network), line 4 (not a valid network), line 5 (not a valid network), line 6 (not a valid "
          "network), line 7 (not a valid network), line 8 (not a valid network), line 9 (not a valid network), line 10 "
          "(not a valid network), line 11 (not a valid network), ...";
    QVERIFY2(result.err.contains(expected), result.err.constData());
}

// The tests need no windows, so the main function creates only a core application.
QTEST_GUILESS_MAIN(TestBriselCli)
#include "tst_briselcli.moc"
