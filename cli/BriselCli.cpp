/*
 * Backs each command of the command-line tool with methods that read the router's table over
 * telnet, check it, then show it, export it, or turn a policy file, a Quick Set defaults file or
 * two prefix lists into a plan that is printed or applied. Every router command goes through
 * ReadRouter, which first asks for the password and arms the interrupt handler
 * (PrepareConnection), then runs a load job (LoadRouter). The apply and diff paths then call
 * UsePlan and ApplyPlanned. The members control, runningApply and applyCancelled are shared with
 * OnInterrupt, so a Ctrl-C can stop the running job and let it report what the router did not
 * confirm. Every path ends in output.Finish, or in a plain return code, and that value becomes the
 * process exit code.
 */
#include "cli/BriselCli.h"

#include "cli/CliExit.h"
#include "cli/CliReport.h"
#include "cli/InterruptNotifier.h"
#include "cli/PasswordSource.h"
#include "cli/PolicyFileInput.h"
#include "cli/PrefixList.h"
#include "cli/LogProgress.h"
#include "cli/TerminalProgress.h"
#include "connection/CTelnetSocket.h"
#include "jobs/JobRunner.h"
#include "jobs/SettingsPerCharacterRouters.h"
#include "model/ApplyPlan.h"
#include "model/IndexedPolicyFile.h"
#include "model/LineReader.h"
#include "model/PolicyCsv.h"
#include "model/NetworkMerge.h"
#include "model/QuickSetDefaults.h"
#include "model/TextConvert.h"
#include "model/RouterConfig.h"
#include "model/TableReadCheck.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The table as the window saves it: eight fields a line, CR LF line ends.
QByteArray PlainText(const RouterConfig& config)
{
    // Each policy becomes one line in the same order as config.policies, so the file numbers the
    // policies 1 to n by their position.
    QByteArray text;
    for (const auto& record : config.policies) {
        std::string line = PolicyCsv::FormatPolicyLine(*record);
        // Drops the last character that FormatPolicyLine puts on the line, so that CR LF can be
        // appended in its place.
        line.pop_back();
        text += QByteArray::fromStdString(line) + "\r\n";
    }
    return text;
}

// Indices other than 1 to n: a plain file would number the policies anew.
bool HasGaps(const RouterConfig& config)
{
    // This holds when usedIndices is ascending and has no duplicates. {1,2,3} ends in 3, which
    // equals its size, so there are no gaps. {1,2,5} ends in 5 against a size of 3, so there are
    // gaps. An empty table never has gaps.
    return !config.usedIndices.empty() && config.usedIndices.back() != int32_t(config.usedIndices.size());
}

// Why FILE could not be written, checked before connecting; empty when it can.
QString ExportTargetProblem(const QString& path)
{
    // The checks run in order and the first one that fails gives the message. A path that names a
    // folder is refused before the folder holding it is checked for existence and then for write
    // access.
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 is a folder").arg(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder of %1 does not exist").arg(path);
    if (!folder.isWritable())
        return QStringLiteral("the folder of %1 cannot be written").arg(path);
    return QString();
}

// Writes a temporary file beside `path` and renames it over `path`: a failed
// or interrupted export never leaves a partial file.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile file(path);
    // A short write counts as a failure. Without a successful commit, QSaveFile leaves any
    // existing file at `path` as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// Turns a failed load outcome into the text printed for it. ApplyPlanned also uses it when an
// apply fails to connect or log in, so both jobs give the same wording. Outcomes not listed fall
// to the generic text.
QString LoadFailure(JobOutcome outcome, const QString& router, quint16 port)
{
    switch (outcome) {
    case JobNoSocket:
    case JobConnectFailed: return QStringLiteral("cannot reach %1 on port %2").arg(router).arg(port);
    case JobLoginFailed:
    case JobLoginRefused: return QStringLiteral("the router refused the login, or did not answer it in time");
    case JobLoadIncomplete: return QStringLiteral("the connection was lost while the table was read; nothing was sent");
    case JobLoadReadFailed: return QStringLiteral("a read failed while the table was read; nothing was sent");
    default: return QStringLiteral("the table could not be read; nothing was sent");
    }
}

// The table a run could not read whole: apply, show and export refuse it alike.
QString UnreadTableError(const QString& problem, const QString& consequence)
{
    return QStringLiteral("the router's table cannot be read whole: %1; %2").arg(problem, consequence);
}

