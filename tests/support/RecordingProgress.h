#pragma once

#include "jobs/JobProgress.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// Records what a job does to its progress display, so tests can check the
// bar's whole course rather than only where it ended.
class RecordingProgress : public JobProgress
{
public:
    void SetVisible(bool visible) override { this->visible = visible; }
    void SetRange32(int32_t lower, int32_t upper) override { ranges.push_back({lower, upper}); }
    void SetRange16(uint16_t lower, uint16_t upper) override { ranges.push_back({lower, upper}); }
    void SetPosition(int32_t position) override { positions.push_back(position); }
    void SetStatusText(const std::string& text) override { statuses << QString::fromStdString(text); }
    void SetCommandCount(int64_t done, int64_t total) override
    {
        commandCounts << QStringLiteral("%1/%2").arg(done).arg(total);
    }
    void SetStage(JobStage stage) override { stages.push_back(stage); }

    struct Range
    {
        int32_t lower;
        int32_t upper;
    };
    bool visible = false;
    std::vector<Range> ranges;
    std::vector<int32_t> positions;
    QStringList statuses;
    QStringList commandCounts; // "done/total" per call
    std::vector<JobStage> stages;
};
