/*
 * Builds the text a user reads before an Apply, and its time estimate, from an ApplyPlan and the
 * RouterCopy of what the router holds. Text walks the plan's steps once per section: deletes, then
 * writes with their field changes from AppendFieldChanges, then commits, and ends with
 * EstimateTime's figures. EstimateTime feeds every command the apply types into RoundTrips, which
 * prices each command for both typing modes; Milliseconds turns each total into a time. Language
 * texts come through the TextOf callback, and Fill puts values into their placeholders in order.
 */
#include "model/PlanReview.h"

#include "model/ApplyPlan.h"
#include "model/RouterCommands.h"
#include "model/RouterCopy.h"
#include "model/TextConvert.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Two totals over the same commands, one per typing mode; both become times through Milliseconds,
// with the same fixed pauses added.
struct RoundTrips
{
    int64_t commands = 0;
    int64_t perCharacter = 0;
    int64_t typeAhead = 0;

    void Add(const std::string& command)
    {
        ++commands;
        // A 20-character command costs 23 round trips typed one character at a time, but only
        // kRoundTripsTypeAheadCommand (2) typed ahead, whatever its length.
        perCharacter += static_cast<int64_t>(command.size()) + PlanReview::kExtraRoundTripsPerCharacterCommand;
        typeAhead += PlanReview::kRoundTripsTypeAheadCommand;
    }
};

int64_t Milliseconds(int64_t roundTrips, int64_t fixedPauseMs)
{
    // Rounded up to whole milliseconds before the pauses are added: 3 trips at 1.0 ms give 3 ms
    // plus fixedPauseMs.
    return static_cast<int64_t>(std::ceil(static_cast<double>(roundTrips) * PlanReview::kRoundTripMs)) + fixedPauseMs;
}

// One field of a policy as the review shows it, with the language key of its
// name.
struct Field
{
    const char* key;
    std::string (*text)(const PolicyRecord&);
};

// In the order the write command gives them.
const std::array<Field, 8>& Fields()
{
    // Built on the first call and shared by every later review.
    static const std::array<Field, 8> fields = {{
        {"Policy_Proto", [](const PolicyRecord& r) { return std::string(PolicyRecord::ProtocolName(r.protocol)); }},
        {"Src_IP", [](const PolicyRecord& r) { return TextConvert::AddrToDotted(r.srcAddr); }},
        {"Src_Mask", [](const PolicyRecord& r) { return TextConvert::AddrToDotted(r.srcMask); }},
        {"Port_Start", [](const PolicyRecord& r) { return std::to_string(r.portStart); }},
        {"Port_End", [](const PolicyRecord& r) { return std::to_string(r.portEnd); }},
        {"WAN_Port", [](const PolicyRecord& r) { return std::to_string(r.wan); }},
        {"Dst_IP", [](const PolicyRecord& r) { return TextConvert::AddrToDotted(r.dstAddr); }},
        {"Dst_Mask", [](const PolicyRecord& r) { return TextConvert::AddrToDotted(r.dstMask); }},
    }};
    return fields;
}

// The field lines under one write: every field whose text changes, with the
// router's value; for a policy the router lacks, or whose copy is unknown,
// every field, with the word for that in place of the old value.
void AppendFieldChanges(std::string& text, const ApplyPlan::Step& step, const RouterCopy& copy,
                        const PlanReview::TextOf& textOf)
{
    const PolicyRecord* held = copy.HeldPolicy(step.index);
    std::string oldWord;
    // No held policy means the router either surely lacks the index ("new") or its copy is not
    // known ("unknown"); either word stands in for every old value.
    if (!held)
        oldWord = textOf(copy.StateOf(step.index) == RouterCopy::State::NotHeld ? "Review_ValueNew"
                                                                                : "Review_ValueUnknown");
    for (const Field& field : Fields()) {
        const std::string value = field.text(step.policy);
        const std::string old = held ? field.text(*held) : oldWord;
        // Equal fields are skipped only for a held policy, so a new or unknown one lists all
        // eight.
        if (held && old == value)
            continue;
        text += "    " + textOf(field.key) + ": " + old + " -> " + value + '\n';
    }
}

std::string RoundTripText()
{
    char buffer[32];
    // %g prints 1.0 as "1", so the round-trip cost shows without trailing zeros.
    std::snprintf(buffer, sizeof buffer, "%g", PlanReview::kRoundTripMs);
    return buffer;
}

} // namespace

