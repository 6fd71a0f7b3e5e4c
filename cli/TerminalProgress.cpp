#include "cli/TerminalProgress.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

TerminalProgress::~TerminalProgress()
{
    Finish();
}

bool TerminalProgress::Wanted()
{
#ifdef Q_OS_UNIX
    return isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

void TerminalProgress::SetVisible(bool) { }

void TerminalProgress::SetRange32(int32_t low, int32_t high)
{
    lower = low;
    upper = high;
}

void TerminalProgress::SetRange16(uint16_t low, uint16_t high)
{
    lower = low;
    upper = high;
}

void TerminalProgress::SetPosition(int32_t value)
{
    position = value;
    // An empty range (a load without Quick Set networks) has no share to show.
    const int64_t span = int64_t(upper) - lower;
    const int percent = span <= 0 ? -1 : int(std::clamp<int64_t>((int64_t(position) - lower) * 100 / span, 0, 100));
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    Draw();
}

void TerminalProgress::SetStatusText(const std::string& text)
{
    status = text;
    lastPercent = -1;
    Draw();
}

void TerminalProgress::Finish()
{
    if (!drawn)
        return;
    std::fputc('\n', stderr);
    drawn = false;
}

void TerminalProgress::Draw()
{
    // "\r" and clear to the end of the line: the new text may be shorter.
    std::fprintf(stderr, "\r\033[K%s", status.c_str());
    if (lastPercent >= 0)
        std::fprintf(stderr, " %d%%", lastPercent);
    std::fflush(stderr);
    drawn = true;
}
