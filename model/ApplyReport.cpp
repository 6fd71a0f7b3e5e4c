/*
 * Turns an ApplyReport's rows and reasons into the short texts both front ends print: the reason's
 * label, the sent policy or "delete", and what the router shows.
 */
#include "model/ApplyReport.h"

#include "model/IndexedPolicyFile.h"

const char* ApplyReport::WhyText(Why why)
{
    switch (why) {
    case Why::ErrorReply: return "error reply";
    case Why::Cut: return "cut";
    case Why::NotVerified: return "not verified";
    case Why::Differs: return "differs";
    case Why::StillUsed: return "still used";
    case Why::NotSendable: return "cannot be sent";
    case Why::NotSent: return "not sent";
    }
    return "";
}

std::string ApplyReport::SentText(const Row& row)
{
    return row.sent ? IndexedPolicyFile::FormatLine(*row.sent) : std::string("delete");
}

std::string ApplyReport::RouterText(const Row& row)
{
    if (row.routerShows)
        return IndexedPolicyFile::FormatLine(*row.routerShows);
    // With no policy read, routerKnown tells an index the router holds nothing at ("nothing") from
    // one not read ("unknown").
    return row.routerKnown ? "nothing" : "unknown";
}
