#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <deque>

class QSocketNotifier;

// Holds each packet for a fixed time before handing it on, in arrival order,
// like a link with that latency. A packet is held from its own arrival, so
// packets in flight overlap. Waits on a kernel timer (microsecond
// resolution), never spins.
class SimDelayLine : public QObject
{
    Q_OBJECT
public:
    SimDelayLine(std::chrono::microseconds delay, QObject* parent = nullptr);
    ~SimDelayLine() override;

    // False when no timer could be created; Push then hands packets on at once.
    bool IsTimed() const { return timerFd >= 0; }
    void Push(const QByteArray& packet);

signals:
    void delivered(const QByteArray& packet);

private:
    using Clock = std::chrono::steady_clock;
    struct Held
    {
        Clock::time_point due;
        QByteArray packet;
    };

    void OnTimer();
    void ArmFor(Clock::time_point due);

    const std::chrono::microseconds delay;
    std::deque<Held> held;
    int timerFd = -1;
    QSocketNotifier* notifier = nullptr;
};
