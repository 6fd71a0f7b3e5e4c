#include "model/LineReader.h"

#include <algorithm>
#include <fstream>
#include <limits>

LineReader::Status LineReader::Read(const std::filesystem::path& file, std::string& content, uint64_t maxBytes)
{
    content.clear();
    // One byte past the limit tells a file above it; keep that sum in range.
    maxBytes = std::min<uint64_t>(maxBytes, std::numeric_limits<uint32_t>::max());
    // A directory opens like a file on some systems and then reads as empty.
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return Status::CannotOpen;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Status::CannotOpen;
    // Read in blocks, never past maxBytes + 1: the size a file claims says
    // nothing for pipes and devices, which may never end.
    constexpr size_t kBlock = size_t{1} << 16;
    std::vector<char> block(kBlock);
    if (const auto size = std::filesystem::file_size(file, error); !error)
        content.reserve(static_cast<size_t>(std::min<uint64_t>(size, maxBytes + 1)));
    while (in) {
        const uint64_t room = maxBytes + 1 - std::min<uint64_t>(content.size(), maxBytes + 1);
        if (room == 0)
            break;
        in.read(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(kBlock, room)));
        content.append(block.data(), static_cast<size_t>(in.gcount()));
    }
    if (content.size() > maxBytes) {
        content.clear();
        content.shrink_to_fit();
        return Status::TooLarge;
    }
    if (in.bad()) {
        content.clear();
        return Status::CannotOpen;
    }
    return Status::Read;
}

bool LineReader::ReadFile(const std::filesystem::path& file, std::string& content, uint64_t maxBytes)
{
    return Read(file, content, maxBytes) == Status::Read;
}

std::vector<std::string_view> LineReader::SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        else if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
    return lines;
}

void LineReader::DropTrailingBlankLines(std::vector<std::string_view>& lines)
{
    while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string_view::npos)
        lines.pop_back();
}

std::string_view LineReader::WithoutByteOrderMark(std::string_view content)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return content.substr(0, mark.size()) == mark ? content.substr(mark.size()) : content;
}