PlanReview::Estimate PlanReview::EstimateTime(const ApplyPlan& plan, const RouterCopy& copy, int64_t fixedPauseMs,
                                              bool readBack)
{
    RoundTrips trips;
    trips.Add(RouterCommands::UsedList());
    // Each index whose copy is unknown is read again during the apply, one show command each.
    for (const int32_t index : copy.UnknownIndices())
        trips.Add(RouterCommands::ShowPolicy(index));
    bool sends = false;
    for (const ApplyPlan::Step& step : plan.steps) {
        trips.Add(step.command);
        // A plan of nothing but commits changes nothing, so it gets no read-back.
        sends = sends || step.kind != ApplyPlan::Commit;
    }
    // Read-back: one show per written index, then the used list once more.
    if (sends && readBack) {
        for (const ApplyPlan::Step& step : plan.steps)
            if (step.kind == ApplyPlan::Write)
                trips.Add(RouterCommands::ShowPolicy(step.index));
        trips.Add(RouterCommands::UsedList());
    }
    return {trips.commands, Milliseconds(trips.perCharacter, fixedPauseMs),
            Milliseconds(trips.typeAhead, fixedPauseMs)};
}

std::string PlanReview::Text(const ApplyPlan& plan, const RouterCopy& copy, const TextOf& textOf, int64_t fixedPauseMs,
                             bool readBack)
{
    const size_t deletes = plan.Count(ApplyPlan::Delete);
    const size_t writes = plan.Count(ApplyPlan::Write);
    std::string text = textOf("Review_Heading") + '\n';
    text += Fill(textOf("Review_Counts"),
                 {std::to_string(deletes), std::to_string(writes), std::to_string(plan.unchanged),
                  std::to_string(plan.steps.size())})
        + '\n';
    if (!plan.notSendable.empty())
        text += Fill(textOf("Input_WillNotSend"), {std::to_string(plan.notSendable.size())}) + '\n';

    // Each section lists only its own kind, in plan order, whatever mix the steps hold; a section
    // with none of its kind shows the "none" text.
    text += '\n' + textOf("Review_Deletes") + '\n';
    for (const ApplyPlan::Step& step : plan.steps)
        if (step.kind == ApplyPlan::Delete)
            text += step.command + '\n';
    if (deletes == 0)
        text += textOf("Review_None") + '\n';

    text += '\n' + textOf("Review_Writes") + '\n';
    for (const ApplyPlan::Step& step : plan.steps) {
        if (step.kind != ApplyPlan::Write)
            continue;
        text += step.command + '\n';
        AppendFieldChanges(text, step, copy, textOf);
    }
    if (writes == 0)
        text += textOf("Review_None") + '\n';

    text += '\n' + textOf("Review_Commit") + '\n';
    for (const ApplyPlan::Step& step : plan.steps)
        if (step.kind == ApplyPlan::Commit)
            text += step.command + '\n';

    const Estimate estimate = EstimateTime(plan, copy, fixedPauseMs, readBack);
    // Without read-back the time line uses its own text, so the user can tell the two estimates
    // apart.
    const char* timeKey = readBack ? "Review_Time" : "Review_NoReadBackTime";
    text += '\n'
        + Fill(textOf(timeKey),
               {std::to_string(estimate.commands), DurationText(estimate.perCharacterMs),
                DurationText(estimate.typeAheadMs), RoundTripText()})
        + '\n';
    return text;
}

std::string PlanReview::DurationText(int64_t milliseconds)
{
    // Rounded up without adding first: the largest count must not overflow.
    const int64_t seconds = milliseconds <= 0 ? 0 : milliseconds / 1000 + (milliseconds % 1000 != 0);
    char buffer[48];
    if (seconds < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

std::optional<int64_t> PlanReview::TimeLeftMs(int64_t done, int64_t total, int64_t doneAtStart, int64_t elapsedMs)
{
    const int64_t measured = done - doneAtStart;
    // No estimate until a command has been timed since doneAtStart, none once nothing is left, and
    // none for a negative clock.
    if (measured <= 0 || total <= done || elapsedMs < 0)
        return std::nullopt;
    // In long double: the product of a count and a time may not fit 64 bits.
    const long double left = static_cast<long double>(elapsedMs) * (total - done) / measured;
    // Capped so that a tiny pace with a huge remainder still fits int64_t.
    return left > 1e15L ? int64_t(1e15) : static_cast<int64_t>(left);
}

std::string PlanReview::Fill(const std::string& pattern, std::initializer_list<std::string> values)
{
    std::string text;
    auto next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A '%' that is last, or not followed by d or s, is copied unchanged, as is any
        // placeholder once the values run out.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's')
            && next != values.end()) {
            text += *next++;
            ++i;
            continue;
        }
        text += pattern[i];
    }
    return text;
}
