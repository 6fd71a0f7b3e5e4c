#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Where brisel-cli's output goes. The report goes to standard output: text
// lines by default, or with --json exactly one JSON object at the end of the
// run, which always holds "exitCode" (and "error" when the run failed).
// Warnings and errors go to standard error in both forms.
class CliOutput
{
public:
    explicit CliOutput(bool json)
        : json(json)
    {
    }

    bool Json() const { return json; }
    // Report lines on standard output; none in JSON form.
    void Lines(const QStringList& lines) const;
    // Bytes as they are on standard output (an exported file).
    static bool Raw(const QByteArray& bytes);
    // A line on standard error, prefixed with the program's name.
    static void Warning(const QString& text);

    // Ends the run with `exitCode`: the error and `details` go to standard
    // error, and in JSON form `object` goes to standard output with
    // "exitCode" and "error" added. Returns `exitCode`.
    int Finish(int exitCode, QJsonObject object = {}, const QString& error = {}, const QStringList& details = {}) const;

private:
    bool json;
};