// The policies the router shows in a form Brisel cannot read, as the core names them.
QStringList UnreadableLines(const RouterConfig& config)
{
    QStringList lines;
    for (const std::string& line : TableReadCheck::Unreadable(config.routerCopy))
        lines << QString::fromStdString(line);
    return lines;
}

// Counts the report rows with the given reason. The read-back messages below are built from these
// counts.
size_t RowsWhy(const ApplyReport& report, ApplyReport::Why why)
{
    return size_t(std::count_if(report.rows.begin(), report.rows.end(),
                                [why](const ApplyReport::Row& row) { return row.why == why; }));
}

// A stop after the commit ends only the read-back.
QString ReadBackStopped(const ApplyReport& report)
{
    // The count is the number of rows marked NotVerified, meaning changes whose result the stopped
    // read-back never checked.
    return QStringLiteral("committed; stopped during the read-back: changes not verified, kept pending: %1")
        .arg(RowsWhy(report, ApplyReport::Why::NotVerified));
}

// A router that shows none of the confirmed changes did not keep the commit,
// whatever it answered to it.
QString ReadBackDiffers(const JobResult& applied)
{
    // Example: 3 written and 1 deleted gives 4 confirmed. If the rows marked Differs and StillUsed
    // also add up to 4, the router kept nothing. If they add up to 2, the last message applies.
    const size_t confirmed = applied.summary.written + applied.summary.deleted;
    const size_t notKept = RowsWhy(applied.report, ApplyReport::Why::Differs)
        + RowsWhy(applied.report, ApplyReport::Why::StillUsed);
    if (confirmed > 0 && notKept == confirmed)
        return QStringLiteral("the router kept none of the changes: the commit failed, whatever it answered; "
                              "every change stays pending");
    // No rows at all, even though the read-back differs: the difference lies in policies this
    // apply did not touch.
    if (applied.report.rows.empty())
        return QStringLiteral("committed, but policies were added or removed on the router beyond this apply; "
                              "read its table again before the next apply");
    return QStringLiteral("committed, but the router does not show every change as sent");
}

QString SkipReason(CidrPrefix::Status status)
{
    switch (status) {
    case CidrPrefix::Status::NoLength: return QStringLiteral("no length");
    case CidrPrefix::Status::LengthAbove32: return QStringLiteral("length above 32");
    case CidrPrefix::Status::HostBitsSet: return QStringLiteral("host bits set");
    // Malformed and Ok both fall through to the generic text below.
    case CidrPrefix::Status::Malformed:
    case CidrPrefix::Status::Ok: break;
    }
    return QStringLiteral("not a.b.c.d/length");
}

// The skipped lines of a prefix list, counted with the first few named, and
// each network that sends every destination.
void WarnAboutList(const QString& path, const PrefixList::Result& list)
{
    if (!list.skipped.empty()) {
        QStringList named;
        // Only the first kNamedSkips skipped lines are named, but the warning still gives the full
        // count.
        for (size_t i = 0; i < list.skipped.size() && i < CliReport::kNamedSkips; ++i)
            named << QStringLiteral("line %1 (%2)").arg(list.skipped[i].line).arg(SkipReason(list.skipped[i].status));
        CliOutput::Warning(CliReport::SkippedLines(path, list.skipped.size(), named));
    }
    // Each /0 network gets its own warning with its line number, even when it is not skipped.
    for (const size_t line : list.everyDestination)
        CliOutput::Warning(QStringLiteral("%1:%2: a /0 network sends every destination through its provider's WAN")
                               .arg(path)
                               .arg(line));
}

// Groups 1 and 2 are the two providers that --cnc and --telecom load. Any other value is shown by
// its number.
QString ProviderName(int32_t group)
{
    if (group == 1)
        return QStringLiteral("CNC");
    if (group == 2)
        return QStringLiteral("TeleCom");
    return QStringLiteral("group %1").arg(group);
}

