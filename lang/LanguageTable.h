#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The interface texts of one language, looked up by key. One program-wide
// table (Global()) is filled once at start-up; tests build their own.
//
// A language file is a list of CR LF terminated lines "key<blanks>[value]".
// Each accepted line becomes one entry: the key directly followed by its
// bracketed value, in the file's own encoding (ASCII, GB2312 or Big5).
class LanguageTable
{
public:
    enum Language { English = 0, SimplifiedChinese = 1, TraditionalChinese = 2 };

    // What GetText returns for a key that no entry matches.
    static constexpr const char* MissingText = "####";
    // The warning the window layer shows when LoadLanguage returns false.
    static constexpr const char* MissingFileMessage = "Can't find language resource!";

    static LanguageTable& Global();

    // Chooses the language from the system's default language identifier
    // (four hex digits such as "0804"; see SystemLanguage).
    void DetectLanguage();
    // The same rule on a given identifier text: "0804" anywhere wins, then "0404".
    void DetectLanguage(const QByteArray& systemLanguageId);
    int language() const { return languageId; }

    // Loads the embedded file of `lang` (0, 1 or 2). False when that file is
    // missing: the caller shows "Can't find language resource!" and every key
    // then reads "####". Any other number keeps the file loaded before.
    bool LoadLanguage(int lang);
    // Parses a language file given as bytes (tests; the embedded files go
    // through LoadLanguage).
    void LoadFromBytes(int lang, const QByteArray& fileBytes);

    // The key's value without its brackets, in the file's own encoding, or "####".
    // The key matches the first entry, in file order, whose key begins with it,
    // ignoring ASCII case.
    QByteArray GetText(const QByteArray& key) const;
    // The same value decoded for the interface (ASCII, GB2312 or Big5).
    QString GetUiText(const QByteArray& key) const;

    const QList<QByteArray>& Entries() const { return entries; }

    // The resource folder the embedded files are read from (":/lang/" unless a
    // test points it elsewhere to simulate a missing file).
    void SetResourcePrefix(const QString& prefix) { resourcePrefix = prefix; }

private:
    int languageId = English;
    // The language whose file `text` holds; it decides how values are split
    // into characters and decoded.
    int textLanguage = English;
    QByteArray text;
    QList<QByteArray> entries;
    QString resourcePrefix = QStringLiteral(":/lang/");
};
