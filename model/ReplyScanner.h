#pragma once

#include <optional>
#include <string_view>

// Walks through a router reply the way the reply parsers read it: each label
// is searched after the previous value found, and a value runs from the end
// of its label to the next "\r\n". The reply is zero-terminated text, so a
// NUL byte ends it.
class ReplyScanner
{
public:
    explicit ReplyScanner(std::string_view reply);

    // Searches `label` from one character after the current position (from
    // the start before any value was read). Returns false when it is absent;
    // the position then stays.
    bool FindLabel(std::string_view label);
    // The value after the label just found, up to the next "\r\n"; the
    // position moves to that line end. Without a line end there is no value,
    // and the next label is searched from the end of this label.
    std::optional<std::string_view> TakeValue();
    // Everything after the label just found up to "\r\n", or to the end of
    // the reply when there is none.
    std::string_view RestOfLine() const;

private:
    std::string_view text;
    size_t searchFrom = 0;
    size_t valueStart = 0;
};
