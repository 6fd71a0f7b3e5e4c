#pragma once

#include "jobs/JobProgress.h"

#include <cstdint>
#include <functional>
#include <string>

// The progress of a router job for logs (cron, scripts, CI): when standard
// error is not a terminal, one whole line every 10 seconds instead of a line
// rewritten in place, e.g. "brisel-cli: 4,120 of 8,001 commands, about 0:31
// left". A job that ends within the first 10 seconds prints nothing. The
// clock and the output are given, so that tests need no waiting.
class LogProgress : public JobProgress
{
public:
    static constexpr int64_t kIntervalMs = 10000;
    using Clock = std::function<int64_t()>;                 // milliseconds, steady
    using Writer = std::function<void(const std::string&)>; // one line, without its end

    // The default clock is a steady clock; the default writer standard error.
    explicit LogProgress(Clock clock = {}, Writer writer = {});

    void SetVisible(bool visible) override;
    void SetRange32(int32_t lower, int32_t upper) override;
    void SetRange16(uint16_t lower, uint16_t upper) override;
    void SetPosition(int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetCommandCount(int64_t done, int64_t total) override;

    // "4,120": digits in groups of three (a negative count shows as 0).
    static std::string Grouped(int64_t number);

private:
    // Writes the line when the interval has passed since the last one.
    void MaybeWrite();
    std::string Line() const;

    Clock clock;
    Writer writer;
    int64_t startMs = 0;
    int64_t lastWrittenMs = 0;
    std::string status;
    int32_t lower = 0;
    int32_t upper = 0;
    int32_t position = 0;
    int64_t commandsDone = -1; // -1: no command count yet
    int64_t commandsTotal = 0;
    int64_t countStartMs = 0; // when the command count began
    int64_t countStartDone = 0;
};
