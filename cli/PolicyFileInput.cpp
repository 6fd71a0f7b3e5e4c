/*
 * Reads a policy file, or standard input for "-", whole and under a byte limit, then checks it as
 * a plain or indexed file. Read calls ReadAll, then ReadPlain or ReadIndexed. Each reader returns
 * early with problem texts when any line is flagged, so policies are filled and ok is set only for
 * a file with no flagged line. Describe turns each flag into a text, and indexed field problems
 * reuse the plain wording through FieldProblem.
 */
#include "cli/PolicyFileInput.h"

#include "model/LineReader.h"
#include "model/PolicyCsv.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace {

// Enough to show what is wrong with a file without flooding the terminal.
constexpr size_t kShownProblems = 20;

// Reads at most `maxBytes` + 1 bytes: a longer input (or one that never
// ends, such as /dev/zero) is refused before it fills the memory.
bool ReadAll(const QString& path, uint64_t maxBytes, QByteArray& content, QString& error)
{
    QFile file;
    const bool opened = path == "-" ? file.open(stdin, QIODevice::ReadOnly)
                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    content.clear();
    // Capping at the 32-bit maximum keeps the maxBytes + 1 below from wrapping to zero when a
    // caller passes the largest uint64_t.
    maxBytes = std::min<uint64_t>(maxBytes, std::numeric_limits<uint32_t>::max());
    constexpr qint64 kBlock = qint64{1} << 16;
    // Each pass reads at most 64 KiB and never more than maxBytes + 1 in all, so one extra byte
    // tells a file of exactly maxBytes from a longer one. With maxBytes 100, a 100-byte file loops
    // once more, asks for 1 byte, gets none and is kept. A longer file reaches 101 bytes and is
    // refused.
    while (uint64_t(content.size()) <= maxBytes) {
        const qint64 room = qint64(std::min<uint64_t>(kBlock, maxBytes + 1 - uint64_t(content.size())));
        const QByteArray block = file.read(room);
        // An empty block means the end of input or a read error; the error check after the loop
        // tells them apart.
        if (block.isEmpty())
            break;
        content += block;
    }
    // The content is cleared so that no part of an over-long input is used.
    if (uint64_t(content.size()) > maxBytes) {
        content.clear();
        error = PolicyFileInput::TooLargeText(path, maxBytes);
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Stores the full flagged count but lists only the first kShownProblems lines, then one line for
// the rest. For example, 25 flagged lines give 20 texts and "more lines flagged: 5".
template <typename Flag>
void AddProblems(PolicyFileInput::Result& result, const QString& name, const std::vector<Flag>& flagged)
{
    result.flaggedLines = flagged.size();
    for (size_t i = 0; i < flagged.size() && i < kShownProblems; ++i)
        result.problems
            << QStringLiteral("%1:%2: %3").arg(name).arg(flagged[i].line).arg(PolicyFileInput::Describe(flagged[i]));
    if (flagged.size() > kShownProblems)
        result.problems << QStringLiteral("%1: more lines flagged: %2").arg(name).arg(flagged.size() - kShownProblems);
}

// A problem value not listed here gives an empty text.
QString FieldProblem(int problem, size_t field)
{
    switch (problem) {
    case PolicyFileCheck::Protocol:
        return QStringLiteral("field %1: the protocol must be a number from 0 to 9").arg(field);
    case PolicyFileCheck::Port: return QStringLiteral("field %1: a port must be a number from 0 to 65535").arg(field);
    case PolicyFileCheck::PortOrder: return QStringLiteral("the first port is above the last port");
    case PolicyFileCheck::Wan: return QStringLiteral("field %1: the WAN must be a number from 1 to 4").arg(field);
    case PolicyFileCheck::Address: return QStringLiteral("field %1: not a dotted-decimal address").arg(field);
    }
    return QString();
}

} // namespace

QString PolicyFileInput::TooLargeText(const QString& path, uint64_t maxBytes)
{
    // The shift rounds down to whole MiB, so a limit just under 3 MiB is shown as 2.
    return QStringLiteral("%1 is larger than %2 MiB, more than such a file can hold; it was not read")
        .arg(path)
        .arg(maxBytes >> 20);
}

PolicyFileInput::Result PolicyFileInput::Read(const QString& path, bool indexed, uint64_t maxBytes)
{
    QByteArray content;
    QString error;
    // On a read failure the result holds only the error: ok is false and flaggedLines is 0.
    if (!ReadAll(path, maxBytes, content, error)) {
        Result result;
        result.problems << error;
        return result;
    }
    // The view borrows content's bytes; it stays valid only while content lives, which covers the
    // reader called below.
    const std::string_view text(content.constData(), size_t(content.size()));
    const QString name = path == "-" ? QStringLiteral("<stdin>") : path;
    return indexed ? ReadIndexed(name, text) : ReadPlain(name, text);
}

PolicyFileInput::Result PolicyFileInput::ReadPlain(const QString& name, std::string_view content)
{
    Result result;
    const PolicyFileCheck::Result check = PolicyFileCheck::Check(content);
    // A provider file gets one summary problem instead of one per line, but flaggedLines still
    // counts every flagged line.
    if (check.providerFile) {
        // One line says it all; listing "3 fields" for every line would not.
        result.flaggedLines = check.flagged.size();
        result.problems << QStringLiteral("%1: every line has two or three fields: this is a provider networks "
                                          "file (\"defaults.csv\"), which quickset reads, not a policy file")
                               .arg(name);
        return result;
    }
    if (!check.flagged.empty()) {
        AddProblems(result, name, check.flagged);
        if (check.snapshot)
            result.hint = QStringLiteral("every line has nine fields, index first: use --indexed");
        return result;
    }
    // Line n becomes policy n, as the window's "Load all" numbers them.
    std::vector<std::string_view> lines = LineReader::SplitLines(PolicyCsv::WithoutByteOrderMark(content));
    LineReader::DropTrailingBlankLines(lines);
    result.policies.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        PolicyCsv::ParsePolicyLine(result.policies[i], lines[i]);
        result.policies[i].index = static_cast<int32_t>(i + 1);
    }
    result.ok = true;
    return result;
}

