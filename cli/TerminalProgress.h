#pragma once

#include "jobs/JobProgress.h"

#include <cstdint>
#include <string>

// The progress of a router job as one line on standard error, rewritten in
// place: "Loading ... 42%". Used only when standard error is a terminal, so
// that logs and pipes get no progress noise.
class TerminalProgress : public JobProgress
{
public:
    ~TerminalProgress() override;

    // True when standard error is a terminal.
    static bool Wanted();

    void SetVisible(bool visible) override;
    void SetRange32(int32_t lower, int32_t upper) override;
    void SetRange16(uint16_t lower, uint16_t upper) override;
    void SetPosition(int32_t position) override;
    void SetStatusText(const std::string& text) override;
    // Ends the line, if one was written.
    void Finish();

private:
    void Draw();

    std::string status;
    int32_t lower = 0;
    int32_t upper = 0;
    int32_t position = 0;
    int lastPercent = -1;
    bool drawn = false;
};