// What --merge did to FILE (the provider file, or the two prefix lists):
// each provider's count before and after, and the networks listed for both
// providers, the first ten named.
void ReportMerge(const QString& path, const std::vector<NetworkMerge::Network>& lines,
                 const NetworkMerge::Result& merged)
{
    QStringList counts;
    for (const NetworkMerge::ProviderCount& count : merged.counts)
        counts << QStringLiteral("%1 %2 to %3").arg(ProviderName(count.group)).arg(count.before).arg(count.after);
    CliOutput::Warning(QStringLiteral("%1: networks merged: %2").arg(path, counts.join(QStringLiteral(", "))));
    if (merged.overlaps.empty())
        return;
    QStringList named;
    for (size_t i = 0; i < merged.overlaps.size() && i < CliReport::kNamedSkips; ++i) {
        const NetworkMerge::Overlap& overlap = merged.overlaps[i];
        // overlap.line indexes into `lines`, so callers must pass the list as it was before the
        // merge, in the same order.
        const NetworkMerge::Network& network = lines[overlap.line];
        named << QStringLiteral("%1/%2 (%3, kept with %4)")
                     .arg(QString::fromStdString(TextConvert::AddrToDotted(network.address)))
                     .arg(NetworkMerge::PrefixLength(network.mask))
                     .arg(ProviderName(network.group), ProviderName(overlap.keptBy));
    }
    // The "..." marks overlaps beyond the ones named. The count printed next still covers all of
    // them.
    if (merged.overlaps.size() > CliReport::kNamedSkips)
        named << QStringLiteral("...");
    CliOutput::Warning(QStringLiteral("%1: networks listed for both providers: %2; %3")
                           .arg(path)
                           .arg(merged.overlaps.size())
                           .arg(named.join(QStringLiteral(", "))));
}

} // namespace

// The output object is set up for JSON or text once, and every Finish call below follows that
// choice.
BriselCli::BriselCli(const CliOptions& options, const RouterTiming& timing)
    : options(options),
      output(options.json),
      timing(timing)
{
    language.LoadLanguage(LanguageTable::English);
}

BriselCli::~BriselCli() = default;

// Help and Version are not run here. Like any value outside the switch, they give ExitUsage.
int BriselCli::Run()
{
    switch (options.command) {
    case CliOptions::Command::Show: return RunShow();
    case CliOptions::Command::Export: return RunExport();
    case CliOptions::Command::Diff:
    case CliOptions::Command::Apply: return RunFile();
    case CliOptions::Command::QuickSet: return RunQuickSet();
    case CliOptions::Command::Defaults: return RunDefaults();
    case CliOptions::Command::Help:
    case CliOptions::Command::Version: break;
    }
    return ExitUsage;
}

int BriselCli::RunShow()
{
    // NoDefaults leaves the table empty before it is read, so only what the router shows ends up
    // in it.
    RouterConfig config{RouterConfig::NoDefaults{}};
    if (const int code = ReadRouter(config))
        return code;
    // A table that was only partly read is refused outright. Unreadable policies, by contrast, are
    // still shown and listed under "unreadable" in the JSON.
    if (const QString problem = QString::fromStdString(TableReadCheck::Incomplete(config.routerCopy));
        !problem.isEmpty())
        return output.Finish(ExitRefused, {}, UnreadTableError(problem, QStringLiteral("nothing was sent")));
    const QStringList unreadable = UnreadableLines(config);
    // The identity lines, one empty line, then the table.
    output.Lines(CliReport::IdentityText(config, options.router) + QStringList{QString()}
                 + CliReport::TableText(config));
    return output.Finish(ExitDone,
                         {{"router", options.router},
                          {"identity", CliReport::Identity(config)},
                          {"policies", CliReport::Policies(config)},
                          {"unreadable", QJsonArray::fromStringList(unreadable)}});
}

