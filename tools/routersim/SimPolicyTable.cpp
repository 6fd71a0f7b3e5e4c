/*
 * Keeps the simulated policy table in two copies: a working copy that every command reads and
 * changes, and a committed copy. Only a successful commit overwrites the committed copy, and
 * RevertUncommitted copies it back over the working one. Execute takes the words after "network
 * policy" and picks the -used, -commit, -s, -d or -v form by argument count and first word. It
 * returns the reply with CR LF line ends and no prompt. The public fields inject faults into what
 * -v stores, what -commit keeps and what -s and -used report.
 */
#include "tools/routersim/SimPolicyTable.h"

#include <QFile>
#include <QHostAddress>

#include <set>

namespace {

// Indexed by the stored protocol number, so ShowPolicy and the range 0 to 9 accepted by SetPolicy
// depend on this order; position 8 is "ALL" and 9 is "ICMP", matching the two constants below.
const char* const kProtocolWords[] = {"TCP", "UDP", "FTP", "TFTP", "HTTP", "SMTP", "POP3", "TCP/UDP", "ALL", "ICMP"};

constexpr int kProtocolAll = 8;
constexpr int kProtocolIcmp = 9;

const QByteArray kBadParameter = "Error: invalid parameter\r\n";
const QByteArray kCommitRefused = "Error: commit failed\r\n";
const QByteArray kUnreadableProtocol = "GRE";

// Only IPv4 text passes: an IPv6 text parses but fails the protocol test. Masks go through the
// same check, so any IPv4 address is accepted as a mask.
bool IsAddress(const QByteArray& text)
{
    QHostAddress address;
    return address.setAddress(QString::fromLatin1(text)) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

// Both bounds are inclusive, and `out` changes only on success.
bool ToNumber(const QByteArray& text, int minimum, int maximum, int& out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// The address with the bits outside the mask cleared; both are valid IPv4 texts.
QByteArray NetworkOf(const QByteArray& address, const QByteArray& mask)
{
    const quint32 network = QHostAddress(QString::fromLatin1(address)).toIPv4Address()
        & QHostAddress(QString::fromLatin1(mask)).toIPv4Address();
    return QHostAddress(network).toString().toLatin1();
}

SimPolicyTable::Policy FromCsvFields(const QList<QByteArray>& fields)
{
    // The caller has already checked for exactly eight fields. Numbers that do not parse become 0
    // here without an error, and address texts are stored unchecked.
    SimPolicyTable::Policy policy;
    policy.protocol = fields[0].trimmed().toInt();
    policy.srcAddr = fields[1].trimmed();
    policy.srcMask = fields[2].trimmed();
    policy.portStart = fields[3].trimmed().toInt();
    policy.portEnd = fields[4].trimmed().toInt();
    policy.wan = fields[5].trimmed().toInt();
    policy.dstAddr = fields[6].trimmed();
    policy.dstMask = fields[7].trimmed();
    return policy;
}

} // namespace

void SimPolicyTable::LoadSample()
{
    working = {
        {1, {0, "192.168.1.0", "255.255.255.0", 1, 65535, 1, "10.0.0.0", "255.0.0.0", {}}},
        {2, {1, "192.168.1.0", "255.255.255.0", 53, 53, 2, "172.16.0.0", "255.240.0.0", {}}},
        {5, {7, "192.168.1.10", "255.255.255.255", 80, 8080, 3, "203.0.113.0", "255.255.255.0", {}}},
    };
    // The committed copy starts equal, so a session that ends without committing falls back to
    // this sample.
    committed = working;
}

bool SimPolicyTable::LoadCsv(const QString& path, const QString& indices, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // Empty entries are skipped, so an empty `indices` leaves the lines numbered 1, 2, 3 in file
    // order.
    const QStringList indexTexts = indices.split(',', Qt::SkipEmptyParts);
    working.clear();
    int lineNumber = 0;
    // lineNumber counts only non-blank lines, so blank lines neither take an index nor shift the
    // ones after them; an index given twice keeps the later line.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() != 8) {
            error = QStringLiteral("%1: line %2 has %3 fields, not 8").arg(path).arg(lineNumber + 1).arg(fields.size());
            return false;
        }
        int index = lineNumber + 1;
        if (!indexTexts.isEmpty()) {
            if (lineNumber >= indexTexts.size()) {
                error = QStringLiteral("more policy lines than --indices entries");
                return false;
            }
            index = indexTexts[lineNumber].trimmed().toInt();
        }
        working[index] = FromCsvFields(fields);
        ++lineNumber;
    }
    committed = working;
    return true;
}

QByteArray SimPolicyTable::Execute(const QList<QByteArray>& args)
{
    // Forms are told apart by argument count and first word. "-s" and "-d" need exactly one index
    // of 1 or more, so "-s 0", "-s x" or a bare "-s" fall through to kBadParameter.
    if (args.size() == 1 && args[0] == "-used")
        return UsedIndices();
    if (args.size() == 1 && args[0] == "-commit")
        return Commit();
    int index = 0;
    if (args.size() == 2 && args[0] == "-s" && ToNumber(args[1], 1, 2147483647, index))
        return ShowPolicy(index);
    if (args.size() == 2 && args[0] == "-d" && ToNumber(args[1], 1, 2147483647, index)) {
        // A successful delete answers nothing, so the client sees only the prompt.
        if (working.erase(index) == 0)
            return "Error: policy " + QByteArray::number(index) + " not found\r\n";
        return {};
    }
    if (!args.isEmpty() && args[0] == "-v")
        return SetPolicy(args);
    return kBadParameter;
}

