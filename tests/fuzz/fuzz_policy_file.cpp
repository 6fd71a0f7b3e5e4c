// Policy CSV files: one line, and a whole file inserted into a table at an
// index. The insert is checked against a plain line-by-line replay of the
// renumbering, and every loaded table must survive a save and a reload.

#include "model/ApplyPlan.h"
#include "model/PolicyCsv.h"
#include "model/PolicyRecord.h"
#include "model/RouterConfig.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/FuzzTempFile.h"
#include "tests/fuzz/TableChecks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Fixture
{
    std::vector<int32_t> used;
    std::vector<int32_t> deleted;
};

const std::array<Fixture, 5> kFixtures{{
    {{1, 2, 5}, {3, 4}},
    {{1, 2, 3}, {}},
    {{2, 4, 7}, {7, 5, 1}},
    {{}, {1}},
    {{10, 2147483640}, {11}},
}};

const std::array<std::string_view, 12> kIndexTexts{"1",          "2",          "3", "5",  "6", "100",
                                                   "2147483647", "2147483630", "0", "-3", "x", " +4"};

bool SameFields(const PolicyRecord& a, const PolicyRecord& b)
{
    return a.protocol == b.protocol && a.srcAddr == b.srcAddr && a.dstAddr == b.dstAddr && a.srcMask == b.srcMask
        && a.dstMask == b.dstMask && a.portStart == b.portStart && a.portEnd == b.portEnd && a.wan == b.wan;
}

void Fill(RouterConfig& config, const Fixture& fixture)
{
    for (int32_t index : fixture.used) {
        auto record = std::make_unique<PolicyRecord>();
        record->index = index;
        record->protocol = 0;
        config.routerCopy.SetHeld(*record);
        config.AppendPolicy(std::move(record));
    }
    config.lastIndex = fixture.used.empty() ? 0 : fixture.used.back();
    config.deletedIndices = fixture.deleted;
}

// The lines a load turns into policies: after a leading byte-order mark,
// up to the last line that holds more than blanks (space, tab, CR).
size_t CountLines(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t lines = 0;
    size_t counted = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        ++lines;
        if (text.substr(start, end - start).find_first_not_of(" \t\r") != std::string_view::npos)
            counted = lines;
        start = end + 1;
    }
    return counted;
}

void AddDeleted(std::vector<int32_t>& deleted, int32_t index)
{
    if (std::find(deleted.begin(), deleted.end(), index) == deleted.end())
        deleted.push_back(index);
}

void RemoveDeleted(std::vector<int32_t>& deleted, int32_t index)
{
    const auto it = std::find(deleted.begin(), deleted.end(), index);
    if (it != deleted.end())
        deleted.erase(it);
}

// The insertion one line at a time: every following policy moves up by one
// per line, leaving its old index to be deleted and taking its new one off
// the list; each new policy takes its own index off the list.
void Replay(std::vector<int32_t>& used, std::vector<int32_t>& deleted, int32_t first, size_t lines)
{
    const auto start = static_cast<size_t>(
        std::find_if(used.begin(), used.end(), [first](int32_t index) { return index >= first; }) - used.begin());
    const size_t following = used.size() - start;
    size_t pos = start;
    int64_t next = first;
    for (size_t line = 0; line < lines; ++line) {
        for (size_t i = used.size() - following; i < used.size(); ++i) {
            AddDeleted(deleted, used[i]);
            used[i] += 1;
            RemoveDeleted(deleted, used[i]);
        }
        used.insert(used.begin() + static_cast<std::ptrdiff_t>(pos), static_cast<int32_t>(next));
        RemoveDeleted(deleted, static_cast<int32_t>(next));
        ++pos;
        ++next;
    }
}

// A line read, written and read again gives the same policy.
void CheckLineRoundTrip(std::string_view content)
{
    const std::string_view line = content.substr(0, content.find('\n'));
    PolicyRecord parsed;
    FuzzInput::Check(PolicyCsv::ParsePolicyLine(parsed, line) == 1, "ParsePolicyLine result");
    FuzzInput::Check(parsed.index == -1, "ParsePolicyLine changed the index");
    std::string written = PolicyCsv::FormatPolicyLine(parsed);
    FuzzInput::Check(!written.empty() && written.back() == '\n', "FormatPolicyLine line end");
    written.pop_back();
    PolicyRecord again;
    PolicyCsv::ParsePolicyLine(again, written);
    FuzzInput::Check(SameFields(parsed, again), "a policy line does not survive a write and a read");
}

// Saving the table and loading the file into an empty one gives the same
// policies in the same order.
void CheckSaveAndReload(RouterConfig& config)
{
    FuzzTempFile saved("saved.csv", "");
    FuzzInput::Check(PolicyCsv::SavePolicyFile(config, saved.path), "SavePolicyFile failed");
    RouterConfig reloaded{RouterConfig::NoDefaults{}};
    FuzzInput::Check(PolicyCsv::LoadPolicyFile(reloaded, saved.path, "1") == PolicyCsv::Loaded, "reload failed");
    CheckTableInvariants(reloaded);
    FuzzInput::Check(reloaded.policies.size() == config.policies.size(), "reload changed the number of policies");
    for (size_t i = 0; i < config.policies.size(); ++i)
        FuzzInput::Check(SameFields(*config.policies[i], *reloaded.policies[i]), "a policy changed on reload");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const Fixture& fixture = kFixtures[input.Choose(kFixtures.size())];
    const std::string_view indexText = kIndexTexts[input.Choose(kIndexTexts.size())];
    const std::string_view content = input.Rest();
    CheckLineRoundTrip(content);

    RouterConfig config{RouterConfig::NoDefaults{}};
    Fill(config, fixture);
    FuzzTempFile file("policies.csv", content);
    const PolicyCsv::LoadResult result = PolicyCsv::LoadPolicyFile(config, file.path, indexText);
    CheckTableInvariants(config);

    const size_t lines = CountLines(content);
    if (result != PolicyCsv::Loaded) {
        FuzzInput::Check(result == PolicyCsv::LoadRefused, "the file could not be read back");
        FuzzInput::Check(config.usedIndices == fixture.used && config.deletedIndices == fixture.deleted,
                         "a refused load changed the table");
        return 0;
    }
    FuzzInput::Check(config.policies.size() == fixture.used.size() + lines, "not one policy per line");

    // Policies below the insertion index stay as the router holds them: the
    // next apply writes none of them.
    const int32_t first = std::stoi(std::string(indexText));
    for (const ApplyPlan::Step& step : ApplyPlan::Build(config).steps)
        FuzzInput::Check(step.kind != ApplyPlan::Write || step.index >= first,
                         "the insert left a policy below its index pending");

    // The replay costs lines x policies x deletions; small inputs suffice.
    if (lines <= 300) {
        std::vector<int32_t> used = fixture.used;
        std::vector<int32_t> deleted = fixture.deleted;
        Replay(used, deleted, first, lines);
        FuzzInput::Check(config.usedIndices == used, "indices differ from the line-by-line insertion");
        FuzzInput::Check(config.deletedIndices == deleted, "deletions differ from the line-by-line insertion");
    }
    CheckSaveAndReload(config);
    return 0;
}