int BriselCli::RunExport()
{
    // A FILE of "-" sends the export to standard output, and the target check is skipped.
    const bool toStandardOutput = options.file == "-";
    if (!toStandardOutput) {
        // The target is checked before ReadRouter, so a path that cannot be written fails without
        // a password prompt or a connection.
        if (const QString problem = ExportTargetProblem(options.file); !problem.isEmpty())
            return output.Finish(ExitUsage, {}, problem + QStringLiteral("; nothing was read"));
    }
    RouterConfig config{RouterConfig::NoDefaults{}};
    if (const int code = ReadRouter(config))
        return code;
    // A backup holds the whole table or nothing: a policy that could not be
    // read would come back as another one, or not at all.
    const QString noFile = QStringLiteral("no file was written");
    if (const QString problem = QString::fromStdString(TableReadCheck::Incomplete(config.routerCopy));
        !problem.isEmpty())
        return output.Finish(ExitRefused, {}, UnreadTableError(problem, noFile));
    if (const QStringList unreadable = UnreadableLines(config); !unreadable.isEmpty()) {
        return output.Finish(ExitRefused, {{"unreadable", QJsonArray::fromStringList(unreadable)}},
                             UnreadTableError(QStringLiteral("the router shows policies in a form Brisel cannot "
                                                             "read, which a backup cannot hold: %1")
                                                  .arg(unreadable.join(QStringLiteral("; "))),
                                              noFile));
    }

    // An indexed export keeps the indices, so the gap warning only matters for the plain format.
    const bool gaps = HasGaps(config);
    if (gaps && !options.indexed) {
        CliOutput::Warning(QStringLiteral("the table's indices have gaps: applying this file back would renumber "
                                          "the policies 1 to %1 and delete the others; "
                                          "export with --indexed to keep the indices")
                               .arg(config.policies.size()));
    }
    const QByteArray text = options.indexed ? QByteArray::fromStdString(IndexedPolicyFile::Format(config))
                                            : PlainText(config);
    QString error;
    // Standard output gets the bytes as they are. A file is written through WriteWhole, so a
    // failure leaves no partial file.
    if (toStandardOutput ? !CliOutput::Raw(text) : !WriteWhole(options.file, text, error))
        return output.Finish(ExitUsage, {}, QStringLiteral("cannot write %1: %2").arg(options.file, error));
    // The confirmation line only goes with a file, so it never mixes into exported text on
    // standard output.
    if (!toStandardOutput)
        output.Lines({QStringLiteral("policies written to %1: %2").arg(options.file).arg(config.policies.size())});
    return output.Finish(ExitDone,
                         {{"file", options.file},
                          {"indexed", options.indexed},
                          {"policies", qint64(config.policies.size())},
                          {"gaps", gaps}});
}

int BriselCli::RunFile()
{
    // The file is read and checked before connecting, so a bad file costs no login.
    PolicyFileInput::Result input = PolicyFileInput::Read(options.file, options.indexed);
    if (!input.ok) {
        // When lines failed the line check, every problem and the hint go into the details, and
        // the error gives the count. Otherwise the first problem becomes the error.
        QStringList details = input.flaggedLines ? input.problems : QStringList();
        if (!input.hint.isEmpty())
            details << input.hint;
        const QString error = input.flaggedLines
            ? QStringLiteral("%1: lines that fail the line check: %2; nothing was sent")
                  .arg(options.file)
                  .arg(input.flaggedLines)
            : input.problems.value(0) + QStringLiteral("; nothing was sent");
        return output.Finish(ExitUsage, {{"problems", QJsonArray::fromStringList(input.problems)}}, error, details);
    }
    // The diff command never applies. For apply, --dry-run gives DryRun, which prints the steps
    // with the commit, and apply is the default.
    const PlanUse use = options.command == CliOptions::Command::Diff ? PlanUse::Diff
        : options.dryRun                                             ? PlanUse::DryRun
                                                                     : PlanUse::Apply;
    RouterConfig config{RouterConfig::NoDefaults{}};
    if (const int code = ReadRouter(config))
        return code;
    if (!input.unreadable.empty()) {
        CliOutput::Warning(
            QStringLiteral("%1: policies kept as unreadable, left as the router has them "
                           "(neither written nor deleted): %2")
                .arg(options.file, QString::fromStdString(IndexedPolicyFile::Describe(input.unreadable))));
    }
    // File policies marked unreadable give their indices to LoadInto, which leaves the router's
    // policies at those indices out of the plan.
    std::vector<int32_t> leftAlone;
    for (const IndexedPolicyFile::Unreadable& kept : input.unreadable)
        leftAlone.push_back(kept.index);
    // This runs after ReadRouter because the file's policies are loaded into the table that was
    // just read from the router. The plan is the difference between the two.
    IndexedPolicyFile::LoadInto(config, std::move(input.policies), leftAlone);
    return UsePlan(config, use);
}

