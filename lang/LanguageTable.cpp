#include "lang/LanguageTable.h"

#include "lang/SystemLanguage.h"

#include <QByteArrayView>
#include <QResource>
#include <QStringDecoder>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Embedded resource name of each language file (English 130, Simplified
// Chinese 141, Traditional Chinese 4), or nullptr for an unknown language.
const char* ResourceNumber(int lang)
{
    switch (lang) {
    case LanguageTable::English: return "130";
    case LanguageTable::SimplifiedChinese: return "141";
    case LanguageTable::TraditionalChinese: return "4";
    default: return nullptr;
    }
}

bool IsDoubleByteLanguage(int lang)
{
    return lang == LanguageTable::SimplifiedChinese || lang == LanguageTable::TraditionalChinese;
}

// Lead bytes of GB2312/GBK and Big5 double-byte characters.
bool IsLeadByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x81 && b <= 0xFE;
}

bool IsKeyByte(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x21 && b <= 0x7E;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `entryKey` begins with `wanted`, ignoring the case of ASCII letters.
// Bytes from 0x80 up are compared unchanged, so double-byte characters are
// never altered (and an entry key, pure ASCII, never matches one).
bool StartsWithIgnoringCase(QByteArrayView entryKey, QByteArrayView wanted)
{
    if (entryKey.size() < wanted.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (AsciiUpper(entryKey[i]) != AsciiUpper(wanted[i]))
            return false;
    }
    return true;
}

// One line (without its CR LF) to an entry "key[value]", or an empty array
// when the line is no entry. The key is the first run of bytes 0x21..0x7E and
// must be at least two bytes long and end before the line does; the value runs
// from the last "[" to the last "]" of the line. A line longer than the 503
// bytes the file format allows is still parsed whole: nothing here has a fixed
// size, and dropping the line would only lose a text.
QByteArray EntryFromLine(QByteArrayView line)
{
    qsizetype keyStart = -1;
    qsizetype keyEnd = -1; // one past the key's last byte
    qsizetype lastOpen = -1;
    qsizetype lastClose = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (keyStart < 0) {
            if (IsKeyByte(c))
                keyStart = i;
        } else if (keyEnd < 0 && !IsKeyByte(c)) {
            keyEnd = i;
        }
        if (c == '[')
            lastOpen = i;
        else if (c == ']')
            lastClose = i;
    }
    if (keyStart < 0 || keyEnd < 0 || keyEnd - keyStart < 2 || lastOpen < 0 || lastClose < lastOpen)
        return {};
    QByteArray entry = line.sliced(keyStart, keyEnd - keyStart).toByteArray();
    entry.append(line.sliced(lastOpen, lastClose - lastOpen + 1));
    return entry;
}

QList<QByteArray> ParseEntries(const QByteArray& text)
{
    QList<QByteArray> result;
    const QByteArrayView all(text);
    qsizetype lineStart = 0;
    while (lineStart < all.size()) {
        qsizetype lineEnd = all.indexOf(QByteArrayView("\r\n"), lineStart);
        if (lineEnd < 0)
            lineEnd = all.size();
        QByteArray entry = EntryFromLine(all.sliced(lineStart, lineEnd - lineStart));
        if (!entry.isEmpty())
            result.append(entry);
        lineStart = lineEnd + 2;
    }
    return result;
}

// The text between the entry's first "[" and the first "]" after it. In a
// double-byte file the search steps over whole characters, because a Big5
// character may have "]" (0x5D) as its second byte.
QByteArray ValueOfEntry(const QByteArray& entry, qsizetype open, bool doubleByte)
{
    const qsizetype size = entry.size();
    qsizetype i = open + 1;
    while (i < size) {
        if (entry[i] == ']')
            return entry.mid(open + 1, i - open - 1);
        i += (doubleByte && IsLeadByte(entry[i]) && i + 1 < size) ? 2 : 1;
    }
    // A lone lead byte took the closing bracket as its second byte. Every
    // entry ends with the bracket the line parse found, so end the value there.
    return entry.mid(open + 1, qMax<qsizetype>(0, size - open - 2));
}

#ifdef Q_OS_WIN
// Windows' own tables, for Qt builds whose QStringDecoder lacks Big5 or GB2312.
QString DecodeWithCodePage(const QByteArray& bytes, UINT codePage)
{
    if (bytes.isEmpty())
        return {};
    const int length = MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString result(length, Qt::Uninitialized);
    MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(result.data()),
                        length);
    return result;
}
#endif

QString DecodeForInterface(const QByteArray& bytes, int lang)
{
    if (!IsDoubleByteLanguage(lang))
        return QString::fromLatin1(bytes);
    const bool simplified = lang == LanguageTable::SimplifiedChinese;
    QStringDecoder decoder(simplified ? "GB2312" : "Big5");
    if (decoder.isValid())
        return decoder.decode(bytes);
#ifdef Q_OS_WIN
    return DecodeWithCodePage(bytes, simplified ? 936 : 950);
#else
    return QString::fromLatin1(bytes);
#endif
}

} // namespace

LanguageTable& LanguageTable::Global()
{
    static LanguageTable table;
    return table;
}

void LanguageTable::DetectLanguage()
{
    DetectLanguage(SystemLanguage::DefaultLanguageId());
}

void LanguageTable::DetectLanguage(const QByteArray& systemLanguageId)
{
    if (systemLanguageId.contains("0804"))
        languageId = SimplifiedChinese;
    else if (systemLanguageId.contains("0404"))
        languageId = TraditionalChinese;
    else
        languageId = English;
}

bool LanguageTable::LoadLanguage(int lang)
{
    languageId = lang;
    if (const char* number = ResourceNumber(lang)) {
        // The resources are stored uncompressed, so this refers to the
        // program's own bytes without copying them.
        const QResource resource(resourcePrefix + QLatin1String(number));
        text = resource.isValid() ? resource.uncompressedData() : QByteArray();
        textLanguage = lang;
    }
    entries = ParseEntries(text);
    return !text.isEmpty();
}

void LanguageTable::LoadFromBytes(int lang, const QByteArray& fileBytes)
{
    languageId = lang;
    textLanguage = lang;
    text = fileBytes;
    entries = ParseEntries(text);
}

QByteArray LanguageTable::GetText(const QByteArray& key) const
{
    for (const QByteArray& entry : entries) {
        const qsizetype open = entry.indexOf('[');
        if (open >= 0 && StartsWithIgnoringCase(QByteArrayView(entry).first(open), key))
            return ValueOfEntry(entry, open, IsDoubleByteLanguage(textLanguage));
    }
    return MissingText;
}

QString LanguageTable::GetUiText(const QByteArray& key) const
{
    return DecodeForInterface(GetText(key), textLanguage);
}
