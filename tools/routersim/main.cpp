// routersim: a stand-in for the router's telnet CLI, for tests and demos.
#include "tools/routersim/SimOptions.h"
#include "tools/routersim/SimPolicyTable.h"
#include "tools/routersim/SimServer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 1 is written by the signal handler and index 0 is watched by the notifier; if socketpair
// fails, both stay -1 and the signals keep their default action.
int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    // Only write() is called here because it is async-signal-safe; the byte's value is never read,
    // and only its arrival matters.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop through a socket pair, since a signal
// handler may not call into Qt.
void QuitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Copies the behaviour switches onto the table, then loads policies: a CSV file wins, otherwise
// the sample unless options.empty is set. MakeUnreadable runs last, so it applies to whichever
// policies were loaded.
bool FillTable(const SimOptions& options, SimPolicyTable& table, QString& error)
{
    table.usedReply = options.usedReply;
    table.ignoredWrites = options.ignoredWrites;
    table.normalise = options.normalise;
    table.refuseCommit = options.refuseCommit;
    table.commitFailureText = options.commitFailureText;
    table.badUsedList = options.badUsedList;
    table.unshowableIndices = options.unshowableIndices;
    if (!options.policiesFile.isEmpty()) {
        if (!table.LoadCsv(options.policiesFile, options.indices, error))
            return false;
    } else if (!options.empty) {
        table.LoadSample();
    }
    table.MakeUnreadable(options.unreadablePolicies);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // Drops the program name so Parse sees only the options.
    arguments.removeFirst();
    if (arguments.contains("--help")) {
        std::fputs(qPrintable(SimOptions::Usage()), stdout);
        return 0;
    }
    QString error;
    const std::optional<SimOptions> options = SimOptions::Parse(arguments, error);
    SimPolicyTable table;
    // Parse and CSV loading both report through error, and either failure prints the message with
    // the usage and exits with 2. A server start failure exits with 1 instead.
    if (!options || !FillTable(*options, table, error)) {
        std::fprintf(stderr, "routersim: %s\n%s", qPrintable(error), qPrintable(SimOptions::Usage()));
        return 2;
    }
    SimServer server(*options, table);
    if (!server.Start(error)) {
        std::fprintf(stderr, "routersim: %s\n", qPrintable(error));
        return 1;
    }
    // The server's done signal ends the event loop, just as SIGTERM and SIGINT do.
    QObject::connect(&server, &SimServer::done, &app, &QCoreApplication::quit);
    QuitOnSignals(app);
    // The port is printed only once the server is listening, and flushed because stdout to a pipe
    // is buffered.
    std::printf("LISTENING %u\n", unsigned(server.Port()));
    std::fflush(stdout);
    return app.exec();
}