int BriselCli::RunQuickSet()
{
    RouterConfig config{RouterConfig::NoDefaults{}};
    LineReader::Status read = LineReader::Status::Read;
    // The defaults file is loaded before connecting. `read` tells a file that is too large apart
    // from one that cannot be read.
    if (!QuickSetDefaults::LoadDefaults(config, std::filesystem::path(options.file.toStdU16String()), &read)) {
        const QString problem = read == LineReader::Status::TooLarge
            ? PolicyFileInput::TooLargeText(options.file, LineReader::kMaxFileBytes)
            : QStringLiteral("cannot read %1").arg(options.file);
        return output.Finish(ExitUsage, {}, problem + QStringLiteral("; nothing was sent"));
    }
    if (config.skippedDefaultLines > 0) {
        QStringList named;
        // Only the first skipped lines are kept in firstSkippedDefaultLines and named, but the
        // warning counts all of them.
        for (const int32_t line : config.firstSkippedDefaultLines)
            named << QStringLiteral("line %1 (not a valid network)").arg(line);
        CliOutput::Warning(CliReport::SkippedLines(options.file, size_t(config.skippedDefaultLines), named));
    }
    if (config.everyDestinationDefaults > 0) {
        CliOutput::Warning(QStringLiteral("%1: networks of length 0, which send every destination through "
                                          "their provider's WAN: %2")
                               .arg(options.file)
                               .arg(config.everyDestinationDefaults));
    }
    if (config.defaultEntries.empty())
        CliOutput::Warning(QStringLiteral("%1 holds no networks").arg(options.file));
    if (options.merge) {
        // The list is built before MergeDefaults changes the defaults, so the overlap line numbers
        // in ReportMerge point into the list as it was loaded.
        std::vector<NetworkMerge::Network> lines;
        for (const auto& entry : config.defaultEntries)
            lines.push_back({int32_t(entry->wan), entry->dstAddr, entry->dstMask});
        ReportMerge(options.file, lines, QuickSetDefaults::MergeDefaults(config));
    }
    // The router is read only after the file passes, and Quick Set then works on the defaults
    // together with the router's table.
    if (const int code = ReadRouter(config))
        return code;
    // A false return means numbering new policies would go past the int32 range. Nothing has been
    // sent at that point.
    if (!QuickSetDefaults::QuickSet(config, options.cncWan, options.telecomWan)) {
        return output.Finish(ExitRefused, {},
                             QStringLiteral("Quick Set would number policies above 2147483647; nothing was sent"));
    }
    if (options.removeUnlisted)
        QuickSetDefaults::RemoveUnlisted(config);
    // Quick Set has no diff mode: it either prints the steps (dry run) or applies them.
    return UsePlan(config, options.dryRun ? PlanUse::DryRun : PlanUse::Apply);
}

// Group 1 (CNC) from --cnc, group 2 (TeleCom) from --telecom, in file order;
// with --merge, the fewest networks of each that cover the same addresses.
int BriselCli::RunDefaults()
{
    std::vector<NetworkMerge::Network> networks;
    // The CNC file is read first as group 1, then the TeleCom file as group 2. The first file that
    // cannot be read ends the run, before anything is printed.
    for (const auto& [path, group] : {std::pair{options.cncFile, 1}, std::pair{options.telecomFile, 2}}) {
        std::string content;
        const LineReader::Status read = LineReader::Read(std::filesystem::path(path.toStdU16String()), content,
                                                         PrefixList::kMaxFileBytes);
        if (read == LineReader::Status::TooLarge)
            return output.Finish(ExitUsage, {}, PolicyFileInput::TooLargeText(path, PrefixList::kMaxFileBytes));
        if (read != LineReader::Status::Read)
            return output.Finish(ExitUsage, {}, QStringLiteral("cannot read %1").arg(path));
        const PrefixList::Result list = PrefixList::Read(content);
        WarnAboutList(path, list);
        for (const CidrPrefix& network : list.networks)
            networks.push_back({group, network.address, network.mask});
    }
    if (options.merge) {
        const NetworkMerge::Result merged = NetworkMerge::Merge(networks);
        ReportMerge(QStringLiteral("%1 and %2").arg(options.cncFile, options.telecomFile), networks, merged);
        // With --merge, only the merged networks are printed, replacing the lines as read.
        networks = merged.networks;
    }
    QByteArray lines;
    // Each network becomes one defaults line ending in LF. This command never connects to a
    // router.
    for (const NetworkMerge::Network& network : networks)
        lines += QByteArray::fromStdString(NetworkMerge::DefaultsLine(network)) + '\n';
    if (!CliOutput::Raw(lines))
        return output.Finish(ExitUsage, {}, QStringLiteral("cannot write to standard output"));
    // On success only the defaults lines go to standard output, with no Finish summary.
    return ExitDone;
}

