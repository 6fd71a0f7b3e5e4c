#include "tools/routersim/SimDelayLine.h"

#include <QSocketNotifier>

#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

SimDelayLine::SimDelayLine(std::chrono::microseconds delay, QObject* parent)
    : QObject(parent),
      delay(delay)
{
    // CLOCK_MONOTONIC is the clock std::chrono::steady_clock reads on Linux.
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd < 0)
        return;
    notifier = new QSocketNotifier(timerFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SimDelayLine::OnTimer);
}

SimDelayLine::~SimDelayLine()
{
    delete notifier;
    if (timerFd >= 0)
        ::close(timerFd);
}

void SimDelayLine::Push(const QByteArray& packet)
{
    if (!IsTimed()) {
        emit delivered(packet);
        return;
    }
    held.push_back({Clock::now() + delay, packet});
    if (held.size() == 1)
        ArmFor(held.front().due);
}

void SimDelayLine::OnTimer()
{
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t got = ::read(timerFd, &expirations, sizeof expirations);
    // A receiver may push again or end the connection while a packet is
    // handed on, so the head is taken before each emit.
    while (!held.empty() && held.front().due <= Clock::now()) {
        const QByteArray packet = std::move(held.front().packet);
        held.pop_front();
        emit delivered(packet);
    }
    if (!held.empty())
        ArmFor(held.front().due);
}

void SimDelayLine::ArmFor(Clock::time_point due)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
    itimerspec deadline = {};
    deadline.it_value.tv_sec = static_cast<time_t>(sinceEpoch / 1000000000);
    deadline.it_value.tv_nsec = static_cast<long>(sinceEpoch % 1000000000);
    if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0)
        deadline.it_value.tv_nsec = 1; // all zeros would disarm the timer
    ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &deadline, nullptr);
}
