#pragma once

#include <QByteArray>

// The platform's default language identifier as four hex digits: on Windows the
// registry value Nls\Language\Default; elsewhere derived from the locale
// (zh_CN, zh_SG, Hans -> "0804"; zh_TW, zh_HK, zh_MO, Hant -> "0404"; else "0409").
class SystemLanguage
{
public:
    static QByteArray DefaultLanguageId();
    // The Linux rule on a locale name such as "zh_TW.UTF-8" or "zh-Hant-HK".
    static QByteArray IdFromLocaleName(const QByteArray& localeName);
};
