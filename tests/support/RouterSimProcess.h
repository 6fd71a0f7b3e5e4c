#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the router simulator (the program named by BRISEL_ROUTERSIM) for one
// test: on a free loopback port, with a fresh command log in a temporary
// directory. The process is stopped when the object is destroyed.
//
//   RouterSimProcess sim({"--empty", "--echo-delay-ms", "5"});
//   QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
//   sim.exportPort();   // BRISEL_TELNET_PORT for code that connects by itself
//   ... connect to 127.0.0.1:sim.port() ...
//   QCOMPARE(sim.logLines(), QStringList{"network policy -commit"});
class RouterSimProcess
{
public:
    // Starts the simulator with `extraArguments` and waits up to
    // `startTimeoutMs` for its "LISTENING <port>" line.
    explicit RouterSimProcess(const QStringList& extraArguments = {}, int startTimeoutMs = 10000);
    ~RouterSimProcess();
    RouterSimProcess(const RouterSimProcess&) = delete;
    RouterSimProcess& operator=(const RouterSimProcess&) = delete;

    // True once the simulator listens and until it exits.
    bool isRunning() const;
    // Why the start failed (empty when it did not).
    QString errorString() const { return error; }
    // The loopback port it listens on (0 when it did not start).
    quint16 port() const { return listenPort; }
    // Sets BRISEL_TELNET_PORT to port() for this process.
    void exportPort() const;
    // The command lines received so far, in order, without line ends.
    QStringList logLines() const;
    QString logPath() const;
    // The committed table ("index,protocol,srcAddr,...") after the last commit.
    QByteArray committedTable() const;
    // A path inside the per-test temporary directory, e.g. for a policy file.
    QString filePath(const QString& name) const;
    // Stops the simulator (SIGTERM, then kill); also done by the destructor.
    void stop();

private:
    bool WaitForListening(int timeoutMs);

    QTemporaryDir dir;
    QProcess process;
    quint16 listenPort = 0;
    QString error;
};
