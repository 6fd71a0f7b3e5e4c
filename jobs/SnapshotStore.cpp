/*
 * Writes a router's policy table as a CSV snapshot named "<mac>-<address>-<UTC time>.csv" in the
 * snapshots folder, and lists and reads them back. Write sorts the lines by index, reads the text
 * back to check that it round-trips, skips the write when the newest snapshot has the same bytes,
 * chooses a time after that snapshot's, places the file through a temporary file and a rename,
 * then removes the oldest beyond kKeptPerRouter. Entries finds snapshots by parsing file names
 * alone; List and ListAll add each file's line count.
 */
#include "jobs/SnapshotStore.h"

#include "model/LineReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <string_view>

namespace {

const QString kUnknown = QStringLiteral("unknown");
const QString kSuffix = QStringLiteral(".csv");
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss.zzz");
// 8 date digits, a dash, 6 time digits, a dot and 3 milliseconds.
constexpr qsizetype kTimeLength = 19; // "yyyyMMdd-HHmmss.zzz"
// Twelve hex digits, the form MacForFileName produces.
constexpr qsizetype kMacLength = 12;
// Keeps a name within the 255 characters file systems allow, whatever host
// name the router was reached by.
constexpr qsizetype kAddressLength = 100;
// Names taken by another writer in the same moments: each try moves on by
// 1 ms. Far more than two programs writing at once can use up.
constexpr int kNameTries = 1000;

std::string_view View(const QByteArray& bytes)
{
    // A view without a copy; it is valid only while `bytes` lives unchanged.
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The runs of hex digits in `text`, whatever separates them.
QStringList HexRuns(const QString& text)
{
    QStringList runs;
    QString run;
    for (const QChar c : text) {
        if (IsHexDigit(c)) {
            run += c;
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        runs << run;
    return runs;
}

bool IsFileNameMac(const QString& text)
{
    // Lower-case hex is rejected because MacForFileName always writes upper case, so only names it
    // could have produced are taken.
    return text == kUnknown || (text.size() == kMacLength && std::all_of(text.begin(), text.end(), [](QChar c) {
                                    return IsHexDigit(c) && !c.isLower();
                                }));
}

// The UTC time of a name's time part; invalid when it is none. Date and time
// are read apart: a UTC time need not exist as a local time.
QDateTime ParseTime(const QString& text)
{
    const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(text.mid(9), QStringLiteral("HHmmss.zzz"));
    // The separator and the length are checked as well, so a longer or differently separated text
    // is refused even where its leading and trailing parts parse.
    if (text.size() != kTimeLength || text[8] != u'-' || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// The parts of a snapshot's file name; nothing for any other file.
std::optional<SnapshotStore::Entry> ParseName(const QFileInfo& file)
{
    const QString name = file.fileName();
    if (!name.endsWith(kSuffix))
        return std::nullopt;
    const QString stem = name.chopped(kSuffix.size());
    // The MAC part never holds a dash, so it ends at the first one; the address may hold dashes,
    // so the time is found from the end. For "unknown-my-router-<time>" the MAC is "unknown" and
    // the address "my-router".
    const qsizetype macEnd = stem.indexOf(u'-');
    const qsizetype timeStart = stem.size() - kTimeLength;
    // A gap of at least 3 leaves at least one address character between the two dashes. A stem
    // shorter than the time part gives a negative timeStart and fails here before stem is indexed.
    if (macEnd < 0 || timeStart - macEnd < 3 || stem[timeStart - 1] != u'-')
        return std::nullopt;
    SnapshotStore::Entry entry;
    entry.path = file.filePath();
    entry.mac = stem.left(macEnd);
    entry.address = stem.mid(macEnd + 1, timeStart - 1 - (macEnd + 1));
    entry.time = ParseTime(stem.mid(timeStart));
    if (!IsFileNameMac(entry.mac) || !entry.time.isValid())
        return std::nullopt;
    return entry;
}

int CountLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray content = file.readAll();
    // Snapshots are written one line per policy, so the line count is the policy count; -1 when
    // the file can't be opened.
    return int(LineReader::SplitLines(View(content)).size());
}

QList<SnapshotStore::Entry> WithPolicyCounts(QList<SnapshotStore::Entry> entries)
{
    for (SnapshotStore::Entry& entry : entries)
        entry.policies = CountLines(entry.path);
    return entries;
}

QString FileName(const QString& mac, const QString& address, const QDateTime& time)
{
    return mac + u'-' + address + u'-' + time.toString(kTimeFormat) + kSuffix;
}

// One line per index, in index order.
struct SnapshotLines
{
    std::vector<std::pair<int32_t, std::string>> lines;

    QByteArray Text() const
    {
        QByteArray text;
        for (const auto& [index, line] : lines) {
            text += QByteArray::fromStdString(line);
            // Each line, the last one too, ends with CRLF.
            text += "\r\n";
        }
        return text;
    }
};

SnapshotLines LinesOf(const std::vector<PolicyRecord>& policies,
                      const std::vector<IndexedPolicyFile::Unreadable>& unreadable)
{
    SnapshotLines result;
    result.lines.reserve(policies.size() + unreadable.size());
    for (const PolicyRecord& policy : policies)
        result.lines.emplace_back(policy.index, IndexedPolicyFile::FormatLine(policy));
    for (const IndexedPolicyFile::Unreadable& kept : unreadable)
        result.lines.emplace_back(kept.index, IndexedPolicyFile::FormatLine(kept));
    // A stable sort keeps the order of lines that share an index, readable policies before
    // unreadable ones; the read-back check below then flags the repeated index.
    std::stable_sort(result.lines.begin(), result.lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return result;
}

bool SameContent(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // An unreadable file counts as different, so a new snapshot is written.
    return file.open(QIODevice::ReadOnly) && file.readAll() == text;
}

SnapshotStore::WriteResult Failed(SnapshotStore::Failure failure, const QString& reason)
{
    SnapshotStore::WriteResult result;
    result.failure = failure;
    result.reason = reason;
    return result;
}

enum class Placed { Done, NameTaken, Error };

// Writes `text` to a temporary file in `folder`, then gives it `path` in one
// step that never replaces a file: no half-written snapshot and no lost one.
Placed WriteNew(const QString& folder, const QString& path, const QByteArray& text, QString& error)
{
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".snapshot-XXXXXX.tmp")));
    // A short write counts as an error just as a failed open does.
    if (!file.open() || file.write(text) != text.size() || !file.flush()) {
        error = file.errorString();
        return Placed::Error;
    }
    if (file.rename(path)) {
        // The file now goes by `path`; left on, removal would take it away.
        file.setAutoRemove(false);
        return Placed::Done;
    }
    // Another writer took the name first; the caller tries again 1 ms later.
    if (QFileInfo::exists(path))
        return Placed::NameTaken;
    error = file.errorString();
    return Placed::Error;
}

} // namespace

SnapshotStore::SnapshotStore()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a writable data location `root` stays empty and every Write fails with NoFolder.
    if (!data.isEmpty())
        root = QDir(data).filePath(QStringLiteral("snapshots"));
}

SnapshotStore::SnapshotStore(const QString& root)
    : root(root)
{
}

SnapshotStore::WriteResult SnapshotStore::Write(const QString& mac, const QString& address,
                                                const std::vector<PolicyRecord>& policies, const QDateTime& now,
                                                const std::vector<IndexedPolicyFile::Unreadable>& unreadable) const
{
    const SnapshotLines sorted = LinesOf(policies, unreadable);
    const QByteArray text = sorted.Text();
    // A snapshot is only worth its name when every policy reads back as it
    // was: a repeated index, an index below 1 or a field out of range would
    // be dropped or changed by a restore.
    const IndexedPolicyFile::Result check = IndexedPolicyFile::Read(View(text));
    if (!check.flagged.empty()) {
        const int32_t index = sorted.lines[check.flagged.front().line - 1].first;
        return Failed(
            Failure::NotRecordable,
            QStringLiteral("Policy %1 cannot be kept in a snapshot: it would not read back as it is.").arg(index));
    }
    // The recordability check runs first, so an unrecordable table is reported even when no folder
    // exists.
    if (root.isEmpty())
        return Failed(Failure::NoFolder, QStringLiteral("No data folder is known for the snapshots."));
    if (!QDir().mkpath(root))
        return Failed(Failure::NoFolder,
                      QStringLiteral("Can't create the snapshot folder %1.").arg(QDir::toNativeSeparators(root)));

    const QString macPart = MacForFileName(mac);
    const QString addressPart = AddressForFileName(address);
    const QList<Entry> earlier = Entries(macPart, addressPart);
    // Only the newest snapshot is compared; identical bytes give Unchanged with its path and no
    // new file.
    if (!earlier.isEmpty() && SameContent(earlier.front().path, text)) {
        WriteResult unchanged;
        unchanged.outcome = WriteResult::Unchanged;
        unchanged.path = earlier.front().path;
        return unchanged;
    }

    QDateTime time = now.toUTC();
    // The new time always lies after the newest snapshot's, so the new file sorts first: a clock 5
    // s behind it gives that time plus 1 ms.
    if (!earlier.isEmpty() && time <= earlier.front().time)
        time = earlier.front().time.addMSecs(1);
    // Each name taken moves the time on by 1 ms; after kNameTries names the write gives up.
    for (int tries = 0; tries < kNameTries; ++tries, time = time.addMSecs(1)) {
        const QString path = QDir(root).filePath(FileName(macPart, addressPart, time));
        QString error;
        switch (WriteNew(root, path, text, error)) {
        case Placed::Done: {
            // Old snapshots are removed only after the new one is in place.
            RemoveBeyondKept(macPart, addressPart);
            WriteResult written;
            written.outcome = WriteResult::Written;
            written.path = path;
            return written;
        }
        case Placed::NameTaken: continue;
        case Placed::Error:
            return Failed(Failure::NotWritten,
                          QStringLiteral("Can't write the snapshot %1: %2").arg(QDir::toNativeSeparators(path), error));
        }
    }
    return Failed(Failure::NotWritten,
                  QStringLiteral("Can't find a free snapshot name in %1.").arg(QDir::toNativeSeparators(root)));
}

QList<SnapshotStore::Entry> SnapshotStore::List(const QString& mac, const QString& address) const
{
    // The MAC and address are converted just as Write converts them, so the names match.
    return WithPolicyCounts(Entries(MacForFileName(mac), AddressForFileName(address)));
}

QList<SnapshotStore::Entry> SnapshotStore::ListAll() const
{
    return WithPolicyCounts(Entries(QString(), QString()));
}

std::optional<IndexedPolicyFile::Result> SnapshotStore::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    // A read error returns nothing rather than parsing a partial file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return IndexedPolicyFile::Read(View(content));
}

