// Writes the program icon as PNG files for the desktop's icon theme:
//   brisel_icon_export DIR SIZE...
// creates DIR/SIZE/brisel.png for every SIZE. The icon is drawn in code, so
// the installed files come from the same drawing as the window icon.

#include "app/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: brisel_icon_export DIR SIZE...\n", stderr);
        return 2;
    }
    const QDir out(arguments[1]);
    for (const QString& sizeText : arguments.sliced(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        const QString file = out.filePath(sizeText + QStringLiteral("/brisel.png"));
        if (!ok || size < 1 || !out.mkpath(sizeText) || !ProgramIcon::Render(size).save(file)) {
            std::fprintf(stderr, "brisel_icon_export: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
