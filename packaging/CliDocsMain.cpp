// Writes brisel-cli's generated documentation:
//   brisel_cli_docs man TEMPLATE OUT VERSION  the manual page from its template
//   brisel_cli_docs completion OUT       the bash completion
//   brisel_cli_docs readme README.md     rewrites the README's generated tables
// Files are replaced only when their content changes.

#include "packaging/CliDocs.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// The whole file is read as UTF-8; false means only that opening failed.
bool ReadText(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool WriteText(const QString& path, const QString& text)
{
    QString old;
    // Identical content leaves the file untouched, so its modification time stays as it was.
    if (ReadText(path, old) && old == text)
        return true;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // A short write fails before commit is reached.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "brisel_cli_docs: %s\n", qPrintable(message));
    // Exit code 1 stands for read or write failures; usage errors give 2.
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program name is dropped, so index 0 is the mode.
    const QStringList arguments = app.arguments().mid(1);
    // With no arguments, value(0) gives an empty string that matches no mode and leads to the
    // usage text.
    const QString mode = arguments.value(0);
    if (mode == QLatin1String("man") && arguments.size() == 4) {
        QString page;
        if (!ReadText(arguments[1], page))
            return Fail("cannot read " + arguments[1]);
        return WriteText(arguments[2], CliDocs::FillManPage(page, arguments[3])) ? 0
                                                                                 : Fail("cannot write " + arguments[2]);
    }
    if (mode == QLatin1String("completion") && arguments.size() == 2)
        return WriteText(arguments[1], CliDocs::BashCompletion()) ? 0 : Fail("cannot write " + arguments[1]);
    if (mode == QLatin1String("readme") && arguments.size() == 2) {
        QString readme;
        if (!ReadText(arguments[1], readme))
            return Fail("cannot read " + arguments[1]);
        QStringList stale;
        const QString updated = CliDocs::UpdateReadme(readme, stale);
        // The README is written even when nothing was stale, but WriteText skips an unchanged
        // file.
        if (!WriteText(arguments[1], updated))
            return Fail("cannot write " + arguments[1]);
        // Stale names blocks that were rewritten and blocks whose markers are missing; missing
        // blocks stay absent from the text.
        if (!stale.isEmpty())
            std::printf("updated: %s\n", qPrintable(stale.join(", ")));
        return 0;
    }
    std::fputs("usage: brisel_cli_docs man TEMPLATE OUT VERSION | completion OUT | readme README.md\n", stderr);
    return 2;
}
