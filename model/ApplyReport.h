#pragma once

#include "model/PolicyRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every change an apply left undone, one row per index: exactly what the next
// apply sends (its deletions and writes), with what was sent, what the router
// shows, and why the change did not take. Both front ends print it.
struct ApplyReport
{
    enum class Why {
        ErrorReply,  // the router answered the command with an error
        Cut,         // sent, without a confirmed answer and commit
        NotVerified, // confirmed, but reading it back failed
        Differs,     // confirmed, but the router shows another policy or none
        StillUsed,   // a confirmed deletion whose index the router still lists
        NotSendable, // fields the router cannot take; never sent
        NotSent,     // the apply stopped before sending it
    };

    struct Row
    {
        int32_t index = 0;
        // The policy written; none for a deletion.
        std::optional<PolicyRecord> sent;
        // The router's policy as last read; none when it holds nothing there
        // (routerKnown) or when that is not known.
        std::optional<PolicyRecord> routerShows;
        bool routerKnown = false;
        Why why = Why::Cut;
        // The router kept its own value through more than one apply: the user
        // may take it into the table instead of sending the change again.
        bool canAccept = false;
    };

    std::vector<Row> rows;
    // Whether the changes confirmed by the commit were read back.
    bool readBack = false;
    // Indices whose presence on the router changed without the apply asking
    // for it, as the read-back's used list shows: someone else added or
    // deleted them. Brisel's copy is left as it was, so the next apply finds
    // the table changed and asks for it to be read again.
    std::vector<int32_t> appeared;
    std::vector<int32_t> vanished;

    bool Empty() const { return rows.empty(); }
    // "error reply", "cut", "not verified", "differs", "still used", "cannot be sent", "not sent".
    static const char* WhyText(Why why);
    // The policy as one line of the index-first policy file, or "delete" for
    // a deletion, or "nothing"/"unknown" for what the router shows.
    static std::string SentText(const Row& row);
    static std::string RouterText(const Row& row);
};
