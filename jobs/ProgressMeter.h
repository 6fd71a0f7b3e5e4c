#pragma once

#include <cstdint>
#include <string>

class JobProgress;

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
    void CountCommands(int64_t done, int64_t total);

    int64_t Range() const { return range; }
    int64_t Position() const { return count; }

private:
    // The bar's position for a count, scaled when the range given to the bar
    // did not fit its form.
    int32_t BarPosition(int64_t position) const;
    void MoveBar();

    JobProgress* display = nullptr;
    int64_t range = 0;
    int64_t count = 0;
    RangeForm form = RangeForm::Bits32;
    int64_t barRange = 0;
};