int BriselCli::PrepareConnection()
{
    // The notifier is armed before the password prompt, so a Ctrl-C at the prompt already reaches
    // OnInterrupt.
    interrupts = std::make_unique<InterruptNotifier>();
    connect(interrupts.get(), &InterruptNotifier::interrupted, this, &BriselCli::OnInterrupt);
    if (const int code = ObtainPassword())
        return code;
    // This catches an interrupt that came while the password was being obtained, before any
    // connection is made.
    if (InterruptNotifier::Interrupted())
        return Cancelled();
    progressWanted = TerminalProgress::Wanted();
    return ExitDone;
}

int BriselCli::ObtainPassword()
{
    const QString prompt = QStringLiteral("Password for %1 at %2: ").arg(options.user, options.router);
    const PasswordSource::Result password = PasswordSource::Obtain(options.passwordFile, prompt);
    if (!password.warning.isEmpty())
        CliOutput::Warning(password.warning);
    // An interrupted prompt counts as a cancel. A missing or unreadable source gives ExitUsage
    // with the source's own error.
    switch (password.status) {
    case PasswordSource::Found: break;
    case PasswordSource::Interrupted: return Cancelled();
    case PasswordSource::NoSource:
    case PasswordSource::Unreadable: return output.Finish(ExitUsage, {}, password.error);
    }
    // The fields go into `login`, the request that RunJob copies for every job of this run.
    login.address = options.router;
    login.port = Port();
    login.user = options.user;
    login.password = password.password;
    login.perCharacter = options.perCharacter;
    // Routers whose echo failed the check are remembered where the window
    // keeps them, so both start per character with them.
    login.perCharacterRouters = std::make_shared<SettingsPerCharacterRouters>();
    // --no-verify turns off the read-back after the commit. ApplyPlanned then reports the apply as
    // unverified.
    login.readBack = !options.noVerify;
    return ExitDone;
}

// Each command shown here calls this at most once, so the password is asked for before the single
// load.
int BriselCli::ReadRouter(RouterConfig& config)
{
    if (const int code = PrepareConnection())
        return code;
    return LoadRouter(config);
}

JobResult BriselCli::RunJob(RouterConfig& config, JobKind kind)
{
    // Each connection the runner asks for shares `control`, which OnInterrupt reads (connected)
    // and writes (stopped).
    auto connect = [this]() -> std::unique_ptr<RouterConnection> {
        return std::make_unique<CliConnection>(std::make_unique<CTelnetSocket>(), control);
    };
    JobRunner runner(config, language, connect, timing);
    // On a terminal a line rewritten in place; in a log a line every 10 s.
    std::optional<TerminalProgress> terminal;
    std::optional<LogProgress> log;
    JobProgress* progress = nullptr;
    // A terminal gets the line rewritten in place. Otherwise the log form is used unless --quiet,
    // which leaves progress null. The optionals live until Run returns.
    if (progressWanted)
        progress = &terminal.emplace();
    else if (!options.quiet)
        progress = &log.emplace();
    JobRequest request = login;
    request.kind = kind;
    // runningApply is set only while an apply runs and is cleared right after. This tells
    // OnInterrupt whether an apply is in progress.
    if (kind == JobKind::Apply)
        runningApply = &runner;
    JobResult result = runner.Run(request, progress);
    runningApply = nullptr;
    return result;
}

int BriselCli::LoadRouter(RouterConfig& config)
{
    const JobOutcome outcome = RunJob(config, JobKind::Load).outcome;
    // A stop wins over whatever the load returned, so an interrupted read is reported as
    // cancelled.
    if (Stopped())
        return Cancelled();
    // show lists them and export refuses them; a plan says what it does with them.
    const bool listsThem = options.command == CliOptions::Command::Show
        || options.command == CliOptions::Command::Export;
    // The warning is only given for a load that succeeded.
    if (const QStringList unreadable = UnreadableLines(config);
        outcome == JobOk && !listsThem && !unreadable.isEmpty()) {
        CliOutput::Warning(QStringLiteral("the router shows policies in a form Brisel cannot read; they stay as they "
                                          "are unless the plan deletes or writes them: %1")
                               .arg(unreadable.join(QStringLiteral("; "))));
    }
    if (outcome == JobOk)
        return ExitDone;
    return output.Finish(ExitFor(outcome), {}, LoadFailure(outcome, options.router, Port()));
}

