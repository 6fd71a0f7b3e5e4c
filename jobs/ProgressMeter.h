#pragma once

#include "jobs/JobProgress.h"

#include <cstdint>
#include <string>

// A job's progress count and the display it moves. Counts are 64-bit: 4 x
// defaults x policies does not fit 32 bits for large tables; the bar gets
// them scaled onto the range its form can hold. Without a display only the
// count moves.
class ProgressMeter
{
public:
    enum class RangeForm { Bits32, Bits16 };

    explicit ProgressMeter(JobProgress* display = nullptr)
        : display(display)
    {
    }

    // Sets the range 0..upper and gives the bar its range in the given form;
    // an upper end beyond that form's limit is scaled, never cut.
    void SetRange(int64_t upper, RangeForm form);
    void Advance(int64_t steps = 1);
    void MoveTo(int64_t position);
    // Sets the count without moving the bar.
    void Reset(int64_t position = 0) { count = position; }
    void SetStatus(const std::string& text);
    void Show();

    // The job's one count across all its stages. StartCount begins it at 0
    // with the total expected; PlanRest says how many commands are left from
    // here (the total follows, and never drops below what was done); Count
    // moves it on; EndCount makes the total what was done, for a job that ran
    // to its end. The count never goes back.
    void StartCount(int64_t total);
    void PlanRest(int64_t left);
    void Count(int64_t steps = 1);
    void EndCount();
    // Names the stage the count is in now; a stage named again is not sent again.
    void EnterStage(JobStage stage);

    int64_t Range() const { return range; }
    int64_t Position() const { return count; }
    int64_t CountDone() const { return commandsDone; }
    int64_t CountTotal() const { return commandsTotal; }

private:
    // The bar's position for a count, scaled when the range given to the bar
    // did not fit its form.
    int32_t BarPosition(int64_t position) const;
    void MoveBar();
    void ShowCount();

    JobProgress* display = nullptr;
    int64_t range = 0;
    int64_t count = 0;
    RangeForm form = RangeForm::Bits32;
    int64_t barRange = 0;
    int64_t commandsDone = 0;
    int64_t commandsTotal = 0;
    int64_t shownDone = -1;
    int64_t shownTotal = -1;
    JobStage stage = JobStage::None;
};
