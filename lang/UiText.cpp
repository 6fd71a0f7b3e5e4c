#include "lang/UiText.h"

#include "lang/LanguageTable.h"

namespace UiText {

QString Get(const char* key)
{
    return LanguageTable::Global().GetUiText(QByteArray(key));
}

QString Format(const char* key, int64_t number)
{
    // The language files carry printf-style "%d"; only that one placeholder
    // occurs, so a plain replacement of its first occurrence is enough and
    // cannot be tricked by other '%' sequences in a translated text.
    QString text = Get(key);
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at >= 0)
        text.replace(at, 2, QString::number(number));
    return text;
}

} // namespace UiText
