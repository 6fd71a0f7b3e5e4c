#include "packaging/CliDocs.h"

#include "cli/CliOptions.h"

#include <QRegularExpression>

namespace {

QList<CliOptions::HelpEntry> Entries(const QString& block)
{
    if (block == QLatin1String("cli-commands"))
        return CliOptions::CommandHelp();
    if (block == QLatin1String("cli-options"))
        return CliOptions::OptionHelp();
    if (block == QLatin1String("cli-exit-codes"))
        return CliOptions::ExitCodeHelp();
    return {};
}

QString MarkdownHeader(const QString& block)
{
    if (block == QLatin1String("cli-commands"))
        return QStringLiteral("| Command | What it does |\n|---|---|\n");
    if (block == QLatin1String("cli-options"))
        return QStringLiteral("| Option | Effect |\n|---|---|\n");
    return QStringLiteral("| Code | Meaning |\n|---|---|\n");
}

// Plain text for roff: backslashes kept, options' hyphens as minus signs
// (so that they can be searched for and copied), no line read as a request.
QString RoffText(const QString& text)
{
    QString escaped = text;
    escaped.replace('\\', QStringLiteral("\\e"));
    static const QRegularExpression option(QStringLiteral("(^|[\\s(\\[])(--?[a-z][a-z-]*)"));
    QString out;
    qsizetype last = 0;
    for (auto it = option.globalMatch(escaped); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += escaped.mid(last, match.capturedStart(2) - last);
        out += match.captured(2).replace('-', QStringLiteral("\\-"));
        last = match.capturedEnd(2);
    }
    out += escaped.mid(last);
    if (out.startsWith('.') || out.startsWith('\''))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

// A term with its words set as a manual page shows a synopsis: commands and
// options in bold, the values to put in (upper case) in italics.
QString RoffTerm(const QString& term)
{
    QStringList words;
    for (const QString& word : term.split(' ', Qt::SkipEmptyParts)) {
        QString bare = word;
        QString open;
        QString close;
        while (bare.startsWith('[')) {
            open += '[';
            bare.remove(0, 1);
        }
        while (bare.endsWith(']')) {
            close += ']';
            bare.chop(1);
        }
        const bool value = bare == bare.toUpper() && bare != bare.toLower();
        words << open + (value ? "\\fI" : "\\fB") + RoffText(bare) + "\\fR" + close;
    }
    return words.join(' ');
}

} // namespace

QStringList CliDocs::BlockNames()
{
    return {QStringLiteral("cli-commands"), QStringLiteral("cli-options"), QStringLiteral("cli-exit-codes")};
}

QString CliDocs::Markdown(const QString& block)
{
    QString table = MarkdownHeader(block);
    // Commands and options as code; exit codes as plain numbers.
    const QString term = block == QLatin1String("cli-exit-codes") ? QStringLiteral("%1") : QStringLiteral("`%1`");
    for (const CliOptions::HelpEntry& entry : Entries(block))
        table += QStringLiteral("| %1 | %2 |\n").arg(term.arg(entry.term), entry.text);
    return table;
}

QString CliDocs::Roff(const QString& block)
{
    QString text;
    for (const CliOptions::HelpEntry& entry : Entries(block))
        text += QStringLiteral(".TP\n%1\n%2\n").arg(RoffTerm(entry.term), RoffText(entry.text));
    return text;
}

QString CliDocs::FillManPage(const QString& templateText, const QString& version)
{
    QString page = templateText;
    page.replace(QStringLiteral("@VERSION@"), version);
    for (const QString& block : BlockNames())
        page.replace(QStringLiteral("@%1@\n").arg(block), Roff(block));
    return page;
}

QString CliDocs::UpdateReadme(const QString& readme, QStringList& stale)
{
    QString updated = readme;
    for (const QString& block : BlockNames()) {
        const QString begin = QStringLiteral("<!-- generated: %1 -->\n").arg(block);
        const QString end = QStringLiteral("<!-- end: %1 -->").arg(block);
        const qsizetype from = updated.indexOf(begin);
        const qsizetype to = from < 0 ? -1 : updated.indexOf(end, from);
        if (to < 0) {
            stale << block;
            continue;
        }
        const qsizetype contentStart = from + begin.size();
        const QString wanted = Markdown(block);
        if (updated.mid(contentStart, to - contentStart) != wanted) {
            stale << block;
            updated.replace(contentStart, to - contentStart, wanted);
        }
    }
    return updated;
}

QString CliDocs::BashCompletion()
{
    const QStringList commands = CliOptions::CommandNames();
    const QStringList valued = CliOptions::ValuedOptionNames();
    QStringList fileValued;
    QStringList hostValued;
    QStringList otherValued;
    for (const CliOptions::HelpEntry& entry : CliOptions::OptionHelp()) {
        const QStringList words = entry.term.split(' ');
        if (words.size() < 2)
            continue;
        if (words[1] == QLatin1String("FILE"))
            fileValued << words[0];
        else if (words[1] == QLatin1String("HOST"))
            hostValued << words[0];
        else
            otherValued << words[0];
    }
    QString script = QStringLiteral("# bash completion for brisel-cli. Generated from the program's option\n"
                                    "# table at build time; do not edit.\n"
                                    "\n"
                                    "_brisel_cli()\n"
                                    "{\n"
                                    "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
                                    "    local prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                                    "    COMPREPLY=()\n"
                                    "    case $prev in\n");
    if (!hostValued.isEmpty())
        script += QStringLiteral("        %1) COMPREPLY=($(compgen -A hostname -- \"$cur\")); return ;;\n")
                      .arg(hostValued.join('|'));
    if (!fileValued.isEmpty())
        script +=
            QStringLiteral("        %1) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n").arg(fileValued.join('|'));
    if (!otherValued.isEmpty())
        script += QStringLiteral("        %1) return ;;\n").arg(otherValued.join('|'));
    script += QStringLiteral("    esac\n"
                             "    # The command is the first word that is neither an option nor an\n"
                             "    # option's value.\n"
                             "    local command= i word\n"
                             "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                             "        word=${COMP_WORDS[i]}\n"
                             "        case $word in\n"
                             "            %1) ((i++)) ;;\n"
                             "            -*) ;;\n"
                             "            *) command=$word; break ;;\n"
                             "        esac\n"
                             "    done\n"
                             "    local options\n"
                             "    case $command in\n"
                             "        \"\") options=\"%2 --help --version\" ;;\n")
                  .arg(valued.join('|'), CliOptions::GlobalOptionNames().join(' '));
    for (const QString& command : commands)
        script +=
            QStringLiteral("        %1) options=\"%2\" ;;\n").arg(command, CliOptions::OptionsOf(command).join(' '));
    script += QStringLiteral("        *) return ;;\n"
                             "    esac\n"
                             "    if [[ -z $command && $cur != -* ]]; then\n"
                             "        COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))\n"
                             "    elif [[ $cur == -* ]]; then\n"
                             "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                             "    else\n"
                             "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                             "    fi\n"
                             "}\n"
                             "complete -o filenames -F _brisel_cli brisel-cli\n")
                  .arg(commands.join(' '));
    return script;
}
