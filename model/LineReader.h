#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Text files as the model reads them: the whole file at once, then cut into
// lines. A line feed ends a line, a carriage return right before it is
// dropped, and a last line without a line end still counts.
class LineReader
{
public:
    // Reads the whole file into `content`; false when it cannot be opened or read.
    static bool ReadFile(const std::filesystem::path& file, std::string& content);
    // The lines of `text`, viewing into it; an empty text has no lines.
    static std::vector<std::string_view> SplitLines(std::string_view text);
    // Removes the lines at the end that hold nothing but blanks (space, tab,
    // carriage return): an editor's last empty line is no record.
    static void DropTrailingBlankLines(std::vector<std::string_view>& lines);
};
