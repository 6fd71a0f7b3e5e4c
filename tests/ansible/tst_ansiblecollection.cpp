// The korvex.brisel collection run by ansible-playbook against the router
// simulator: what each task reports, what reaches the router, and that the
// password shows nowhere in the play's output.

#include "tests/support/RouterSimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Policies as indexed lines: the form of the simulator's committed table and
// of the lines the module's diff shows.
const QByteArray kA = "0,192.168.1.0,255.255.255.0,443,443,1,203.0.113.128,255.255.255.128";
const QByteArray kB = "5,192.168.1.25,255.255.255.255,25,25,2,0.0.0.0,0.0.0.0";
const QByteArray kC = "8,192.168.1.0,255.255.255.0,0,0,3,198.51.100.0,255.255.255.0";

const QByteArray kPassword = "r5500";
const QByteArray kWrongPassword = "Wr0ng-Pa55word";

QByteArray Indexed(int index, const QByteArray& fields)
{
    return QByteArray::number(index) + ',' + fields;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The commands of the log that change the router: writes, deletes, commits.
QStringList Changes(const QStringList& log)
{
    QStringList changes;
    for (const QString& line : log) {
        if (line.startsWith("network policy -v ") || line.startsWith("network policy -d ")
            || line == "network policy -commit")
            changes << line;
    }
    return changes;
}

struct PlayResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestAnsibleCollection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkModeThenApplyThenNothingLeft();
    void failuresReportTheMessageNeverThePassword();
    void diffShowsThePolicies();

private:
    std::unique_ptr<RouterSimProcess> StartRouter(const QList<QByteArray>& table, QStringList extra = {});
    // Runs a playbook of tests/ansible/playbooks with these variables (from a
    // file, so that no password is on a command line). The playbook writes
    // its tasks' registered results to `results_file`.
    PlayResult Play(const QString& playbook, const QJsonObject& variables, const QStringList& extra = {});
    // Each task's result, by task name, as the playbook wrote them.
    QMap<QString, QJsonObject> TaskResults() const;
    QString WriteTemp(const QString& name, const QByteArray& bytes);
    QString ResultsPath() const { return work.filePath("results.json"); }

    QString playbookProgram;
    QString cli;
    QString playbooks;
    QTemporaryDir work;
    int fileCount = 0;
};

void TestAnsibleCollection::initTestCase()
{
    playbookProgram = QStandardPaths::findExecutable("ansible-playbook");
    if (playbookProgram.isEmpty())
        QSKIP("ansible-playbook is not installed (Debian: ansible-core; scripts/setup.sh installs it)");
    cli = qEnvironmentVariable("BRISEL_CLI");
    playbooks = qEnvironmentVariable("BRISEL_ANSIBLE_PLAYBOOKS");
    const QString collection = qEnvironmentVariable("BRISEL_ANSIBLE_COLLECTION");
    QVERIFY2(QFile::exists(cli), "BRISEL_CLI does not name the built brisel-cli");
    QVERIFY(QFile::exists(collection + "/galaxy.yml"));
    QVERIFY(work.isValid());
    // Ansible finds a collection at ansible_collections/NAMESPACE/NAME below
    // a folder of its collections path: the source tree's one, linked.
    QVERIFY(QDir(work.path()).mkpath("collections/ansible_collections/korvex"));
    QVERIFY(QFile::link(collection, work.filePath("collections/ansible_collections/korvex/brisel")));
    QVERIFY(QDir(work.path()).mkpath("home"));
}

std::unique_ptr<RouterSimProcess> TestAnsibleCollection::StartRouter(const QList<QByteArray>& table, QStringList extra)
{
    if (table.isEmpty()) {
        extra << "--empty";
    } else {
        QByteArray fields;
        QStringList indices;
        for (const QByteArray& line : table) {
            const qsizetype comma = line.indexOf(',');
            indices << QString::fromLatin1(line.left(comma));
            fields += line.mid(comma + 1) + "\r\n";
        }
        extra << "--policies" << WriteTemp("router.csv", fields) << "--indices" << indices.join(',');
    }
    return std::make_unique<RouterSimProcess>(extra);
}

