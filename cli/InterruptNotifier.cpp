/*
 * Turns SIGINT and SIGTERM into the interrupted() signal on Unix through a pipe. The handler sets
 * a flag and writes one byte; the QSocketNotifier on the read end then calls OnPipeReadable from
 * the event loop, which drains the pipe and emits. The flag and the pipe are file-level state
 * shared by the whole process.
 */
#include "cli/InterruptNotifier.h"

#include <QSocketNotifier>

#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t signalled = 0;

#ifdef Q_OS_UNIX
int pipeEnds[2] = {-1, -1};
struct sigaction previousInt
{
};
struct sigaction previousTerm
{
};

void OnSignal(int)
{
    signalled = 1;
    const char byte = 1;
    (void)!write(pipeEnds[1], &byte, 1);
}

// No SA_RESTART: a blocking read of the password returns at once.
void Install(int number, struct sigaction& previous)
{
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(number, &action, &previous);
}
#endif

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    // If the pipe cannot be made, no handlers are installed and notifier stays null, so the
    // destructor does nothing.
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InterruptNotifier::OnPipeReadable);
    Install(SIGINT, previousInt);
    Install(SIGTERM, previousTerm);
#endif
}

InterruptNotifier::~InterruptNotifier()
{
#ifdef Q_OS_UNIX
    if (!notifier)
        return;
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    delete notifier;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
#endif
}

bool InterruptNotifier::Interrupted()
{
    return signalled != 0;
}

int InterruptNotifier::WakeDescriptor()
{
#ifdef Q_OS_UNIX
    return pipeEnds[0];
#else
    return -1;
#endif
}

void InterruptNotifier::OnPipeReadable()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    // Every pending byte is read so that the notifier does not fire again for bytes already seen;
    // several signals may lead to a single emit.
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0) { }
#endif
    emit interrupted();
}
