#pragma once

#include <filesystem>

// Where the quick-set defaults are read from. Qt Core only: the model itself
// reads the file it is given.
class DefaultsLocation
{
public:
    // "defaults.csv" in the working folder when it exists there; else the one
    // in the user's configuration folder (QStandardPaths::AppConfigLocation,
    // named after the organisation and application) when that exists; else
    // "defaults.csv" in the working folder, which then cannot be opened.
    static std::filesystem::path DefaultsFile();
};
