#pragma once

#include "model/PolicyFileCheck.h"
#include "model/PolicyRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class RouterConfig;

// Policy files that keep each policy's index: every line is the index, then
// the eight fields of a policy file in the same order and form, e.g.
// "12,8,192.168.7.0,255.255.255.0,0,0,2,61.128.0.0,255.192.0.0". Indices keep
// their gaps, so reading a file back gives the very table that was written.
// A snapshot of the router's table uses the same format.
class IndexedPolicyFile
{
public:
    enum Problem {
        Index,         // the first field is no whole number from 1 to 2,147,483,647
        RepeatedIndex, // detail: the line that gave the index first
        FieldCount,    // detail: the number of fields found, the index included
        Protocol,      // the rest: detail is the field, 1-9, the index counted as field 1
        Port,
        PortOrder,
        Wan,
        Address,
    };

    // The first problem of one line.
    struct Flag
    {
        size_t line = 0; // from 1
        Problem problem = Index;
        size_t detail = 0;
    };

    // An index the router showed in a form Brisel cannot read, kept as
    // "INDEX,unreadable,SHOWN": the policy cannot be written back, so a
    // restore leaves that index as the router has it.
    struct Unreadable
    {
        int32_t index = 0;
        std::string shown; // what could not be read, e.g. "Protocol: GRE"
    };
    static constexpr std::string_view kUnreadableMark = PolicyFileCheck::kUnreadableMark;

    struct Result
    {
        size_t lines = 0;
        // The policies of the lines not flagged, in file order, each with its
        // index.
        std::vector<PolicyRecord> policies;
        // The unreadable lines, in file order.
        std::vector<Unreadable> unreadable;
        // Every flagged line, in file order.
        std::vector<Flag> flagged;

        std::vector<int32_t> UnreadableIndices() const;
    };

    // Reads the whole text of a file. A UTF-8 byte-order mark at its start is
    // skipped, lines end as in a policy file, and blank lines at its end are
    // no lines. The eight fields are checked
    // as the policy file check does it, the index on top.
    static Result Read(std::string_view content);

    // The line of one policy, without a line end.
    static std::string FormatLine(const PolicyRecord& record);
    // The line of an unreadable index, without a line end; a line break in
    // `shown` becomes '?', so the line stays one line.
    static std::string FormatLine(const Unreadable& unreadable);
    // "12 (Protocol: GRE), 15 (...)": the first `listed`, then "...".
    static std::string Describe(const std::vector<Unreadable>& unreadable, size_t listed = 10);
    // Every policy of the table in table order, each line ended by CR LF.
    // Leaves the table as it is.
    static std::string Format(const RouterConfig& config);

    // True unless the table's indices run 1, 2, 3 ... without a gap: a policy
    // file of eight fields would then number the policies anew when loaded.
    static bool IndicesHaveGaps(const RouterConfig& config);

    // Makes `policies` the table, each at its own index, as Clear All and a
    // load of the file would: every index the table held goes to the pending
    // deletions unless a policy of the list takes it again; the apply plan
    // then writes every policy the router does not hold as listed. Of two
    // policies with the same index the first is kept.
    // An index of `leftAlone` (the file's unreadable lines) is neither
    // written nor deleted: it takes what Brisel knows the router holds there
    // (a policy, an unreadable one, or nothing), or keeps the table's entry
    // when that is not known.
    static void LoadInto(RouterConfig& config, std::vector<PolicyRecord> policies,
                         const std::vector<int32_t>& leftAlone = {});
};
