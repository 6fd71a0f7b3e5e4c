/*
 * Thin wrappers over the program-wide LanguageTable. Get decodes a key's text for the interface,
 * and Format and Fill substitute "%s"/"%d" placeholders in order.
 */
#include "lang/UiText.h"

#include "lang/LanguageTable.h"

namespace UiText {

QString Get(const char* key)
{
    return LanguageTable::Global().GetUiText(QByteArray(key));
}

QString Format(const char* key, int64_t number)
{
    return Fill(Get(key), {QString::number(number)});
}

QString Fill(QString text, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        qsizetype at = from;
        // Each value fills the next "%s" or "%d" at or after the end of the previous one, so text
        // inside a value is never filled again. For example, "%d of %s" with {"3","x"} gives "3 of
        // x". A "%" as the last character stops all filling.
        while ((at = text.indexOf(QLatin1Char('%'), at)) >= 0 && at + 1 < text.size()) {
            const QChar kind = text[at + 1];
            if (kind == QLatin1Char('s') || kind == QLatin1Char('d'))
                break;
            ++at;
        }
        if (at < 0 || at + 1 >= text.size())
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

} // namespace UiText
