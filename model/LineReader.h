#pragma once

#include <cstdint>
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
    enum class Status { Read, CannotOpen, TooLarge };

    // The size limit of a policy or provider networks file: far above the
    // largest table a router holds (about 70 bytes a policy), far below what
    // would strain memory.
    static constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;

    // Reads the whole file into `content`, but never more than `maxBytes`:
    // a longer file (or a device such as /dev/zero) stops the read after
    // maxBytes + 1 bytes with TooLarge, and `content` is left empty. Limits
    // above 4 GiB count as 4 GiB.
    static Status Read(const std::filesystem::path& file, std::string& content, uint64_t maxBytes = kMaxFileBytes);
    // Read, true only when the file was read whole.
    static bool ReadFile(const std::filesystem::path& file, std::string& content, uint64_t maxBytes = kMaxFileBytes);
    // The lines of `text`, viewing into it; an empty text has no lines.
    static std::vector<std::string_view> SplitLines(std::string_view text);
    // `content` without the UTF-8 byte-order mark that spreadsheets write at
    // the start of a file, if it has one.
    static std::string_view WithoutByteOrderMark(std::string_view content);
    // Removes the lines at the end that hold nothing but blanks (space, tab,
    // carriage return): an editor's last empty line is no record.
    static void DropTrailingBlankLines(std::vector<std::string_view>& lines);
};