int BriselCli::UsePlan(RouterConfig& config, PlanUse use)
{
    const ApplyPlan plan = ApplyPlan::Build(config);
    const size_t changes = CliReport::Changes(plan);
    // Diff and dry run only print. The dry run also shows the commit step. Any change gives
    // ExitDifferences, so a script can tell that the router differs.
    if (use != PlanUse::Apply) {
        const bool withCommit = use == PlanUse::DryRun;
        output.Lines(CliReport::StepLines(plan, withCommit));
        return output.Finish(changes ? ExitDifferences : ExitDone,
                             {{"steps", CliReport::Steps(plan, withCommit)},
                              {"deletes", qint64(plan.Count(ApplyPlan::Delete))},
                              {"writes", qint64(plan.Count(ApplyPlan::Write))}});
    }
    // No change and nothing unsendable means the router already matches, and no connection is
    // opened for an apply.
    if (changes == 0 && plan.notSendable.empty()) {
        output.Lines({QStringLiteral("Nothing to apply: the router's table already matches.")});
        return output.Finish(ExitDone, CliReport::NothingToSend(config, plan));
    }
    if (changes == 0) {
        // Policies that cannot be sent are no match: the router holds
        // something else for them.
        output.Lines(QStringList{QStringLiteral("Not sent: fields the router cannot take:")}
                     + CliReport::NotSendableLines(config, plan));
        return output.Finish(
            ExitApplyIncomplete, CliReport::NothingToSend(config, plan),
            QStringLiteral("policies that cannot be sent: %1; nothing was sent").arg(plan.notSendable.size()));
    }
    return ApplyPlanned(config);
}

// The apply job settles the table: what the router did not confirm stays
// pending, so the plan built again afterwards is exactly what is unconfirmed.
int BriselCli::ApplyPlanned(RouterConfig& config)
{
    // A stop that came during the load or planning ends the run here, before the apply job
    // connects.
    if (Stopped() || InterruptNotifier::Interrupted())
        return Cancelled();
    const JobResult applied = RunJob(config, JobKind::Apply);
    const JobOutcome result = applied.outcome;
    // A lock or lock-creation failure happens before anything is sent, so the report is left out.
    if (result == JobRouterLocked) {
        return output.Finish(ExitFor(result), {},
                             QStringLiteral("another run is applying to %1 (lock %2); nothing was sent")
                                 .arg(options.router, applied.failureDetail));
    }
    if (result == JobLockFailed) {
        return output.Finish(ExitFor(result), {},
                             QStringLiteral("cannot create the lock %1; nothing was sent").arg(applied.failureDetail));
    }
    // The plan is built again after the job. Whatever remains in it is what the router did not
    // confirm, and it goes under "unconfirmed".
    const ApplyPlan left = ApplyPlan::Build(config);
    const ApplySummary& summary = applied.summary;
    QJsonObject report{
        {"deleted", qint64(summary.deleted)},           {"written", qint64(summary.written)},
        {"unchanged", qint64(summary.unchanged)},       {"notSendable", CliReport::NotSendable(config, left)},
        {"unconfirmed", CliReport::Steps(left, false)}, {"undone", CliReport::Undone(applied.report)},
        {"unasked", CliReport::Unasked(applied.report)}};
    if (result == JobOk) {
        report.insert("result", "applied");
        report.insert("verified", !applied.unverified);
        // Without the read-back the run knows only that the router answered
        // the commit; a router that drops a commit it answered is not seen.
        output.Lines({applied.unverified
                          ? QStringLiteral("Sent: %1 deleted, %2 written, %3 unchanged; the router answered the "
                                           "commit. Not verified (--no-verify): a commit the router dropped "
                                           "is not seen.")
                                .arg(summary.deleted)
                                .arg(summary.written)
                                .arg(summary.unchanged)
                          : QStringLiteral("Applied: %1 deleted, %2 written, %3 unchanged, committed.")
                                .arg(summary.deleted)
                                .arg(summary.written)
                                .arg(summary.unchanged)});
        return output.Finish(ExitDone, report);
    }
    // Stopped() covers an interrupt that reached the job after it returned some outcome other than
    // JobCancelled.
    const bool cancelled = result == JobCancelled || Stopped();
    report.insert("result",
                  cancelled                          ? "cancelled"
                      : result == JobStaleTable      ? "stale"
                      : result == JobSnapshotFailed  ? "snapshot"
                      : result == JobReadBackDiffers ? "differs"
                                                     : "incomplete");
    // A stale table with a detail means the re-check before sending could not read the table
    // whole. Without a detail, the table had changed.
    if (result == JobStaleTable && !applied.failureDetail.isEmpty())
        return output.Finish(ExitFor(result), report,
                             UnreadTableError(applied.failureDetail, QStringLiteral("nothing was sent")));
    if (result == JobStaleTable)
        return output.Finish(ExitFor(result), report,
                             QStringLiteral("the router's table changed since it was read; nothing was sent"));
    if (result == JobSnapshotFailed)
        return output.Finish(ExitFor(result), report,
                             QStringLiteral("cannot save the router's table before the apply (%1); nothing was sent")
                                 .arg(applied.failureDetail));
    // Every change left for the next apply, with why it did not take.
    QStringList lines{QStringLiteral("Did not take (index, why, what was sent, what the router shows):")};
    lines += CliReport::UndoneLines(applied.report);
    lines += CliReport::UnaskedLines(applied.report);
    output.Lines(lines);
    report.insert("committed", applied.committed);
    // A cancel gives ExitApplyIncomplete whatever the outcome. A committed cancel reports the
    // stopped read-back, and a cancel without a commit says the router never confirmed.
    const int code = cancelled ? int(ExitApplyIncomplete) : ExitFor(result);
    QString error = cancelled && applied.committed ? ReadBackStopped(applied.report)
        : cancelled                    ? QStringLiteral("the apply was cancelled before the router confirmed it")
        : result == JobReadBackDiffers ? ReadBackDiffers(applied)
                                       : QStringLiteral("the apply did not complete");
    // A connect or login failure of the apply job takes the same message as a failed load.
    if (code == ExitUnreachable || code == ExitLogin)
        error = LoadFailure(result, options.router, Port());
    return output.Finish(code, report, error);
}

