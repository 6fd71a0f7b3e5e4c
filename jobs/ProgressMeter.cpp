/*
 * Keeps a job's bar count and its command tally and passes them to the display when one was given.
 * SetRange fixes the range and gives the display a 32-bit or 16-bit range. Advance and MoveTo
 * change the count, and MoveBar then sends BarPosition's scaled value. StartCount, PlanRest, Count
 * and EndCount keep done and total. ShowCount sends the tally only when it changed. With a null
 * display every method still updates its fields and sends nothing.
 */
#include "jobs/ProgressMeter.h"

#include "jobs/JobProgress.h"

#include <algorithm>
#include <limits>

void ProgressMeter::SetRange(int64_t upper, RangeForm newForm)
{
    range = upper;
    form = newForm;
    // A negative upper end gives the bar the range 0..0, so BarPosition never divides by a
    // negative range.
    barRange = std::max<int64_t>(upper, 0);
    if (!display)
        return;
    if (form == RangeForm::Bits32) {
        const int64_t limit = std::numeric_limits<int32_t>::max();
        // The display gets at most the form's limit: an upper end of 5,000,000,000 in Bits32
        // becomes 2147483647, and BarPosition scales counts onto it.
        display->SetRange32(0, static_cast<int32_t>(std::min(barRange, limit)));
    } else {
        const int64_t limit = std::numeric_limits<uint16_t>::max();
        display->SetRange16(0, static_cast<uint16_t>(std::min(barRange, limit)));
    }
}

void ProgressMeter::Advance(int64_t steps)
{
    constexpr int64_t maxPos = std::numeric_limits<int64_t>::max();
    constexpr int64_t minPos = std::numeric_limits<int64_t>::min();
    // Each check is made before adding, so the count saturates at the int64 limits instead of
    // overflowing.
    if (steps > 0 && count > maxPos - steps)
        count = maxPos;
    else if (steps < 0 && count < minPos - steps)
        count = minPos;
    else
        count += steps;
    MoveBar();
}

void ProgressMeter::MoveTo(int64_t position)
{
    count = position;
    MoveBar();
}

void ProgressMeter::SetStatus(const std::string& text)
{
    if (display)
        display->SetStatusText(text);
}

void ProgressMeter::Show()
{
    if (display)
        display->SetVisible(true);
}

int32_t ProgressMeter::BarPosition(int64_t position) const
{
    const int64_t limit = form == RangeForm::Bits32 ? std::numeric_limits<int32_t>::max()
                                                    : std::numeric_limits<uint16_t>::max();
    // A range within the limit reaches the bar unscaled, so position and count are the same
    // number.
    if (barRange <= limit) {
        // The range fits: the bar gets the count itself (clamped to what
        // its position can hold; the bar clamps to its range anyway).
        return static_cast<int32_t>(
            std::clamp<int64_t>(position, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    // Counts at or below 0 and at or above the range are pinned to the ends before scaling, so the
    // division below only sees 0 < position < barRange.
    if (position <= 0)
        return 0;
    if (position >= barRange)
        return static_cast<int32_t>(limit);
    // Floating point keeps the product from overflowing; rounding is
    // monotonic, so the bar never moves back while the count grows.
    const long double scaled = static_cast<long double>(position) * limit / barRange;
    // With barRange 5,000,000,000 and limit 2147483647, a count of 2,500,000,000 gives about
    // 1073741823, half the bar.
    return static_cast<int32_t>(std::min<long double>(scaled, limit));
}

void ProgressMeter::MoveBar()
{
    if (display)
        display->SetPosition(BarPosition(count));
}

void ProgressMeter::StartCount(int64_t total)
{
    commandsDone = 0;
    commandsTotal = std::max<int64_t>(total, 0);
    ShowCount();
}

void ProgressMeter::PlanRest(int64_t left)
{
    const int64_t rest = std::max<int64_t>(left, 0);
    // Saturates: with commandsDone near the int64 maximum a large rest leaves the total at the
    // maximum instead of wrapping.
    commandsTotal = rest > std::numeric_limits<int64_t>::max() - commandsDone ? std::numeric_limits<int64_t>::max()
                                                                              : commandsDone + rest;
    ShowCount();
}

void ProgressMeter::Count(int64_t steps)
{
    if (steps <= 0)
        return;
    commandsDone = steps > std::numeric_limits<int64_t>::max() - commandsDone ? std::numeric_limits<int64_t>::max()
                                                                              : commandsDone + steps;
    // A count beyond the plan pulls the total up: done 5 of 4 shows as 5 of 5, never as more done
    // than planned.
    commandsTotal = std::max(commandsTotal, commandsDone);
    ShowCount();
}

void ProgressMeter::EndCount()
{
    // Can lower the total: a plan of 10 that ended after 7 shows 7 of 7.
    commandsTotal = commandsDone;
    ShowCount();
}

void ProgressMeter::EnterStage(JobStage next)
{
    // Only a change of stage reaches the display.
    if (next == stage)
        return;
    stage = next;
    if (display)
        display->SetStage(stage);
}

// A count the display already shows is not sent again.
void ProgressMeter::ShowCount()
{
    // shownDone and shownTotal start at -1, and a count is never negative, so the first ShowCount
    // always reaches the display.
    if (!display || (commandsDone == shownDone && commandsTotal == shownTotal))
        return;
    shownDone = commandsDone;
    shownTotal = commandsTotal;
    display->SetCommandCount(commandsDone, commandsTotal);
}