PolicyFileInput::Result PolicyFileInput::ReadIndexed(const QString& name, std::string_view content)
{
    Result result;
    IndexedPolicyFile::Result read = IndexedPolicyFile::Read(content);
    if (!read.flagged.empty()) {
        AddProblems(result, name, read.flagged);
        // When the same content passes the plain check, the file has no index column, hence the
        // hint.
        if (PolicyFileCheck::Check(content).flagged.empty())
            result.hint = QStringLiteral("every line has eight fields, as a plain policy file: leave out --indexed");
        return result;
    }
    result.policies = std::move(read.policies);
    result.unreadable = std::move(read.unreadable);
    result.ok = true;
    return result;
}

QString PolicyFileInput::Describe(const PolicyFileCheck::Flag& flag)
{
    // For FieldCount, detail is the number of fields found; for the other problems it is the field
    // number that FieldProblem shows.
    if (flag.problem == PolicyFileCheck::FieldCount)
        return QStringLiteral("fields found: %1, not 8").arg(flag.detail);
    return FieldProblem(flag.problem, flag.detail);
}

QString PolicyFileInput::Describe(const IndexedPolicyFile::Flag& flag)
{
    // For RepeatedIndex, detail is the line holding the earlier use of the index. Field problems
    // reuse the plain-file wording, but the field count expected here is 9.
    switch (flag.problem) {
    case IndexedPolicyFile::Index:
        return QStringLiteral("field 1: the index must be a whole number from 1 to 2147483647");
    case IndexedPolicyFile::RepeatedIndex:
        return QStringLiteral("the index repeats the one of line %1").arg(flag.detail);
    case IndexedPolicyFile::FieldCount: return QStringLiteral("fields found: %1, not 9").arg(flag.detail);
    case IndexedPolicyFile::Protocol: return FieldProblem(PolicyFileCheck::Protocol, flag.detail);
    case IndexedPolicyFile::Port: return FieldProblem(PolicyFileCheck::Port, flag.detail);
    case IndexedPolicyFile::PortOrder: return FieldProblem(PolicyFileCheck::PortOrder, flag.detail);
    case IndexedPolicyFile::Wan: return FieldProblem(PolicyFileCheck::Wan, flag.detail);
    case IndexedPolicyFile::Address: return FieldProblem(PolicyFileCheck::Address, flag.detail);
    }
    return QString();
}
