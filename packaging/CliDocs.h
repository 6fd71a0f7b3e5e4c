#pragma once

#include <QString>
#include <QStringList>

// brisel-cli's documentation built from its option table (CliOptions): the
// manual page's sections, the README's tables and the bash completion, so
// that none of them can say something --help does not.
//
// Blocks are named "cli-commands", "cli-options" and "cli-exit-codes". The
// README holds each one between the lines
//   <!-- generated: NAME -->   and   <!-- end: NAME -->
// and the manual page's template holds the line @NAME@ in its place.
class CliDocs
{
public:
    static QStringList BlockNames();
    // A block as a Markdown table, and as manual page (roff) paragraphs.
    static QString Markdown(const QString& block);
    static QString Roff(const QString& block);
    // The manual page: the template with its @NAME@ lines, and @VERSION@,
    // filled in.
    static QString FillManPage(const QString& templateText, const QString& version);
    // The README with its generated blocks rewritten; the names of the
    // blocks that were stale (or missing) go to `stale`.
    static QString UpdateReadme(const QString& readme, QStringList& stale);
    // A bash completion script for brisel-cli's commands and options.
    static QString BashCompletion();
};
