#pragma once

#include <cstdint>
#include <string>

// What a router job is doing while its count runs: the count itself runs
// once from 0 to its total across all of a job's stages.
enum class JobStage {
    None,        // no stage named: the count is of commands
    Reading,     // a load reads the router's configuration
    Checking,    // an apply reads the router's list of used policies
    Rereading,   // an apply reads again the policies whose copy is unknown
    Sending,     // an apply sends its deletions and writes
    Committing,  // an apply commits its changes
    ReadingBack, // an apply reads back what the commit made permanent
};

// What a running router job needs from its progress display: the progress
// window implements it with its progress bar and status line, brisel-cli with
// a line on the terminal. The job runner is given one (JobRunner::Run) and
// drives it through a ProgressMeter.
class JobProgress
{
public:
    virtual ~JobProgress() = default;
    virtual void SetVisible(bool visible) = 0;
    // 32-bit form of the bar's range.
    virtual void SetRange32(int32_t lower, int32_t upper) = 0;
    // 16-bit form: the upper end is cut to 16 bits, as the platform control does.
    virtual void SetRange16(uint16_t lower, uint16_t upper) = 0;
    virtual void SetPosition(int32_t position) = 0;
    // UTF-8 text for the status line.
    virtual void SetStatusText(const std::string& text) = 0;
    // A router job's count: `done` of the `total` commands it will type have
    // been sent, reads and changes alike. The count never goes back; the total
    // may change as the job learns what is left, and a job that ran to its end
    // ends with `done` equal to `total`. The window shows "412 of 8,058" and
    // the time left.
    virtual void SetCommandCount(int64_t done, int64_t total)
    {
        (void)done;
        (void)total;
    }
    // The stage the count is in; called before the count moves in it.
    virtual void SetStage(JobStage stage) { (void)stage; }
};
