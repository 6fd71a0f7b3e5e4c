/*
 * Marks a mnemonic letter in a translated text, and strips such marks again. Plain undoes Add's
 * mark and its doubling of '&'.
 */
#include "app/Mnemonic.h"

namespace {

bool EndsWithColon(const QString& text)
{
    // U+FF1A is the full-width colon.
    return text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A));
}

} // namespace

QString Mnemonic::Add(const QString& text, QChar letter)
{
    QString escaped = text;
    // Doubling comes first, so an existing '&' is never taken for the mark. The letter search
    // below runs on the escaped text.
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    const QChar upper = letter.toUpper();
    const QChar lower = letter.toLower();
    qsizetype at = escaped.indexOf(upper);
    if (at < 0)
        at = escaped.indexOf(lower);
    if (at >= 0)
        return escaped.insert(at, QLatin1Char('&'));

    const QString mark = QStringLiteral("(&%1)").arg(upper);
    if (EndsWithColon(escaped))
        return escaped.insert(escaped.size() - 1, mark);
    return escaped + mark;
}

QString Mnemonic::Plain(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // "(&X)" goes as a whole; "&&" stays one '&'.
            if (i > 0 && text.at(i - 1) == QLatin1Char('(') && i + 2 < text.size()
                && text.at(i + 2) == QLatin1Char(')')) {
                // The '(' that was already copied is taken back, and i skips the letter and the
                // ')'.
                plain.chop(1);
                i += 2;
                continue;
            }
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        plain += text.at(i);
    }
    if (EndsWithColon(plain))
        plain.chop(1);
    return plain.trimmed();
}
