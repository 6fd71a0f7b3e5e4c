#include "cli/LogProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

LogProgress::LogProgress(Clock givenClock, Writer givenWriter)
    : clock(std::move(givenClock)),
      writer(std::move(givenWriter))
{
    if (!clock) {
        clock = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
    }
    if (!writer) {
        writer = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        };
    }
    startMs = clock();
    lastWrittenMs = startMs;
}

void LogProgress::SetVisible(bool) { }

void LogProgress::SetRange32(int32_t low, int32_t high)
{
    lower = low;
    upper = high;
}

void LogProgress::SetRange16(uint16_t low, uint16_t high)
{
    lower = low;
    upper = high;
}

void LogProgress::SetPosition(int32_t value)
{
    position = value;
    MaybeWrite();
}

void LogProgress::SetStatusText(const std::string& text)
{
    status = text;
    MaybeWrite();
}

void LogProgress::SetCommandCount(int64_t done, int64_t total)
{
    // The time left is judged from the pace since the count began, so the
    // login and the reads before it do not slow the estimate.
    if (commandsDone < 0 || done < commandsDone || total != commandsTotal) {
        countStartMs = clock();
        countStartDone = done;
    }
    commandsDone = done;
    commandsTotal = total;
    MaybeWrite();
}

void LogProgress::MaybeWrite()
{
    const int64_t now = clock();
    if (now - lastWrittenMs < kIntervalMs)
        return;
    const std::string line = Line();
    if (line.empty())
        return;
    lastWrittenMs = now;
    writer(line);
}

std::string LogProgress::Line() const
{
    if (commandsDone >= 0 && commandsTotal > 0) {
        std::string line = "brisel-cli: " + Grouped(commandsDone) + " of " + Grouped(commandsTotal) + " commands";
        const int64_t sent = commandsDone - countStartDone;
        const int64_t elapsedMs = clock() - countStartMs;
        if (sent > 0 && elapsedMs > 0 && commandsDone <= commandsTotal) {
            // In floating point: the product of a count and a time may not fit 64 bits.
            const double leftSeconds = double(commandsTotal - commandsDone) * double(elapsedMs) / double(sent) / 1000.0;
            line += ", about " + Duration(int64_t(std::min(std::ceil(leftSeconds), 1e15))) + " left";
        }
        return line;
    }
    if (status.empty())
        return std::string();
    std::string line = "brisel-cli: " + status;
    const int64_t span = int64_t(upper) - lower;
    if (span > 0) {
        const int64_t percent = std::clamp<int64_t>((int64_t(position) - lower) * 100 / span, 0, 100);
        line += ' ' + std::to_string(percent) + '%';
    }
    return line;
}

std::string LogProgress::Grouped(int64_t number)
{
    // Counts are never negative; a negative one shows as 0.
    const std::string digits = std::to_string(std::max<int64_t>(number, 0));
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string LogProgress::Duration(int64_t seconds)
{
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 % 60;
    char text[48];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)hours, (long long)minutes,
                      (long long)(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", (long long)minutes, (long long)(seconds % 60));
    return text;
}
