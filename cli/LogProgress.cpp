/*
 * Reports job progress as occasional whole log lines. Every setter stores its value and calls
 * MaybeWrite, which writes Line() only after kIntervalMs has passed since the last line, or since
 * construction for the first one. Line prefers the command count, with a time-left estimate from
 * PlanReview, and falls back to the status text with a percentage of the range.
 */
#include "cli/LogProgress.h"

#include "model/PlanReview.h"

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

// Log lines have no visibility to change, so the call is ignored.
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
    // An empty line leaves lastWrittenMs as it is, so the first update that has text can be
    // written at once.
    if (line.empty())
        return;
    lastWrittenMs = now;
    writer(line);
}

std::string LogProgress::Line() const
{
    if (commandsDone >= 0 && commandsTotal > 0) {
        std::string line = "brisel-cli: " + Grouped(commandsDone) + " of " + Grouped(commandsTotal) + " commands";
        if (const auto leftMs = PlanReview::TimeLeftMs(commandsDone, commandsTotal, countStartDone,
                                                       clock() - countStartMs))
            line += ", about " + PlanReview::DurationText(*leftMs) + " left";
        return line;
    }
    if (status.empty())
        return std::string();
    std::string line = "brisel-cli: " + status;
    // The span is computed in 64 bits, so a full int32 range does not overflow.
    const int64_t span = int64_t(upper) - lower;
    if (span > 0) {
        // For example, range 0 to 200 with position 50 gives 50*100/200 = 25%; a position outside
        // the range is clamped to 0 or 100.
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
        // A comma goes before each digit that has a multiple of three digits after it: 4120 gives
        // "4,120", and 1234567 gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}
