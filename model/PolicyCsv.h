#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class RouterConfig;
struct PolicyRecord;

// Policy CSV files: eight fields a line, no header, no index.
class PolicyCsv
{
public:
    enum LoadResult { LoadRefused = 0, Loaded = 1, LoadCannotOpen = -1 };

    // `content` without the UTF-8 byte-order mark that spreadsheets write at
    // the start of a file, if it has one.
    static std::string_view WithoutByteOrderMark(std::string_view content);
    // One line with its final "\n"; marks the record changed.
    static std::string FormatPolicyLine(const PolicyRecord& record);
    // Fills the eight fields from a line without its line end, and marks in
    // fieldFaults each one not taken as written; always 1.
    static int ParsePolicyLine(PolicyRecord& record, std::string_view line);
    // Writes every policy with "\r\n" line ends; false when the file could not
    // be created or written. A policy loaded from a line whose fields could
    // not be kept as written is written as that line.
    static bool SavePolicyFile(RouterConfig& config, const std::filesystem::path& file);
    // Inserts the file's policies at index `indexText`, renumbering those that
    // follow. A UTF-8 byte-order mark at the start of the file and blank lines
    // at its end are skipped. LoadCannotOpen (also for a file larger than
    // LineReader::kMaxFileBytes) leaves the table unchanged; LoadRefused too, when
    // an index would pass 2,147,483,647 or `indexText` reads below 1.
    static LoadResult LoadPolicyFile(RouterConfig& config, const std::filesystem::path& file,
                                     std::string_view indexText);
    // The same for the bytes of a file already read, inserted at index `first`.
    static LoadResult LoadPolicyText(RouterConfig& config, std::string_view content, int32_t first);
};