QString SnapshotStore::MacForFileName(const QString& mac)
{
    const QStringList runs = HexRuns(mac);
    QString digits;
    // Six runs of at most two digits are padded: "0:11:22:a:bb:c" becomes "0011220ABB0C".
    if (runs.size() == 6 && std::all_of(runs.begin(), runs.end(), [](const QString& run) { return run.size() <= 2; })) {
        for (const QString& run : runs)
            digits += run.rightJustified(2, u'0');
    } else {
        // Otherwise the digits are joined as they stand: "0011.2233.4455" gives twelve; any count
        // but twelve gives "unknown".
        digits = runs.join(QString());
    }
    return digits.size() == kMacLength ? digits.toUpper() : kUnknown;
}

QString SnapshotStore::AddressForFileName(const QString& address)
{
    // The address is cut to 100 characters before characters are replaced; an IPv6 "::1" becomes
    // "__1".
    QString part = address.trimmed().left(kAddressLength);
    for (QChar& c : part) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'-';
        if (!safe)
            c = u'_';
    }
    return part.isEmpty() ? kUnknown : part;
}

// The snapshots of one router (file-name parts), or of all when both are
// empty, newest first, their files not yet read.
QList<SnapshotStore::Entry> SnapshotStore::Entries(const QString& mac, const QString& address) const
{
    QList<Entry> entries;
    if (root.isEmpty())
        return entries;
    const QFileInfoList files = QDir(root).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files);
    for (const QFileInfo& file : files) {
        std::optional<Entry> entry = ParseName(file);
        // With a MAC given, both parts must match exactly; an empty MAC takes every snapshot.
        if (!entry || (!mac.isEmpty() && (entry->mac != mac || entry->address != address)))
            continue;
        entries << *entry;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time != b.time ? a.time > b.time : a.path < b.path; });
    return entries;
}

void SnapshotStore::RemoveBeyondKept(const QString& mac, const QString& address) const
{
    const QList<Entry> entries = Entries(mac, address);
    // The first kKeptPerRouter entries, the newest, stay; a failed removal is ignored.
    for (qsizetype i = kKeptPerRouter; i < entries.size(); ++i)
        QFile::remove(entries[i].path);
}