PlayResult TestAnsibleCollection::Play(const QString& playbook, const QJsonObject& variables, const QStringList& extra)
{
    QFile::remove(ResultsPath());
    QJsonObject all = variables;
    all.insert("results_file", ResultsPath());
    all.insert("brisel_cli", cli);
    all.insert("ansible_python_interpreter", "/usr/bin/python3");
    const QString varsFile = WriteTemp("vars.json", QJsonDocument(all).toJson());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("BRISEL_TELNET_PORT");
    environment.remove("BRISEL_PASSWORD");
    environment.insert("HOME", work.filePath("home"));
    environment.insert("XDG_DATA_HOME", work.filePath("home/data"));
    environment.insert("ANSIBLE_COLLECTIONS_PATH", work.filePath("collections"));
    environment.insert("ANSIBLE_LOCAL_TEMP", work.filePath("home/ansible-tmp"));
    environment.insert("ANSIBLE_NOCOLOR", "1");
    environment.insert("ANSIBLE_RETRY_FILES_ENABLED", "0");

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(
        playbookProgram,
        QStringList{"-i", "localhost,", "-c", "local", "-e", "@" + varsFile, QDir(playbooks).filePath(playbook)}
            + extra);
    process.closeWriteChannel();
    PlayResult result;
    if (process.waitForFinished(240000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QMap<QString, QJsonObject> TestAnsibleCollection::TaskResults() const
{
    QFile file(ResultsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    QMap<QString, QJsonObject> results;
    for (auto it = document.begin(); it != document.end(); ++it)
        results.insert(it.key(), it.value().toObject());
    return results;
}

QString TestAnsibleCollection::WriteTemp(const QString& name, const QByteArray& bytes)
{
    const QString path = work.filePath(QStringLiteral("%1-%2").arg(++fileCount).arg(name));
    return WriteFile(path, bytes) ? path : QString();
}

// Check mode reports the changes and sends nothing; the real run sends them;
// the same run again sends nothing and is not "changed".
void TestAnsibleCollection::checkModeThenApplyThenNothingLeft()
{
    const auto sim = StartRouter({Indexed(1, kA), Indexed(3, kB)});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString table = WriteTemp("wanted.csv", Indexed(1, kA) + "\r\n" + Indexed(2, kC) + "\r\n");
    // Quick Set moves policy 2's network to WAN 1 and adds the TeleCom one.
    const QString defaults = WriteTemp("defaults.csv", "1,198.51.100.0,255.255.255.0\r\n2,192.0.2.0,255.255.255.0\r\n");

    const PlayResult play = Play(
        "apply.yml",
        {{"sim_port", sim->port()}, {"router_password", QString(kPassword)}, {"table", table}, {"defaults", defaults}},
        {});
    QVERIFY2(play.exitCode == 0, play.out.right(3000) + play.err);
    const QMap<QString, QJsonObject> tasks = TaskResults();

    const QJsonObject check = tasks["check"];
    QCOMPARE(check["changed"].toBool(), true);
    QCOMPARE(check["exitCode"].toInt(), 1);
    QCOMPARE(check["deletes"].toInt(), 1);
    QCOMPARE(check["writes"].toInt(), 1);
    QCOMPARE(check["diff"]["before"].toString(), QString(Indexed(3, kB) + "\n"));
    QCOMPARE(check["diff"]["after"].toString(), QString(Indexed(2, kC) + "\n"));

    const QJsonObject apply = tasks["apply"];
    QCOMPARE(apply["changed"].toBool(), true);
    QCOMPARE(apply["result"].toString(), QString("applied"));
    QCOMPARE(apply["deleted"].toInt(), 1);
    QCOMPARE(apply["written"].toInt(), 1);
    QVERIFY(apply["command"].toArray().contains(QString("--type-ahead")));
    QCOMPARE(apply["diff"]["before"].toString(), QString(Indexed(3, kB) + "\n"));
    QCOMPARE(apply["diff"]["after"].toString(), QString(Indexed(2, kC) + "\n"));

    const QJsonObject again = tasks["again"];
    QCOMPARE(again["changed"].toBool(), false);
    QCOMPARE(again["result"].toString(), QString("unchanged"));

    const QJsonObject info = tasks["info"];
    QCOMPARE(info["changed"].toBool(), false);
    QCOMPARE(info["ansible_facts"]["brisel_identity"]["model"].toString(), QString("R5500"));
    const QJsonArray policies = info["ansible_facts"]["brisel_policies"].toArray();
    QCOMPARE(policies.size(), 2);
    QCOMPARE(policies[1]["index"].toInt(), 2);
    QCOMPARE(policies[1]["wan"].toInt(), 3);

    const QJsonObject quickset = tasks["quickset"];
    QCOMPARE(quickset["changed"].toBool(), true);
    QCOMPARE(quickset["writes"].toInt(), 2);
    QCOMPARE(quickset["deletes"].toInt(), 0);
    const QJsonArray command = quickset["command"].toArray();
    QVERIFY(command.contains(QString("quickset")) && command.contains(QString("--dry-run")));

    // Everything the router received that changes it came from the one real run.
    QCOMPARE(Changes(sim->logLines()),
             QStringList({"network policy -d 3", "network policy -v 2 " + QString(kC).replace(',', ' '),
                          "network policy -commit"}));
    QVERIFY(!play.out.contains(kPassword) && !play.err.contains(kPassword));
}

// Each failure fails its task with brisel-cli's message and report: a refused
// login, a file that fails the line check (nothing sent), and a write the
// router confirmed but does not keep (changed, with the policy that did not
// take). The wrong password is nowhere in the output.
void TestAnsibleCollection::failuresReportTheMessageNeverThePassword()
{
    const auto sim = StartRouter({Indexed(1, kA)}, {"--ignore-writes", "2"});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString table = WriteTemp("wanted.csv", Indexed(1, kA) + "\r\n" + Indexed(2, kC) + "\r\n");
    const QString badTable = WriteTemp(
        "bad.csv", Indexed(1, kA) + "\r\n2,8,192.168.1.0,255.255.255.0,0,0,9,1.2.3.0,255.255.255.0\r\n");

    const PlayResult play = Play("failures.yml",
                                 {{"sim_port", sim->port()},
                                  {"router_password", QString(kPassword)},
                                  {"wrong_password", QString(kWrongPassword)},
                                  {"table", table},
                                  {"bad_table", badTable}},
                                 {"-vvv"});
    QVERIFY2(play.exitCode == 0, play.out.right(3000) + play.err);
    const QMap<QString, QJsonObject> tasks = TaskResults();

    const QJsonObject login = tasks["wrong password"];
    QCOMPARE(login["failed"].toBool(), true);
    QCOMPARE(login["changed"].toBool(), false);
    QCOMPARE(login["rc"].toInt(), 4);
    QVERIFY2(login["msg"].toString().contains("refused the login"), qPrintable(login["msg"].toString()));
    QVERIFY(!play.out.contains(kWrongPassword));
    QVERIFY(!play.err.contains(kWrongPassword));

    const QJsonObject file = tasks["bad file"];
    QCOMPARE(file["failed"].toBool(), true);
    QCOMPARE(file["rc"].toInt(), 2);
    QVERIFY(file["msg"].toString().contains("fail the line check"));
    QCOMPARE(file["problems"].toArray().size(), 1);
    QVERIFY(file["problems"][0].toString().contains(":2:"));

    const QJsonObject kept = tasks["write not kept"];
    QCOMPARE(kept["failed"].toBool(), true);
    QCOMPARE(kept["rc"].toInt(), 5);
    QCOMPARE(kept["result"].toString(), QString("differs"));
    QCOMPARE(kept["changed"].toBool(), true);
    QCOMPARE(kept["undone"].toArray().size(), 1);
    QCOMPARE(kept["undone"][0]["index"].toInt(), 2);

    // Only the last task sent anything.
    QCOMPARE(Changes(sim->logLines()),
             QStringList({"network policy -v 2 " + QString(kC).replace(',', ' '), "network policy -commit"}));
}

// ansible-playbook --diff prints the changed policies as the router holds
// them and as they would be.
void TestAnsibleCollection::diffShowsThePolicies()
{
    const auto sim = StartRouter({Indexed(1, kA), Indexed(3, kB)});
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    const QString table = WriteTemp("wanted.csv", Indexed(1, kC) + "\r\n");

    const PlayResult play = Play(
        "diff.yml", {{"sim_port", sim->port()}, {"router_password", QString(kPassword)}, {"table", table}}, {"--diff"});
    QVERIFY2(play.exitCode == 0, play.out + play.err);
    const QList<QByteArray> expected{"-" + Indexed(1, kA), "-" + Indexed(3, kB), "+" + Indexed(1, kC)};
    for (const QByteArray& line : expected)
        QVERIFY2(play.out.contains("\n" + line + "\n"), play.out);
    QVERIFY(!play.out.contains(Indexed(1, kA).prepend('+')));
    QVERIFY(play.out.contains("changed: [localhost]"));
    QCOMPARE(Changes(sim->logLines()), QStringList());
}

QTEST_GUILESS_MAIN(TestAnsibleCollection)
#include "tst_ansiblecollection.moc"
