#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class ApplyPlan;
class RouterCopy;

// The text a user reviews before an Apply, for a change ticket: the plan's
// commands in the order and form they are typed (deletes, then writes with
// the old and new value of every field that changes, then the commit), the
// counts and the estimated time. No I/O; nothing is sent.
class PlanReview
{
public:
    // The interface text of a language key, UTF-8. The texts hold "%d" and
    // "%s" placeholders, filled in order.
    using TextOf = std::function<std::string(const char* key)>;

    // Round trips cost this much in the estimate: a router on the local
    // network answers in about a millisecond.
    static constexpr double kRoundTripMs = 1.0;
    // Round trips one command costs: typed one character at a time, one per
    // character plus the carriage return, its reply and the next prompt;
    // typed ahead, the line behind the request for a fresh prompt, then the
    // carriage return and the reply.
    static constexpr int64_t kExtraRoundTripsPerCharacterCommand = 3;
    static constexpr int64_t kRoundTripsTypeAheadCommand = 2;

    struct Estimate
    {
        int64_t commands = 0; // every command of the apply, checks and read-back included
        int64_t perCharacterMs = 0;
        int64_t typeAheadMs = 0;
    };

    // What the apply of `plan` costs: the check of the used list and the
    // re-read of every unknown copy of `copy`, the plan's commands, and, when
    // anything is sent and `readBack` is on, the read-back (one read per
    // written index and the used list). `fixedPauseMs` is added to both: the
    // pauses of the login and after the apply, which do not depend on the plan.
    static Estimate EstimateTime(const ApplyPlan& plan, const RouterCopy& copy, int64_t fixedPauseMs,
                                 bool readBack = true);

    // The whole review, lines ended by '\n'.
    static std::string Text(const ApplyPlan& plan, const RouterCopy& copy, const TextOf& textOf, int64_t fixedPauseMs,
                            bool readBack = true);

    // "m:ss" below an hour, "h:mm:ss" from there, rounded up to whole seconds.
    static std::string DurationText(int64_t milliseconds);
    // How long the commands not yet done take at the pace of those done since
    // `doneAtStart`, `elapsedMs` ago: none before one was timed, or when none
    // is left.
    static std::optional<int64_t> TimeLeftMs(int64_t done, int64_t total, int64_t doneAtStart, int64_t elapsedMs);
    // `pattern` with each "%d" or "%s" replaced by the next of `values`;
    // placeholders beyond them are left as they are.
    static std::string Fill(const std::string& pattern, std::initializer_list<std::string> values);
};
