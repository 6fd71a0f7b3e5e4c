#pragma once

#include <QString>

// The per-user settings store: QSettings of organisation "Korvex" and the
// application's name (software\Korvex\Brisel in the Windows registry).
class Settings
{
public:
    static QString ReadSetting(const QString& section, const QString& valueName, const QString& defaultText);
    static bool WriteSetting(const QString& section, const QString& valueName, const QString& text);
};