void SimPolicyTable::RevertUncommitted()
{
    // MakeUnreadable marks both copies, so a revert also brings back a mark that an uncommitted -v
    // had removed.
    working = committed;
}

void SimPolicyTable::MakeUnreadable(const QList<int>& indices)
{
    for (const int index : indices) {
        if (const auto found = working.find(index); found != working.end())
            found->second.protocolName = kUnreadableProtocol;
        if (const auto found = committed.find(index); found != committed.end())
            found->second.protocolName = kUnreadableProtocol;
    }
}

QByteArray SimPolicyTable::Commit()
{
    // refuseCommit is checked first, so it wins when both faults are set. It drops the uncommitted
    // changes at once, while commitFailureText leaves the working table as it is.
    if (refuseCommit) {
        working = committed;
        return kCommitRefused;
    }
    if (commitFailureText)
        return commitFailureText->isEmpty() ? QByteArray() : *commitFailureText + "\r\n";
    // Only this path advances commitCount, which the session compares before and after Execute to
    // decide whether to write the commit file.
    committed = working;
    ++commitCount;
    return "Policy table committed.\r\n";
}

QByteArray SimPolicyTable::CommittedAsText() const
{
    QByteArray text;
    // std::map iterates in ascending index order, so the lines come out sorted by index;
    // protocolName is not written.
    for (const auto& [index, p] : committed) {
        text += QByteArray::number(index) + ',' + QByteArray::number(p.protocol) + ',' + p.srcAddr + ',' + p.srcMask
            + ',' + QByteArray::number(p.portStart) + ',' + QByteArray::number(p.portEnd) + ','
            + QByteArray::number(p.wan) + ',' + p.dstAddr + ',' + p.dstMask + '\n';
    }
    return text;
}

QByteArray SimPolicyTable::ShowPolicy(int index) const
{
    const auto found = working.find(index);
    // An index in unshowableIndices is refused even when the working table holds it.
    if (found == working.end() || unshowableIndices.contains(index))
        return "Error: policy " + QByteArray::number(index) + " not found\r\n";
    const Policy& p = found->second;
    const bool known = p.protocol >= 0 && p.protocol < int(std::size(kProtocolWords));
    // Numbers outside the word table show as "Unknown", and a set protocolName replaces either.
    QByteArray protocol = known ? QByteArray(kProtocolWords[p.protocol]) : QByteArray("Unknown");
    if (!p.protocolName.isEmpty())
        protocol = p.protocolName;
    return "Policy " + QByteArray::number(index) + "\r\n" + "Protocol: " + protocol + "\r\n" + "Source IP: " + p.srcAddr
        + "\r\n" + "Source Subnet Mask: " + p.srcMask + "\r\n" + "Dest Port Start: " + QByteArray::number(p.portStart)
        + "\r\n" + "Dest Port End: " + QByteArray::number(p.portEnd) + "\r\n" + "Network Interface: WAN"
        + QByteArray::number(p.wan) + "\r\n" + "Dest IP: " + p.dstAddr + "\r\n" + "Dest Subnet Mask: " + p.dstMask
        + "\r\n";
}

QByteArray SimPolicyTable::UsedIndices() const
{
    if (usedReply)
        return "Used Index:" + *usedReply + "\r\n";
    // std::set sorts and removes duplicates. With unshowable {7, 2} and working indices 1, 2 and
    // 5, the list is "1,2,5,7", or "-1,1,2,5,7" with badUsedList.
    std::set<int> used(unshowableIndices.cbegin(), unshowableIndices.cend());
    for (const auto& entry : working)
        used.insert(entry.first);
    QByteArray list = badUsedList ? "-1" : "";
    for (const int index : used) {
        if (!list.isEmpty())
            list += ',';
        list += QByteArray::number(index);
    }
    return "Used Index:" + list + "\r\n";
}

// "-v idx proto srcIP srcMask pStart pEnd wan dstIP dstMask"
QByteArray SimPolicyTable::SetPolicy(const QList<QByteArray>& args)
{
    // Exactly nine values must follow "-v", and every field is validated before anything changes,
    // so a rejected write leaves the table as it was.
    if (args.size() != 10)
        return kBadParameter;
    int index = 0;
    Policy p;
    const bool valid = ToNumber(args[1], 1, 2147483647, index) && ToNumber(args[2], 0, 9, p.protocol)
        && IsAddress(args[3]) && IsAddress(args[4]) && ToNumber(args[5], 0, 65535, p.portStart)
        && ToNumber(args[6], 0, 65535, p.portEnd) && ToNumber(args[7], 1, 4, p.wan) && IsAddress(args[8])
        && IsAddress(args[9]);
    if (!valid)
        return kBadParameter;
    // This check comes after validation, so an invalid write to an ignored index still answers
    // "Error: invalid parameter", while a valid one answers nothing, as a stored write would.
    if (ignoredWrites.contains(index))
        return {};
    p.srcAddr = args[3];
    p.srcMask = args[4];
    p.dstAddr = args[8];
    p.dstMask = args[9];
    if (normalise) {
        p.srcAddr = NetworkOf(p.srcAddr, p.srcMask);
        p.dstAddr = NetworkOf(p.dstAddr, p.dstMask);
        if (p.protocol == kProtocolAll || p.protocol == kProtocolIcmp)
            p.portStart = p.portEnd = 0;
    }
    // The new Policy has an empty protocolName, so any -v removes the unreadable mark from that
    // index in the working table.
    working[index] = p;
    return {};
}
