/*
 * Writes brisel-cli's output with stdio: report lines and raw bytes go to standard output,
 * warnings go to standard error, and in JSON form Finish writes one compact object. Lines writes
 * nothing in JSON form, so the report there is the object from Finish.
 */
#include "cli/CliOutput.h"

#include <QJsonDocument>

#include <cstdio>

void CliOutput::Lines(const QStringList& lines) const
{
    if (json)
        return;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
}

bool CliOutput::Raw(const QByteArray& bytes)
{
    // True only when every byte was written and the flush succeeded, so a short write or a failed
    // flush shows up as false.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

void CliOutput::Warning(const QString& text)
{
    const QByteArray bytes = "brisel-cli: " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The object is taken by value, so adding exitCode and error leaves the caller's object as it was.
int CliOutput::Finish(int exitCode, QJsonObject object, const QString& error, const QStringList& details) const
{
    if (!error.isEmpty())
        Warning(error);
    for (const QString& line : details)
        Warning(line);
    if (json) {
        object.insert("exitCode", exitCode);
        if (!error.isEmpty())
            object.insert("error", error);
        const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    // Both streams are flushed before the code is returned, so everything written is out before
    // the caller ends the run.
    std::fflush(stdout);
    std::fflush(stderr);
    return exitCode;
}
