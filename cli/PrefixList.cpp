/*
 * Reads a provider's network list line by line. Each line has its comment and outer blanks and
 * tabs removed, and empty lines are skipped. Each remaining line is parsed as a CIDR prefix: a
 * refused one is recorded with its 1-based line and status, and a /0 network is kept and also
 * noted.
 */
#include "cli/PrefixList.h"

#include "model/LineReader.h"

namespace {

std::string_view WithoutComment(std::string_view line)
{
    const size_t hash = line.find('#');
    line = line.substr(0, hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

} // namespace

PrefixList::Result PrefixList::Read(std::string_view content)
{
    Result result;
    const std::vector<std::string_view> lines = LineReader::SplitLines(content);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view text = WithoutComment(lines[i]);
        if (text.empty())
            continue;
        const CidrPrefix network = CidrPrefix::Parse(text);
        if (network.status != CidrPrefix::Status::Ok) {
            result.skipped.push_back({i + 1, network.status});
            continue;
        }
        if (network.length == 0)
            result.everyDestination.push_back(i + 1);
        result.networks.push_back(network);
    }
    return result;
}
