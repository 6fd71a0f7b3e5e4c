#pragma once

#include "model/IndexedPolicyFile.h"
#include "model/LineReader.h"
#include "model/PolicyFileCheck.h"
#include "model/PolicyRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A policy file named on brisel-cli's command line, read whole and checked
// line by line as the window's Load checks it, before any connection is made.
// Plain: eight fields a line, line n is policy n. Indexed: the index, then
// the eight fields.
class PolicyFileInput
{
public:
    struct Result
    {
        bool ok = false;
        std::vector<PolicyRecord> policies; // each with its index
        // Indexed: the indices the file keeps as unreadable (a snapshot of a
        // router that showed a policy Brisel cannot read).
        std::vector<IndexedPolicyFile::Unreadable> unreadable;
        // Why the file cannot be used: the read error, or one text per
        // flagged line ("policies.csv:3: ...").
        QStringList problems;
        size_t flaggedLines = 0;
        QString hint; // e.g. the other form of the file was meant
    };

    // `path` "-" reads standard input. An input larger than `maxBytes` is
    // refused unread.
    static Result Read(const QString& path, bool indexed, uint64_t maxBytes = LineReader::kMaxFileBytes);
    // "FILE is larger than N MiB, ...; it was not read".
    static QString TooLargeText(const QString& path, uint64_t maxBytes);

    static QString Describe(const PolicyFileCheck::Flag& flag);
    static QString Describe(const IndexedPolicyFile::Flag& flag);

private:
    static Result ReadPlain(const QString& name, std::string_view content);
    static Result ReadIndexed(const QString& name, std::string_view content);
};
