#include "dialogs/MnemonicText.h"

namespace {

// Where the appended "(&X)" goes: before a closing colon, ASCII or full width.
qsizetype AppendPosition(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end > 0 && (text[end - 1] == QLatin1Char(':') || text[end - 1] == QChar(0xFF1A)))
        --end;
    return end;
}

bool IsWordStart(const QString& text, qsizetype at)
{
    return at == 0 || !text[at - 1].isLetterOrNumber();
}

// The position the mark goes to: the letter starting a word, upper case
// first, else its first occurrence; -1 when the text does not hold it.
qsizetype MarkPosition(const QString& text, QChar upper)
{
    qsizetype any = -1;
    qsizetype wordStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].toUpper() != upper)
            continue;
        if (IsWordStart(text, i) && text[i] == upper)
            return i;
        if (IsWordStart(text, i) && wordStart < 0)
            wordStart = i;
        if (any < 0)
            any = i;
    }
    return wordStart >= 0 ? wordStart : any;
}

} // namespace

QString MnemonicText::Add(const QString& text, QChar letter)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    const QChar upper = letter.toUpper();
    const qsizetype at = upper.unicode() < 0x80 ? MarkPosition(escaped, upper) : -1;
    if (at >= 0)
        return escaped.insert(at, QLatin1Char('&'));
    return escaped.insert(AppendPosition(escaped), QStringLiteral("(&%1)").arg(upper));
}

QString MnemonicText::PlainName(const QString& text)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('(') && i + 3 < text.size() && text[i + 1] == QLatin1Char('&')
            && text[i + 3] == QLatin1Char(')')) {
            i += 3;
            continue;
        }
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        name.append(text[i]);
    }
    return name.left(AppendPosition(name)).trimmed();
}
