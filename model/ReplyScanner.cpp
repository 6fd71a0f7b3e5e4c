/*
 * Scans a reply cut at its first NUL, label by label: FindLabel marks where a value begins,
 * TakeValue cuts it at the next CRLF and moves the search on, and RestOfLine reads the same value
 * without moving.
 */
#include "model/ReplyScanner.h"

ReplyScanner::ReplyScanner(std::string_view reply)
    : text(reply.substr(0, reply.find('\0')))
{
}

bool ReplyScanner::FindLabel(std::string_view label)
{
    const size_t at = text.find(label, searchFrom);
    if (at == std::string_view::npos)
        return false;
    valueStart = at + label.size();
    return true;
}

std::optional<std::string_view> ReplyScanner::TakeValue()
{
    const size_t end = text.find("\r\n", valueStart);
    // With no CRLF the search stays at this label's end, so a later label can still be found in
    // the rest of the reply.
    if (end == std::string_view::npos) {
        searchFrom = valueStart;
        return std::nullopt;
    }
    // The next search starts one character after the line end's CR.
    searchFrom = end + 1;
    return text.substr(valueStart, end - valueStart);
}

std::string_view ReplyScanner::RestOfLine() const
{
    const size_t end = text.find("\r\n", valueStart);
    return text.substr(valueStart, end == std::string_view::npos ? std::string_view::npos : end - valueStart);
}
