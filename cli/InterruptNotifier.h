#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal. The handler only writes a byte
// to a pipe; a socket notifier on the pipe's other end emits interrupted()
// from the event loop, so the reaction runs inside the job's waits like any
// other event and never inside the signal handler. One per process; the
// previous handlers come back when it is destroyed.
class InterruptNotifier : public QObject
{
    Q_OBJECT
public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

    // True once a signal came, even before the event loop delivered it.
    static bool Interrupted();
    // A descriptor that turns readable once a signal came, for a blocking
    // wait outside the event loop to watch beside its own; -1 when there is
    // no notifier.
    static int WakeDescriptor();

signals:
    void interrupted();

private:
    void OnPipeReadable();

    QSocketNotifier* notifier = nullptr;
};
