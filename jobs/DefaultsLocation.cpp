/*
 * Finds the quick-set defaults file by checking two candidate paths in turn, and returns the
 * chosen Qt path as a std::filesystem path with native separators.
 */
#include "jobs/DefaultsLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("defaults.csv");

std::filesystem::path ToPath(const QString& path)
{
    // Building the path from UTF-16 keeps non-ASCII folder names intact.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

} // namespace

std::filesystem::path DefaultsLocation::DefaultsFile()
{
    if (QFileInfo(kFileName).isFile())
        return ToPath(kFileName);
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString inConfig = QDir(configFolder).filePath(kFileName);
    // An empty config folder would point back at the working folder, which was already checked
    // above.
    if (!configFolder.isEmpty() && QFileInfo(inConfig).isFile())
        return ToPath(inConfig);
    return ToPath(kFileName);
}
