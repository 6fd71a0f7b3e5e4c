/*
 * Words the RouterCopy's read state for the front ends. Incomplete gives one reason the table is
 * not whole, or empty, and Unreadable gives one line per policy shown in a form that cannot be
 * read.
 */
#include "model/TableReadCheck.h"

#include "model/RouterCopy.h"

namespace {

// Enough indices to find them; a router that hides thousands is named by count.
constexpr size_t kNamedIndices = 10;

} // namespace

std::string TableReadCheck::Incomplete(const RouterCopy& copy)
{
    // An unknown used list is reported ahead of any unknown indices.
    if (!copy.ListKnown())
        return UsedListUnreadable();
    const std::vector<int32_t> unknown = copy.UnknownIndices();
    // Unknown indices arrive ascending from the copy's map.
    return unknown.empty() ? std::string() : NotShown(unknown);
}

std::string TableReadCheck::UsedListUnreadable()
{
    return "the router's list of used indices cannot be read";
}

std::string TableReadCheck::NotShown(const std::vector<int32_t>& indices)
{
    std::string text = "the router lists policies it does not show (" + std::to_string(indices.size()) + "): ";
    // Example: 12 unknown indices give "(12): " followed by the first ten, then ", ...".
    for (size_t i = 0; i < indices.size() && i < kNamedIndices; ++i)
        text += (i ? ", " : "") + std::to_string(indices[i]);
    return indices.size() > kNamedIndices ? text + ", ..." : text;
}

std::vector<std::string> TableReadCheck::Unreadable(const RouterCopy& copy)
{
    std::vector<std::string> lines;
    // Each index comes from UnreadableIndices, so UnreadablePart returns non-null for it.
    for (const int32_t index : copy.UnreadableIndices())
        lines.push_back("policy " + std::to_string(index) + ": " + *copy.UnreadablePart(index));
    return lines;
}
