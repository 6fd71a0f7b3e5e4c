#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class RouterConfig;

// The policies the main window's filter field keeps, as table positions in
// table order. The matches are found again only when the filter text or the
// table's version changed, so paging through them costs nothing extra.
class FilterMatches
{
public:
    // Finds the matches of `text` when it or the table changed since the
    // last call; returns whether it searched.
    bool Refresh(const RouterConfig& config, const QString& text);

    // Whether a filter is in force (its text holds more than blanks).
    bool Active() const { return active; }
    const std::vector<size_t>& Positions() const { return positions; }
    // How many times the matches were searched.
    uint64_t Searches() const { return searches; }

private:
    bool searched = false;
    bool active = false;
    QString lastText;
    uint64_t tableVersion = 0;
    uint64_t searches = 0;
    std::vector<size_t> positions;
};