quint16 BriselCli::Port() const
{
    // Without --port, the standard telnet port is used.
    return options.port.value_or(CTelnetSocket::TelnetPort());
}

int BriselCli::Cancelled() const
{
    // Prints the cancel and returns ExitApplyIncomplete. OnInterrupt also uses it just before
    // ending the process.
    return output.Finish(ExitApplyIncomplete, {{"result", "cancelled"}}, QStringLiteral("cancelled; nothing was sent"));
}

// With a connection up, the job is stopped and ends on its own path, which
// reports what the router did not confirm: a running apply stops after the
// command being typed, without its commit; any other job stops after what it
// is waiting for. Without a connection (connecting, or between the jobs)
// nothing is being sent, and the run ends at once.
void BriselCli::OnInterrupt()
{
    // Read before anything changes, so the decision to exit at once rests on the state at the
    // moment of the interrupt.
    const bool connected = control.connected;
    if (runningApply) {
        // Before the commit, the apply is asked to cancel and `stopped` is left unset, so the
        // runner decides where to stop.
        runningApply->RequestCancel();
        applyCancelled = true;
        // After the commit only the read-back is left: it stops at once, and
        // the run reports the commit as done and the rest as not verified.
        if (runningApply->CommitConfirmed()) {
            control.stopped = true;
            return;
        }
    } else {
        // No apply is running: the load, or the time between jobs, is told to stop.
        control.stopped = true;
    }
    // With a connection up, the job returns on its own, and LoadRouter or ApplyPlanned reports the
    // cancel.
    if (connected)
        return;
    Cancelled();
    // std::_Exit ends the process at once, without destructors or atexit handlers.
    std::_Exit(ExitApplyIncomplete);
}

int BriselCli::ExitFor(JobOutcome outcome)
{
    // Outcomes that are grouped share one exit code. For example, both lock outcomes give
    // ExitRefused, the same as a stale table.
    switch (outcome) {
    case JobOk: return ExitDone;
    case JobNoSocket:
    case JobConnectFailed: return ExitUnreachable;
    case JobLoginFailed:
    case JobLoginRefused: return ExitLogin;
    case JobLoadIncomplete:
    case JobLoadReadFailed: return ExitReadFailed;
    case JobApplyIncomplete:
    case JobCancelled:
    case JobReadBackDiffers: return ExitApplyIncomplete;
    case JobStaleTable:
    case JobSnapshotFailed:
    case JobRouterLocked:
    case JobLockFailed: return ExitRefused;
    case JobFileOpenFailed:
    case JobIndexOverflow: return ExitUsage;
    }
    // A value outside the listed outcomes is treated as an incomplete apply.
    return ExitApplyIncomplete;
}
