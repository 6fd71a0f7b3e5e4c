/*
 * Entry point of brisel-cli. It sets up the Qt application under the same organization and
 * application names as the window, so both use one data folder, and parses the arguments without
 * the program name. It answers --help and --version itself and hands every other command to
 * BriselCli. A parse error is reported through CliOutput::Warning with a pointer to --help, and
 * the program exits with ExitUsage.
 */
#include "cli/CliMain.h"

#include "cli/BriselCli.h"
#include "cli/CliExit.h"
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"

#include <QCoreApplication>

#include <cstdio>

int CliMain(int argc, char** argv, const RouterTiming& timing)
{
    QCoreApplication app(argc, argv);
    // The window's names: the same data folder (the router locks).
    QCoreApplication::setOrganizationName(QStringLiteral("Korvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Brisel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRISEL_VERSION));

    QString error;
    const std::optional<CliOptions> options = CliOptions::Parse(QCoreApplication::arguments().mid(1), error);
    if (!options) {
        CliOutput::Warning(error + QStringLiteral("\nTry 'brisel-cli --help'."));
        return ExitUsage;
    }
    switch (options->command) {
    case CliOptions::Command::Help: std::fputs(CliOptions::Usage().toUtf8().constData(), stdout); return ExitDone;
    case CliOptions::Command::Version: std::printf("brisel-cli %s\n", BRISEL_VERSION); return ExitDone;
    default: break;
    }
    BriselCli cli(*options, timing);
    return cli.Run();
}
