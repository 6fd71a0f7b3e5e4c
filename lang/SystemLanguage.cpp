#include "lang/SystemLanguage.h"

#include <QList>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const QByteArray SimplifiedChineseId = "0804";
const QByteArray TraditionalChineseId = "0404";
const QByteArray EnglishId = "0409";

// The language, script and region parts of a locale name, without the
// encoding (".UTF-8") and modifier ("@euro") that POSIX names may carry.
QList<QByteArray> LocaleParts(const QByteArray& localeName)
{
    QByteArray name = localeName;
    for (char end : {'.', '@'}) {
        const qsizetype at = name.indexOf(end);
        if (at >= 0)
            name.truncate(at);
    }
    return name.replace('-', '_').split('_');
}

} // namespace

QByteArray SystemLanguage::DefaultLanguageId()
{
#ifdef Q_OS_WIN
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return {};
    // At most 100 bytes are read; the spare zero byte keeps a value that fills
    // all of them terminated.
    char buffer[101] = {};
    DWORD size = 100;
    const LONG rc = RegQueryValueExA(key, "Default", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? QByteArray(buffer) : QByteArray();
#else
    // The locale that decides the language of messages, by the POSIX order.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return IdFromLocaleName(value);
    }
    return EnglishId;
#endif
}

QByteArray SystemLanguage::IdFromLocaleName(const QByteArray& localeName)
{
    const QList<QByteArray> parts = LocaleParts(localeName);
    // A script names the writing system directly, so it decides before the region.
    for (const QByteArray& part : parts) {
        if (part.compare("Hans", Qt::CaseInsensitive) == 0)
            return SimplifiedChineseId;
        if (part.compare("Hant", Qt::CaseInsensitive) == 0)
            return TraditionalChineseId;
    }
    if (parts.first().compare("zh", Qt::CaseInsensitive) != 0)
        return EnglishId;
    for (const QByteArray& part : parts.sliced(1)) {
        const QByteArray region = part.toUpper();
        if (region == "CN" || region == "SG")
            return SimplifiedChineseId;
        if (region == "TW" || region == "HK" || region == "MO")
            return TraditionalChineseId;
    }
    return EnglishId;
}
